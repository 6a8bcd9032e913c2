/*
 * Covers AssistantServer::locating, which looks in a folder for ormivale-mcp and returns its file
 * URL, or nothing if the entry is absent, not executable or a folder.
 */
#include "OrmivaleCore/Settings/AssistantServer.hpp"

#include "Support/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace ormivale {
namespace {

using testing::TemporaryFolder;

TEST(AssistantServer, IsOfferedOnlyWhenAnExecutableServerSitsBesideTheProgram) {
    TemporaryFolder temporary;
    EXPECT_EQ(AssistantServer::locating(temporary.path()), std::nullopt);

    temporary.writeFile("ormivale-mcp", "#!/bin/sh\n");
    ASSERT_EQ(chmod((temporary / "ormivale-mcp").c_str(), 0644), 0);
    // Present, but not a program.
    EXPECT_EQ(AssistantServer::locating(temporary.path()), std::nullopt);

    ASSERT_EQ(chmod((temporary / "ormivale-mcp").c_str(), 0755), 0);
    EXPECT_EQ(AssistantServer::locating(temporary.path()), URL::fileURL(temporary / "ormivale-mcp", false));

    // Folders normally carry execute bits as well, so a check of permissions alone would take this
    // one for a program.
    temporary.makeFolder("folder");
    temporary.makeFolder("folder/ormivale-mcp");
    EXPECT_EQ(AssistantServer::locating(temporary / "folder"), std::nullopt);
}

} // namespace
} // namespace ormivale
