/*
 * Runs the server program on prepared input and compares its replies, exit status and error text
 * with what is expected. Most tests hand a block of lines to runServer; those about command-line
 * arguments use runProgram, which also takes the argument list. Both return a ServerRun, whose
 * lines are matched to the requests by position, so replies have to come in input order. Some
 * replies are compared as exact text, where key order and spacing count too, and others are parsed
 * so that single fields can be checked.
 */
#include "ServerEnvironment.hpp"
#include "ServerProcess.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace ormivale::testing {
namespace {

// Rows that expect this text have to send id 5, since the id is part of it. As in the other exact
// replies, the keys are in alphabetical order, which is how nlohmann::json stores an object by
// default.
const std::string refusal =
    R"({"id":5,"jsonrpc":"2.0","result":{"content":[{"text":"Ormivale doesn’t let AI assistants read its scans. To allow it, open Ormivale, press Ctrl+, to open Settings, and turn on Let AI assistants read scan results.","type":"text"}],"isError":true}})";

// Each case is one session: the lines fed to the server and the exact lines it must write.
struct Transcript {
    const char* name;
    std::string input;
    // One entry for each output line, without its line feed. A whole batch is answered on one line
    // and so takes one entry; an empty list means the server must write nothing.
    std::vector<std::string> expected;
};

// The rows also fix the order of the checks. A message without an id gets no reply if it is valid,
// while one with a null id is answered. A response is dropped before its id is looked at, so even
// an oversized id there brings no error. For a tool call the name comes first, then the
// permission, then the arguments: an unknown tool gives -32602 although access is refused, and a
// known one gives the refusal even with arguments of the wrong type.
TEST(ProtocolTranscript, AnswersEachLineExactly) {
    // 200 arrays inside one another, well formed and so refused for their depth alone. The same
    // brackets inside a string must pass, so the depth can't be measured by counting brackets
    // without regard to quotes.
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    // Ids are tested on both sides of the 64-bit limits: 18446744073709551615 and
    // -9223372036854775808 come back digit for digit, while -9223372036854775809, one lower, is
    // refused. nlohmann::json reads an integer outside that range as a floating-point number,
    // which would be echoed with other digits. The limit holds for the id of the message itself,
    // not for a number inside params.
    const std::vector<Transcript> transcripts = {
        {"not JSON", "xx\n", {R"({"error":{"code":-32700,"message":"The message isn’t JSON."},"id":null,"jsonrpc":"2.0"})"}},
        {"bare number", "1\n", {R"({"error":{"code":-32700,"message":"The message isn’t JSON."},"id":null,"jsonrpc":"2.0"})"}},
        {"bare text", "\"ping\"\n", {R"({"error":{"code":-32700,"message":"The message isn’t JSON."},"id":null,"jsonrpc":"2.0"})"}},
        {"three spaces", "   \n", {R"({"error":{"code":-32700,"message":"The message isn’t JSON."},"id":null,"jsonrpc":"2.0"})"}},
        {"trailing garbage", "{\"id\":1,\"method\":\"ping\"} x\n",
         {R"({"error":{"code":-32700,"message":"The message isn’t JSON."},"id":null,"jsonrpc":"2.0"})"}},
        {"empty lines", "\n\r\n\n", {}},
        {"empty batch", "[]\n", {R"({"error":{"code":-32600,"message":"The batch is empty."},"id":null,"jsonrpc":"2.0"})"}},
        {"batch with a number and a ping", "[1,{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"ping\"}]\n",
         {R"([{"error":{"code":-32600,"message":"Each message in a batch is a JSON object."},"id":null,"jsonrpc":"2.0"},{"id":7,"jsonrpc":"2.0","result":{}}])"}},
        {"batch of notifications", "[{\"method\":\"ping\"},{\"method\":\"notifications/initialized\"}]\n", {}},
        {"notification", "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n", {}},
        {"request without id runs nothing", "{\"method\":\"tools/call\",\"params\":{\"name\":\"list_folder\"}}\n", {}},
        {"null id", "{\"jsonrpc\":\"2.0\",\"id\":null,\"method\":\"ping\"}\n", {R"({"id":null,"jsonrpc":"2.0","result":{}})"}},
        {"text id", "{\"id\":\"abc/1\",\"method\":\"ping\"}\n", {R"({"id":"abc/1","jsonrpc":"2.0","result":{}})"}},
        {"number id", "{\"id\":-12,\"method\":\"ping\"}\n", {R"({"id":-12,"jsonrpc":"2.0","result":{}})"}},
        {"an integer id beyond 64 bits", "{\"id\":123456789012345678901234567890,\"method\":\"ping\"}\n",
         {R"({"error":{"code":-32600,"message":"The id is a number too large to echo exactly. Use a smaller number or a text."},"id":null,"jsonrpc":"2.0"})"}},
        {"a negative integer id beyond 64 bits", "{\"id\":-9223372036854775809,\"method\":\"ping\"}\n",
         {R"({"error":{"code":-32600,"message":"The id is a number too large to echo exactly. Use a smaller number or a text."},"id":null,"jsonrpc":"2.0"})"}},
        {"the largest 64-bit ids", "[{\"id\":18446744073709551615,\"method\":\"ping\"},{\"id\":-9223372036854775808,\"method\":\"ping\"}]\n",
         {R"([{"id":18446744073709551615,"jsonrpc":"2.0","result":{}},{"id":-9223372036854775808,"jsonrpc":"2.0","result":{}}])"}},
        {"an oversized id in a batch refuses that member only",
         "[{\"id\":1,\"method\":\"ping\"},{\"id\":99999999999999999999,\"method\":\"ping\"},{\"id\":3,\"method\":\"ping\"}]\n",
         {R"([{"id":1,"jsonrpc":"2.0","result":{}},{"error":{"code":-32600,"message":"The id is a number too large to echo exactly. Use a smaller number or a text."},"id":null,"jsonrpc":"2.0"},{"id":3,"jsonrpc":"2.0","result":{}}])"}},
        {"a large number that is not the id", "{\"id\":4,\"method\":\"ping\",\"params\":{\"id\":99999999999999999999}}\n",
         {R"({"id":4,"jsonrpc":"2.0","result":{}})"}},
        // A request that breaks the rules is an invalid request; its id is echoed when it is one.
        {"no method", "{\"id\":2}\n",
         {R"({"error":{"code":-32600,"message":"A request names its method as a text."},"id":2,"jsonrpc":"2.0"})"}},
        {"a method that is no text", "{\"jsonrpc\":\"2.0\",\"id\":\"m\",\"method\":5}\n",
         {R"({"error":{"code":-32600,"message":"A request names its method as a text."},"id":"m","jsonrpc":"2.0"})"}},
        {"an invalid notification is answered with a null id",
         "{\"jsonrpc\":\"2.0\",\"method\":1,\"params\":\"bar\"}\n",
         {R"({"error":{"code":-32600,"message":"A request names its method as a text."},"id":null,"jsonrpc":"2.0"})"}},
        {"an empty object", "{}\n",
         {R"({"error":{"code":-32600,"message":"A request names its method as a text."},"id":null,"jsonrpc":"2.0"})"}},
        {"another protocol version", "{\"jsonrpc\":\"1.0\",\"id\":4,\"method\":\"ping\"}\n",
         {R"({"error":{"code":-32600,"message":"The message isn’t JSON-RPC 2.0."},"id":4,"jsonrpc":"2.0"})"}},
        {"an id that is an object", "{\"jsonrpc\":\"2.0\",\"id\":{\"n\":1},\"method\":\"ping\"}\n",
         {R"({"error":{"code":-32600,"message":"The id must be a number or a text."},"id":null,"jsonrpc":"2.0"})"}},
        {"an id that is true", "{\"jsonrpc\":\"2.0\",\"id\":true,\"method\":\"ping\"}\n",
         {R"({"error":{"code":-32600,"message":"The id must be a number or a text."},"id":null,"jsonrpc":"2.0"})"}},
        {"params that are a text", "{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"ping\",\"params\":\"bar\"}\n",
         {R"({"error":{"code":-32600,"message":"The params must be an object or an array."},"id":5,"jsonrpc":"2.0"})"}},
        // A response, whatever its id, is answered by nothing: a reply to it could start a loop.
        {"a result", "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n", {}},
        {"an error with a null id",
         "{\"jsonrpc\":\"2.0\",\"id\":null,\"error\":{\"code\":-32700,\"message\":\"x\"}}\n", {}},
        {"responses among a batch",
         "[{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}},{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"},"
         "{\"id\":3,\"error\":{}}]\n",
         {R"([{"id":2,"jsonrpc":"2.0","result":{}}])"}},
        {"a result whose id is beyond 64 bits", "{\"id\":99999999999999999999,\"result\":{}}\n", {}},
        {"a batch of responses",
         "[{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}},{\"jsonrpc\":\"2.0\",\"id\":2,\"result\":5}]\n", {}},
        {"an invalid member of a batch", "[{\"id\":1,\"method\":\"ping\"},{\"id\":[2],\"method\":\"ping\"}]\n",
         {R"([{"id":1,"jsonrpc":"2.0","result":{}},)"
          R"({"error":{"code":-32600,"message":"The id must be a number or a text."},"id":null,"jsonrpc":"2.0"}])"}},
        {"unknown method", "{\"id\":3,\"method\":\"Tools/List\"}\n",
         {R"({"error":{"code":-32601,"message":"Ormivale has no method named Tools/List."},"id":3,"jsonrpc":"2.0"})"}},
        {"unknown tool while refused", "{\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":\"List_Folder\"}}\n",
         {R"({"error":{"code":-32602,"message":"Ormivale has no tool named List_Folder."},"id":4,"jsonrpc":"2.0"})"}},
        {"known tool while refused, with paths that do not exist",
         "{\"id\":5,\"method\":\"tools/call\",\"params\":{\"name\":\"compare_scans\",\"arguments\":{\"older\":\"/no\",\"newer\":\"/no\"}}}\n",
         {refusal}},
        {"arguments of another type", "{\"id\":5,\"method\":\"tools/call\",\"params\":{\"name\":\"space_by_kind\",\"arguments\":[1]}}\n",
         {refusal}},
        {"deep nesting", deep + "\n",
         {R"({"error":{"code":-32600,"message":"The message is nested too deeply."},"id":null,"jsonrpc":"2.0"})"}},
        {"deep nesting inside a text is only text", "{\"id\":6,\"method\":\"ping\",\"params\":{\"x\":\"" + deep + "\"}}\n",
         {R"({"id":6,"jsonrpc":"2.0","result":{}})"}},
        {"carriage return before the line feed", "{\"id\":8,\"method\":\"ping\"}\r\n", {R"({"id":8,"jsonrpc":"2.0","result":{}})"}},
        {"last line without a line feed", "{\"id\":9,\"method\":\"ping\"}\n{\"id\":10,\"method\":\"ping\"}",
         {R"({"id":9,"jsonrpc":"2.0","result":{}})", R"({"id":10,"jsonrpc":"2.0","result":{}})"}},
        {"invalid UTF-8 is replaced", "{\"id\":\"a\xff\xfe\",\"method\":\"ping\"}\n",
         {"{\"id\":\"a\xef\xbf\xbd\xef\xbf\xbd\",\"jsonrpc\":\"2.0\",\"result\":{}}"}},
        {"non-ASCII written as UTF-8", "{\"id\":\"\\u00e9t\\u00e9\",\"method\":\"nop\"}\n",
         {"{\"error\":{\"code\":-32601,\"message\":\"Ormivale has no method named nop.\"},\"id\":\"\xc3\xa9t\xc3\xa9\",\"jsonrpc\":\"2.0\"}"}},
    };
    // No settings are written to this environment, so the server starts with access refused. The
    // rows that expect the refusal text depend on that.
    ServerEnvironment environment;
    for (const auto& transcript : transcripts) {
        // Each transcript gets a run of its own, so a damaged line can't influence the replies of
        // the next row.
        const ServerRun run = runServer(transcript.input, environment.variables());
        EXPECT_EQ(run.lines(), transcript.expected) << transcript.name;
        EXPECT_EQ(run.exitStatus, 0) << transcript.name;
        // Rows that expect silence leave the output empty, and back() on an empty string is
        // undefined. For the others this shows that the last reply ends in a line feed, even where
        // the last input line had none.
        if (!run.output.empty()) {
            EXPECT_EQ(run.output.back(), '\n') << transcript.name;
        }
    }
}

