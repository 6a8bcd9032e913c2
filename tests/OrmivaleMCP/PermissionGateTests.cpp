/*
 * Checks when a tool call is answered and when it is refused, depending on areAIAssistantsAllowed
 * in the settings file. Three tests run the server with a prepared environment, feed it one
 * tools/call line and read isError from its single reply. The last test joins AssistantPermission
 * and ScanTools directly, so that the same two objects live through several rewrites of the file.
 */
#include "OrmivaleMCP/Server/AssistantPermission.hpp"
#include "OrmivaleMCP/Tools/ScanTools.hpp"
#include "ServerEnvironment.hpp"
#include "ServerProcess.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace ormivale::testing {
namespace {

// This tool takes no arguments, so an error in the reply can't come from a bad path or a missing
// parameter. The line feed is a separate literal because a raw string would keep the backslash and
// the n as two characters.
const std::string findCall = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"find_saved_scans"}})" "\n";

TEST(PermissionGate, ReadsTheSettingOfTheRunningServer) {
    const struct {
        const char* name;
        const char* settings; // nullptr: no settings file
        // Access needs true or a number equal to 1, at the top level of a file that parses as a
        // whole. The damaged row lacks its closing brace, so the readable true in it doesn't
        // count, and neither does one inside an array.
        bool allowed;
    } cases[] = {
        {"no settings file", nullptr, false},
        {"true", R"({"areAIAssistantsAllowed": true})", true},
        {"false", R"({"areAIAssistantsAllowed": false})", false},
        {"the number 1", R"({"areAIAssistantsAllowed": 1})", true},
        {"the number 1.0", R"({"areAIAssistantsAllowed": 1.0})", true},
        {"the number 0", R"({"areAIAssistantsAllowed": 0})", false},
        {"the number 2", R"({"areAIAssistantsAllowed": 2})", false},
        {"a text", R"({"areAIAssistantsAllowed": "true"})", false},
        {"null", R"({"areAIAssistantsAllowed": null})", false},
        {"other keys only", R"({"defaultDisplayDepth": 3})", false},
        {"damaged", R"({"areAIAssistantsAllowed": true)", false},
        {"empty file", "", false},
        {"an array", R"([{"areAIAssistantsAllowed": true}])", false},
    };
    for (const auto& c : cases) {
        // A new environment for each row keeps the settings of one row from reaching the next.
        ServerEnvironment environment;
        // A null pointer writes no file, while "" writes an empty one; both must refuse.
        if (c.settings) environment.writeSettings(c.settings);
        const ServerRun run = runServer(findCall, environment.variables());
        ASSERT_EQ(run.lines().size(), 1u) << c.name;
        const auto reply = nlohmann::json::parse(run.lines()[0]);
        EXPECT_EQ(reply["result"]["isError"], !c.allowed) << c.name << ": " << run.lines()[0];
        if (!c.allowed) {
            EXPECT_EQ(reply["result"]["content"][0]["text"],
                      "Ormivale doesn’t let AI assistants read its scans. To allow it, open Ormivale, press Ctrl+, to "
                      "open Settings, and turn on Let AI assistants read scan results.")
                << c.name;
        }
    }
}

TEST(PermissionGate, FollowsTheSettingsFolderOfTheEnvironment) {
    ServerEnvironment environment;
    environment.home().makeFolder("elsewhere");
    environment.home().makeFolder("elsewhere/ormivale");
    environment.home().writeFile("elsewhere/ormivale/settings.json", R"({"areAIAssistantsAllowed": true})");
    auto variables = environment.variables();
    // Nothing is written to the default settings path here. A server that ignored this variable
    // would find no file and refuse, so the successful answer shows that it read the folder named
    // here.
    variables["XDG_CONFIG_HOME"] = environment.home() / "elsewhere";
    const ServerRun run = runServer(findCall, variables);
    ASSERT_EQ(run.lines().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(run.lines()[0])["result"]["isError"], false);
}

TEST(PermissionGate, AFIFOInPlaceOfTheSettingsRefusesWithoutBlocking) {
    ServerEnvironment environment;
    // Opening a FIFO for reading normally waits until a writer opens it, and nobody does here. A
    // server that opened it like a regular file would hang instead of giving its refusal.
    ASSERT_EQ(mkfifo(environment.settingsPath().c_str(), 0600), 0);
    const ServerRun run = runServer(findCall, environment.variables());
    ASSERT_EQ(run.lines().size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(run.lines()[0])["result"]["isError"], true);
}

TEST(PermissionGate, AppliesAChangedSettingFromTheNextCall) {
    ServerEnvironment environment;
    const auto permission = AssistantPermission::fromSettingsFile(environment.settingsPath());
    // The lambda holds permission by reference, so permission has to outlive tools. An answer
    // remembered from construction or from the first call would fail at the second step, and one
    // kept after being granted would fail at the third.
    ScanTools tools([&] { return permission.isAllowed(); }, [] { return std::vector<URL>{}; });
    const nlohmann::json noArguments = nlohmann::json::object();
    const struct {
        const char* settings;
        bool isError;
    } steps[] = {
        {R"({"areAIAssistantsAllowed": false})", true},
        {R"({"areAIAssistantsAllowed": true})", false},
        {R"({"areAIAssistantsAllowed": false})", true},
        {R"({"areAIAssistantsAllowed": 1})", false},
    };
    for (const auto& step : steps) {
        environment.writeSettings(step.settings);
        const auto result = tools.call("find_saved_scans", noArguments);
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(result->isError, step.isError) << step.settings;
    }
}

} // namespace
} // namespace ormivale::testing
