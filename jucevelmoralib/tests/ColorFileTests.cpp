/*
 * Checks the text WriteColorFile leaves on disk and the paths it refuses, with each test working
 * in a temporary folder of its own.
 */
#include "jucevelmoralib/src/DeclarativeUI/ColorFile.h"

#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(ColorFileTests, WritesOneLinePerColourInLowerCaseHexAndReplacesTheFile)
{
    testkit::TempDir dir;
    const auto path = dir.Path() / "color.txt";
    dir.Write("color.txt", "old content that is longer than the new one\n");
    ASSERT_TRUE(JuceVelmoraLib::WriteColorFile(path.string(), {{0xFFFF0000u, "MyColor"}, {0x0000000Au, "Dim"}}));
    // 0x0000000A comes out as "a", without padding zeros, and nothing of the longer old text may
    // remain.
    EXPECT_EQ(testkit::ReadFile(path), "MyColor : ffff0000\nDim : a\n");
}

TEST(ColorFileTests, ASymbolicLinkAtThePathIsNotFollowed)
{
    testkit::TempDir dir;
    dir.Write("target.txt", "keep");
    const auto link = dir.Path() / "color.txt";
    std::filesystem::create_symlink(dir.Path() / "target.txt", link);
    EXPECT_FALSE(JuceVelmoraLib::WriteColorFile(link.string(), {{0xFFFF0000u, "MyColor"}}));
    EXPECT_EQ(testkit::ReadFile(dir.Path() / "target.txt"), "keep");
    // A directory at the path has to give false as well.
    std::filesystem::create_directory(dir.Path() / "folder");
    EXPECT_FALSE(JuceVelmoraLib::WriteColorFile((dir.Path() / "folder").string(), {{1u, "A"}}));
}