// A version the server knows is echoed. Anything else gets 2025-06-18: a later version, an empty
// text, a number, null, or no params at all.
TEST(ProtocolTranscript, NegotiatesTheProtocolVersion) {
    const struct {
        // The value as JSON source, with its quotes where it is a text, so that a number or null
        // can stand in the same place.
        const char* asked;
        const char* answered;
    } cases[] = {
        {R"("2024-11-05")", "2024-11-05"}, {R"("2025-03-26")", "2025-03-26"}, {R"("2025-06-18")", "2025-06-18"},
        {R"("2025-11-25")", "2025-06-18"}, {R"("")", "2025-06-18"},           {"20241105", "2025-06-18"},
        {"null", "2025-06-18"},
    };
    ServerEnvironment environment;
    std::string input;
    for (const auto& c : cases) {
        // The two closing braces end params and then the message. The requests are collected into
        // one session, so the server must negotiate again for each initialize it gets.
        input += std::string(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":)") + c.asked + "}}\n";
    }
    // One more request, without params. It has no row in the table, which is why one line more
    // than the table has rows is expected.
    input += R"({"jsonrpc":"2.0","id":1,"method":"initialize"})" "\n";
    const ServerRun run = runServer(input, environment.variables());
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), std::size(cases) + 1);
    // Runs one past the table on purpose: with 7 rows, index 7 is the request without params,
    // which expects the fallback version.
    for (size_t index = 0; index <= std::size(cases); ++index) {
        const auto reply = nlohmann::json::parse(lines[index]);
        const char* expected = index < std::size(cases) ? cases[index].answered : "2025-06-18";
        EXPECT_EQ(reply["result"]["protocolVersion"], expected) << lines[index];
    }
    // The full reply is compared once, for the first row, so its protocolVersion is 2024-11-05.
    // ORMIVALE_VERSION is joined to the raw strings around it at compile time and therefore has to
    // be a string literal.
    const std::string expectedFirst =
        R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},"instructions":"Ormivale answers questions about what takes up space on this computer from scans saved in the Ormivale app (File > Save Scan…), which are .ormivale files. Start with find_saved_scans, then pass a scan's path to the other tools. Sizes are the space files take on disk. A saved scan shows the disk as it was when it was saved, so say when the scan ran. Nothing here changes or deletes files.","protocolVersion":"2024-11-05","serverInfo":{"name":"ormivale","title":"Ormivale","version":")" ORMIVALE_VERSION R"("}}})";
    EXPECT_EQ(lines[0], expectedFirst);
}

