/*
 * Feeds argument lists to CommandLine::parse with /home/ada as the working folder and compares
 * what comes back with the expected alternative of the Command variant. One table holds lists that
 * form a request, the next holds lists that must come out as Invalid. The last test checks the
 * other side of the same contract, the usage text, against a list of option names kept here by
 * hand, so a new option has to be added to that list as well.
 */
#include "Ormivale/CommandLine/CommandLine.hpp"

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using Command = CommandLine::Command;
using Format = CommandLine::SizeFormat;

// Looks at which alternative is held and not at its contents, so the refusal tests don't depend on
// anything Invalid carries.
bool isInvalid(const Command& command) { return std::holds_alternative<CommandLine::Invalid>(command); }

TEST(CommandLineTest, Requests) {
    struct Case {
        std::vector<std::string> arguments;
        Command expected;
    };
    // A trailing slash marks a folder: "/abs/y/" becomes the path /abs/y with the folder flag set,
    // while "Music" leaves the flag at its default. Relative names are resolved against the
    // working folder, so "../x" gives /home/x. Options may stand before or after the folder they
    // modify, and --help is answered even when another option lacks its folder.
    const std::vector<Case> cases{
        {{}, CommandLine::Open{}},
        {{"Music"}, CommandLine::Open{{URL::fileURL("/home/ada/Music")}}},
        {{"../x", "/abs/y/"}, CommandLine::Open{{URL::fileURL("/home/x"), URL::fileURL("/abs/y", true)}}},
        // A desktop passes file URLs; escapes give the exact bytes, including invalid UTF-8.
        {{"file:///tmp/a%20b/%FF.ormivale"}, CommandLine::Open{{URL::fileURL("/tmp/a b/\xFF.ormivale")}}},
        {{"file://localhost/srv/"}, CommandLine::Open{{URL::fileURL("/srv", true)}}},
        // A relative name with a colon is a name, not a URL.
        {{"10:30 notes"}, CommandLine::Open{{URL::fileURL("/home/ada/10:30 notes")}}},
        {{"--", "--json"}, CommandLine::Open{{URL::fileURL("/home/ada/--json")}}},
        {{"-"}, CommandLine::Open{{URL::fileURL("/home/ada/-")}}},
        {{"."}, CommandLine::Open{{URL::fileURL("/home/ada")}}},
        {{"./Music/./"}, CommandLine::Open{{URL::fileURL("/home/ada/Music/")}}},
        // URLs of other places (as a desktop hands them over) go to the window, which says why
        // they can't be scanned.
        {{"sftp://host/folder"}, CommandLine::Open{{}, {"sftp://host/folder"}}},
        {{"trash:///", "Music"}, CommandLine::Open{{URL::fileURL("/home/ada/Music")}, {"trash:///"}}},
        {{"--scan-folder", "Music"}, CommandLine::ScanFolder{URL::fileURL("/home/ada/Music")}},
        {{"--get-folder-size", "/data"}, CommandLine::GetFolderSize{URL::fileURL("/data"), Format::sentence}},
        {{"--bytes", "--get-folder-size", "/data"}, CommandLine::GetFolderSize{URL::fileURL("/data"), Format::bytes}},
        {{"--get-folder-size", "/data", "--json"}, CommandLine::GetFolderSize{URL::fileURL("/data"), Format::json}},
        {{"--help", "--get-folder-size"}, CommandLine::ShowHelp{}},
        {{"-h"}, CommandLine::ShowHelp{}},
        {{"--version"}, CommandLine::ShowVersion{}},
        {{"--demo", "intro.demo"}, CommandLine::RunDemo{URL::fileURL("/home/ada/intro.demo"), std::nullopt}},
        {{"--demo-frames", "out", "--demo", "/d/x"},
         CommandLine::RunDemo{URL::fileURL("/d/x"), URL::fileURL("/home/ada/out", true)}},
    };
    for (const Case& c : cases) {
        // An empty list has no front(), so that case gets a fixed label.
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments.front());
        // Variants are equal when both hold the same alternative with equal contents, so an Open
        // without items doesn't pass for ShowHelp.
        EXPECT_EQ(CommandLine::parse(c.arguments, "/home/ada"), c.expected);
    }
}

TEST(CommandLineTest, ArgumentsThatMakeNoRequest) {
    const std::vector<std::vector<std::string>> cases{
        {"--frobnicate"},
        {""},
        {"--scan-folder"},
        {"--scan-folder", "a", "b"},
        {"--get-folder-size"},
        {"--get-folder-size", "a", "b"},
        {"--get-folder-size", "--scan-folder", "a"},
        {"--get-folder-size", "a", "--bytes", "--json"},
        {"--json", "a"},
        {"--scan-folder", "a", "--bytes"},
        {"file:relative"},
        {"file:///bad%zzescape"},
        // An escaped NUL would name a shorter path than the one written.
        {"file:///tmp/a%00/etc"},
        {"--demo"},
        {"--demo", "x.demo", "Music"},
        {"--demo", "x.demo", "--scan-folder", "Music"},
        {"--demo-frames", "out"},
    };
    for (const auto& arguments : cases) {
        // The label relies on each list in the table having at least one argument.
        SCOPED_TRACE(arguments.front());
        EXPECT_TRUE(isInvalid(CommandLine::parse(arguments, "/home/ada")));
    }
}

// Every option the program takes is listed in its usage text, under the name it takes.
TEST(CommandLineTest, UsageListsEveryOption) {
    const std::string usage = CommandLine::usage();
    for (const std::string option : {"-h", "--help", "--version", "--scan-folder", "--get-folder-size", "--bytes",
                                     "--json", "--demo", "--demo-frames"}) {
        SCOPED_TRACE(option);
        // The characters around the name keep a longer option from standing in for a shorter one:
        // "  --demo " is not found in "  --demo-frames ". The three forms cover a name listed
        // alone, first of a pair and second of a pair.
        const std::string listed = "  " + option + " ";
        const std::string listedFirst = "  " + option + ", ";
        const std::string listedSecond = ", " + option + " ";
        EXPECT_TRUE(usage.find(listed) != std::string::npos || usage.find(listedFirst) != std::string::npos ||
                    usage.find(listedSecond) != std::string::npos)
            << usage;
    }
}

} // namespace
} // namespace ormivale
