// How fast the assistant server answers its protocol methods, and whether a long pipelined
// session keeps its memory steady.
#include "OrmivaleMCP/Protocol/ScanServer.hpp"
#include "OrmivaleMCP/Server/LineLoop.hpp"
#include "OrmivaleMCP/Tools/ScanTools.hpp"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <thread>

namespace {

// One instance serves every server in this process. Its first callback answers false and its
// second gives an empty list.
ormivale::ScanTools& refusingTools() {
    static ormivale::ScanTools tools([] { return false; }, [] { return std::vector<ormivale::URL>{}; });
    return tools;
}

// The server is built before the loop, so its construction is not timed. The same server gets the
// same line in every iteration, initialize included.
void answer(benchmark::State& state, const std::string& line) {
    ormivale::ScanServer server(refusingTools(), "bench");
    for (auto _ : state) {
        auto reply = server.respond(line);
        benchmark::DoNotOptimize(reply);
    }
}

void BM_Initialize(benchmark::State& state) {
    answer(state, R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})");
}
void BM_Ping(benchmark::State& state) { answer(state, R"({"jsonrpc":"2.0","id":1,"method":"ping"})"); }
void BM_ToolsList(benchmark::State& state) { answer(state, R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"); }

// 10,000 requests written through a pipe to the line loop at once, the replies read from another
// pipe: the heap in use after the session against before it, per request.
void BM_PipelinedSession(benchmark::State& state) {
    const int requests = static_cast<int>(state.range(0));
    std::string input;
    const char* methods[] = {"ping", "tools/list", "initialize"};
    for (int id = 0; id < requests; ++id) {
        // Ids 0, 1 and 2 take ping, tools/list and initialize, id 3 becomes a tool call, and id 4
        // starts again with ping. The other branch therefore reads only indexes 0 to 2 of the
        // array.
        if (id % 4 == 3) {
            input += R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
                     R"(,"method":"tools/call","params":{"name":"list_folder","arguments":{"scan":"/x"}}})" "\n";
        } else {
            input += R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + methods[id % 4] + "\"}\n";
        }
    }
    size_t heapGrowth = 0;
    for (auto _ : state) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
            state.SkipWithError("pipe failed");
            return;
        }
        // The input can be larger than a pipe holds, so writing it needs a thread of its own while
        // the loop reads. A write may take only part of the rest, and closing the write end gives
        // the loop its end of input.
        std::thread writer([&] {
            std::string_view rest = input;
            while (!rest.empty()) {
                const ssize_t written = write(in[1], rest.data(), rest.size());
                if (written <= 0) break;
                rest.remove_prefix(static_cast<size_t>(written));
            }
            close(in[1]);
        });
        size_t replyBytes = 0;
        // Drains the replies while the loop runs; with nobody reading, a full pipe would block the
        // loop.
        std::thread reader([&] {
            char buffer[65536];
            ssize_t count;
            while ((count = read(out[0], buffer, sizeof buffer)) > 0) replyBytes += static_cast<size_t>(count);
        });
        // The input string is already allocated here and the server is not, so the difference
        // covers the server and what the session leaves allocated.
        const size_t before = mallinfo2().uordblks;
        ormivale::ScanServer server(refusingTools(), "bench");
        ormivale::runLineLoop(server, in[0], out[1]);
        const size_t after = mallinfo2().uordblks;
        // The reader ends only when the last write end is closed, so this must come before its
        // join.
        close(out[1]);
        writer.join();
        reader.join();
        close(in[0]);
        close(out[0]);
        // The sizes are unsigned, so a shrinking heap is reported as 0 instead of wrapping round.
        // Each iteration overwrites the value, and the counter shows the last one.
        heapGrowth = after > before ? after - before : 0;
        benchmark::DoNotOptimize(replyBytes);
    }
    state.counters["heap_growth_bytes"] = static_cast<double>(heapGrowth);
    state.counters["requests_per_s"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_Initialize);
BENCHMARK(BM_Ping);
BENCHMARK(BM_ToolsList);
BENCHMARK(BM_PipelinedSession)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