TEST(ProtocolTranscript, ListsTheFiveToolsInOrder) {
    ServerEnvironment environment;
    const ServerRun run = runServer(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})" "\n", environment.variables());
    ASSERT_EQ(run.lines().size(), 1u);
    // The parsed reply is a temporary, so the array is copied out of it; a reference would dangle
    // after this statement.
    const auto tools = nlohmann::json::parse(run.lines()[0])["result"]["tools"];
    const struct {
        const char* name;
        // Property names in alphabetical order, as the parsed object yields them, not in the order
        // the server wrote them.
        std::vector<std::string> properties;
        // An array keeps its order, so compare_scans expects older before newer here, although its
        // properties are listed the other way round.
        std::vector<std::string> required;
    } expected[] = {
        {"find_saved_scans", {}, {}},
        {"list_folder", {"folder", "limit", "scan"}, {"scan"}},
        {"largest_files", {"folder", "limit", "scan"}, {"scan"}},
        {"space_by_kind", {"folder", "scan"}, {"scan"}},
        {"compare_scans", {"folder", "limit", "newer", "older"}, {"older", "newer"}},
    };
    // Stops the test on a different count, because the loop below indexes both lists together.
    ASSERT_EQ(tools.size(), std::size(expected));
    const nlohmann::json annotations = {
        {"readOnlyHint", true}, {"destructiveHint", false}, {"idempotentHint", true}, {"openWorldHint", false}};
    for (size_t index = 0; index < std::size(expected); ++index) {
        const auto& tool = tools[index];
        EXPECT_EQ(tool["name"], expected[index].name);
        EXPECT_EQ(tool["annotations"], annotations) << expected[index].name;
        EXPECT_EQ(tool["inputSchema"]["type"], "object");
        EXPECT_EQ(tool["inputSchema"]["required"].get<std::vector<std::string>>(), expected[index].required);
        std::vector<std::string> properties;
        for (const auto& [key, value] : tool["inputSchema"]["properties"].items()) properties.push_back(key);
        EXPECT_EQ(properties, expected[index].properties) << expected[index].name;
        // The exact number of keys makes a field that is added to a tool, or lost from it, fail
        // here even if no other check looks at it.
        EXPECT_EQ(tool.size(), 5u) << expected[index].name;
    }
    // Index 1 is list_folder and index 4 is compare_scans, as the loop has just confirmed. Their
    // default limits differ, 25 against 20, and the description has to name the right one.
    EXPECT_EQ(tools[1]["inputSchema"]["properties"]["limit"]["description"], "How many items to list. 25 when left out.");
    EXPECT_EQ(tools[4]["inputSchema"]["properties"]["limit"]["description"], "How many items to list. 20 when left out.");
}

