#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include <gtest/gtest.h>

#include <clocale>

// Every test program: a runtime issue (an unimplemented dependency, a background failure that
// would otherwise only be logged) fails the running test.
int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "C.UTF-8");
    ::testing::InitGoogleTest(&argc, argv);
    ormivale::setRuntimeIssueHandler([](const std::string& message) { ADD_FAILURE() << "Runtime issue: " << message; });
    return RUN_ALL_TESTS();
}
