#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/FileTree/FileTreeInvariants.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

// Every test program: a runtime issue (an unimplemented dependency, a background failure that
// would otherwise only be logged) fails the running test, and so does any tree made that breaks
// the rules every tree keeps.
//
// Every test program runs in UTC and the C.UTF-8 locale, whatever the machine or the shell that
// started it uses: texts with dates and numbers are checked character for character. Children
// the tests start (the programs, the assistant server) inherit the same. A test about the local
// time zone or another locale sets its own.
int main(int argc, char** argv) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::unsetenv("LANGUAGE");
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    ormivale::setRuntimeIssueHandler([](const std::string& message) { ADD_FAILURE() << "Runtime issue: " << message; });
    ormivale::setMadeTreeCheck([](const ormivale::FileTree& tree) {
        if (const auto rule = ormivale::brokenTreeRule(tree.records(), tree.kinds())) {
            ADD_FAILURE() << "A tree was made that breaks a rule: " << *rule << ", root " << tree.rootURL().path();
        }
    });
    return RUN_ALL_TESTS();
}