TEST(ProtocolTranscript, DescribesToolsInWordsOfThisSystem) {
    ServerEnvironment environment;
    std::string input = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})" "\n";
    input += R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})" "\n";
    const ServerRun run = runServer(input, environment.variables());
    ASSERT_EQ(run.lines().size(), 2u) << run.output;
    std::vector<std::string> texts = {nlohmann::json::parse(run.lines()[0])["result"]["instructions"].get<std::string>()};
    // Kept in a variable because the loop below walks an array inside it; looping over a part of a
    // temporary would leave the references dangling.
    const auto listed = nlohmann::json::parse(run.lines()[1]);
    for (const auto& tool : listed["result"]["tools"]) {
        texts.push_back(tool["description"].get<std::string>());
    }
    // Words for things a Linux desktop does not have, or calls otherwise.
    for (const char* word : {"package", "Photos", "apps", "Mac", "Finder", "Spotlight", "bundle", "Library"}) {
        // This is a case-sensitive search for part of a word, so "apps" fails a text but "app"
        // doesn't, and "Mac" would also be found in "Machine".
        for (const auto& text : texts) EXPECT_EQ(text.find(word), std::string::npos) << word << " in: " << text;
    }
}

TEST(ProtocolTranscript, AnswersHelpVersionAndWrongArgumentsWithoutReadingInput) {
    ServerEnvironment environment;
    // A valid request waits on standard input in every row. If the server went on to serve, its
    // reply would contain "jsonrpc", which the loop looks for.
    const std::string request = R"({"jsonrpc":"2.0","id":1,"method":"ping"})" "\n";
    const struct {
        std::vector<std::string> arguments;
        // 0 for help and version, 2 for arguments the program doesn't accept. The first wrong
        // argument decides: --bogus followed by --help is an error and prints no help on standard
        // output.
        int status;
        std::string outputStart; // standard output begins with it; nothing else is answered
        std::string errorsStart;
    } cases[] = {
        {{"--help"}, 0, "Usage: ormivale-mcp\n", ""},
        {{"-h"}, 0, "Usage: ormivale-mcp\n", ""},
        {{"--version"}, 0, "ormivale-mcp " ORMIVALE_VERSION "\n", ""},
        {{"--stdio"}, 2, "", "ormivale-mcp: unknown option \u201C--stdio\u201D\n\nUsage: ormivale-mcp\n"},
        {{"--bogus", "--help"}, 2, "", "ormivale-mcp: unknown option \u201C--bogus\u201D\n"},
        {{"serve"}, 2, "", "ormivale-mcp: unexpected argument \u201Cserve\u201D\n"},
        // "--" ends the options, as it does for any program: what follows is an argument.
        {{"--", "--help"}, 2, "", "ormivale-mcp: unexpected argument \u201C--help\u201D\n"},
    };
    for (const auto& c : cases) {
        const std::string label = c.arguments.front();
        const ServerRun run = runProgram(ORMIVALE_MCP_SERVER_PATH, ProgramStart{c.arguments, environment.variables(), request, {}});
        EXPECT_EQ(run.exitStatus, c.status) << label;
        // Every string starts with an empty one, so a row with an empty start checks nothing here.
        // The branch below makes up for it by requiring the unused stream to be completely empty.
        EXPECT_TRUE(run.output.starts_with(c.outputStart)) << label << ": " << run.output;
        EXPECT_EQ(run.output.find("jsonrpc"), std::string::npos) << label << ": " << run.output;
        EXPECT_TRUE(run.errors.starts_with(c.errorsStart)) << label << ": " << run.errors;
        if (c.status == 0) {
            EXPECT_EQ(run.errors, "") << label;
        } else {
            EXPECT_EQ(run.output, "") << label;
        }
    }
}

