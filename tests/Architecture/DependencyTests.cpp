#include "Architecture/Dependencies/Unimplemented.hpp"
#include "Support/IssueCapture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ormivale {
namespace {

struct Thing {
    int size;
};

// A client as features declare them: a struct of functions with a test value whose members
// report themselves until a test sets them.
struct ExampleClient {
    std::function<void(const std::string&)> reveal;
    std::function<std::optional<int>(int)> measure;
    std::function<Thing()> make;

    static ExampleClient testValue() {
        return {
            .reveal = unimplementedFunction<void(const std::string&)>("ExampleClient", "reveal"),
            .measure = unimplementedFunction<std::optional<int>(int)>("ExampleClient", "measure"),
            .make = unimplementedFunction<Thing()>("ExampleClient", "make", Thing{-1}),
        };
    }
};

TEST(Dependencies, UnsetTestMembersReportThemselves) {
    IssueCapture capture;
    auto client = ExampleClient::testValue();
    client.measure = [](int x) { return std::optional<int>(x * 2); };  // a test sets what it needs

    client.reveal("/a");
    EXPECT_EQ(client.measure(4), 8);
    EXPECT_EQ(client.make().size, -1) << "the placeholder stands in";
    EXPECT_EQ(capture.issues(),
              (std::vector<std::string>{"Unimplemented: 'ExampleClient.reveal'", "Unimplemented: 'ExampleClient.make'"}));
}

} // namespace
} // namespace ormivale
