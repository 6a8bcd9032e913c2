#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/FileTree/FileTreeInvariants.hpp"
#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include <gtest/gtest.h>

#include <clocale>

// Every test program: a runtime issue (an unimplemented dependency, a background failure that
// would otherwise only be logged) fails the running test, and so does any tree made that breaks
// the rules every tree keeps.
int main(int argc, char** argv) {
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