TEST(ProtocolTranscript, TheUsageListsEveryOptionAndTheEndOfOptionsServes) {
    ServerEnvironment environment;
    const ServerRun help =
        runProgram(ORMIVALE_MCP_SERVER_PATH, ProgramStart{{"--help"}, environment.variables(), "", {}});
    // The spaces around the option tie the match to its entry in the option list, so a mention of
    // --help elsewhere in the usage isn't enough.
    EXPECT_NE(help.output.find("  -h, --help "), std::string::npos) << help.output;
    const std::string ping = R"({"id":1,"method":"ping"})" "\n";
    // A lone "--" leaves no argument behind it, so the server starts as if called with none. With
    // --help after it, the test above expects status 2 instead.
    const ServerRun served =
        runProgram(ORMIVALE_MCP_SERVER_PATH, ProgramStart{{"--"}, environment.variables(), ping, {}});
    EXPECT_EQ(served.exitStatus, 0) << served.errors;
    EXPECT_EQ(served.lines(), std::vector<std::string>{R"({"id":1,"jsonrpc":"2.0","result":{}})"});
}

// Help or a version that could not be written is no success: it is said on standard error, and
// the status is 1, as the usage promises.
TEST(ProtocolTranscript, HelpAndVersionIntoAFullOutputFail) {
    ServerEnvironment environment;
    for (const char* argument : {"--help", "-h", "--version"}) {
        // The shell takes the first word after the script as $0, here the server's path, and the
        // next as $1, the option. Writes to /dev/full fail with "No space left on device". exec
        // replaces the shell with the server, so the exit status and the error text are the
        // server's own.
        const ServerRun run = runProgram(
            "/bin/sh", ProgramStart{{"-c", R"(exec "$0" "$1" >/dev/full)", ORMIVALE_MCP_SERVER_PATH, argument},
                                    environment.variables(), "", {}});
        EXPECT_EQ(run.exitStatus, 1) << argument;
        EXPECT_EQ(run.errors, "ormivale-mcp: couldn\u2019t write to standard output: No space left on device\n")
            << argument;
    }
}

