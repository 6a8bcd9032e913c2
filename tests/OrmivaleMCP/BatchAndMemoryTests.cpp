/*
 * Checks how ScanServer::respond handles batches too large to answer in full. One test expects
 * results to stop at a size bound while every id still gets a member. The other caps the memory of
 * a forked child and expects an error reply, then a normal answer to the next message.
 */
#include "OrmivaleCore/Foundation/Sanitizers.hpp"
#include "OrmivaleMCP/Protocol/ScanServer.hpp"
#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace ormivale::testing {
namespace {

using JSON = nlohmann::json;

std::string batchOfToolLists(int count) {
    std::string line = "[";
    for (int id = 0; id < count; ++id) {
        if (id > 0) line += ",";
        line += R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/list"})";
    }
    return line + "]";
}

TEST(ScanServerBatch, AnswersABatchInFullOnlyUpToItsBoundAndEveryMemberByItsID) {
    ScanTools tools([] { return false; }, [] { return std::vector<URL>{}; });
    ScanServer server(tools, "1");
    // Each tools/list reply is a few kilobytes: together far beyond the bound.
    const int count = 10'000;
    const auto reply = server.respond(batchOfToolLists(count));
    ASSERT_TRUE(reply.has_value());
    // The bound limits the results. Refusals may add 200 bytes for each message, so 2,000,000
    // bytes here.
    EXPECT_LE(reply->size(), ScanServer::maximumBatchReplyLength + count * 200);

    const JSON replies = JSON::parse(*reply);
    ASSERT_EQ(replies.size(), size_t(count));
    size_t answered = 0;
    for (int id = 0; id < count; ++id) {
        const JSON& member = replies[size_t(id)];
        ASSERT_EQ(member["id"], id);
        if (member.contains("result")) {
            // Holds only if no earlier member was refused: with id 5 refused and id 6 answered,
            // answered would still be 5.
            EXPECT_EQ(size_t(id), answered) << "answered in order until the bound";
            ++answered;
        } else {
            EXPECT_EQ(member["error"]["code"], -32600);
            EXPECT_EQ(member["error"]["message"], "The batch asks for too much at once. Send fewer messages in it.");
        }
    }
    EXPECT_GT(answered, 0u);
    EXPECT_LT(answered, size_t(count));
}

#if !ORMIVALE_ADDRESS_SANITIZER && !ORMIVALE_THREAD_SANITIZER
// The first number in statm is the whole address space in pages, which is what RLIMIT_AS caps.
size_t addressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * size_t(sysconf(_SC_PAGESIZE));
}

TEST(ScanServerBatch, RunningOutOfMemoryIsAnErrorReplyAndTheServerGoesOn) {
    ScanTools tools([] { return false; }, [] { return std::vector<URL>{}; });
    ScanServer server(tools, "1");
    const std::string line = batchOfToolLists(60'000);
    // The limit covers a whole process, so a child takes it and the other tests keep their memory.
    // The line is built before the fork, so the measured size already includes it.
    const pid_t child = fork();
    if (child == 0) {
        // Too little room to parse the line, with enough left to answer the next one.
        const rlimit limit{addressSpaceInUse() + 24 * 1024 * 1024, RLIM_INFINITY};
        // _exit skips the exit handlers inherited from the test runner. Each code names the step
        // that failed: 3 the limit, 1 the error reply, 2 the ping.
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        const auto failed = server.respond(line);
        if (!failed || failed->find("\"code\":-32603") == std::string::npos) _exit(1);
        const auto next = server.respond(R"({"id":1,"method":"ping"})");
        _exit(next == std::optional<std::string>(R"({"id":1,"jsonrpc":"2.0","result":{}})") ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal, as after an uncaught std::bad_alloc, fails here.
    EXPECT_TRUE(WIFEXITED(status)) << "the server ended with status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

} // namespace
} // namespace ormivale::testing