TEST(ProtocolTranscript, RefusesAnOverlongLineAndGoesOn) {
    ServerEnvironment environment;
    // Apart from its length of more than 5 MiB this is a valid ping, so the size alone is the
    // reason for the refusal.
    std::string input = R"({"id":1,"method":"ping","params":{"pad":")" + std::string(5 * 1024 * 1024, 'x') + "\"}}\n";
    input += R"({"id":2,"method":"ping"})" "\n";
    const ServerRun run = runServer(input, environment.variables());
    // Two replies exactly: the rest of the long line must be skipped up to its line feed, or its
    // tail would be answered as further broken messages. The refusal carries a null id although
    // the line holds id 1.
    const std::vector<std::string> expected = {
        R"({"error":{"code":-32600,"message":"The message is too long."},"id":null,"jsonrpc":"2.0"})",
        R"({"id":2,"jsonrpc":"2.0","result":{}})",
    };
    EXPECT_EQ(run.lines(), expected);
    EXPECT_EQ(run.exitStatus, 0);
}

TEST(ProtocolTranscript, WritesNothingButReplyLinesOnStandardOutput) {
    ServerEnvironment environment;
    // This isn't valid JSON, so it must count as permission not given, and no complaint about it
    // may appear among the replies.
    environment.writeSettings("{ this is damaged");
    std::string input;
    for (int id = 0; id < 50; ++id) {
        input += R"({"id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":"list_folder","arguments":{"scan":"/nowhere"}}})" "\n";
    }
    const ServerRun run = runServer(input, environment.variables());
    const auto lines = run.lines();
    ASSERT_EQ(lines.size(), 50u);
    for (const auto& line : lines) {
        // With false as the last argument, parse returns a discarded value instead of throwing.
        // That value isn't an object, so a stray line on standard output fails the next check,
        // which prints it.
        const auto reply = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(reply.is_object()) << line;
        EXPECT_EQ(reply["result"]["isError"], true) << "a damaged settings file allows nothing";
    }
}

} // namespace
} // namespace ormivale::testing
