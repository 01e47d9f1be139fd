/*
 * Checks which paths count as lying inside a root folder once dots, symbolic links and trailing
 * separators are resolved. The first two tests build real folders, since links can only be
 * followed on disk, yet a path may name something that does not exist. The RootItself argument
 * matters only for the root itself: other paths must give the same answer for both values.
 */
#include "basictools/PathTools.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using Velmora::PathLiesInside;
using Velmora::RootItself;

TEST(PathLiesInsideTests, ResolvesDotsLinksAndSeparatorsBeforeComparing)
{
    testkit::TempDir dir;
    const fs::path root = dir.Path() / "root";
    dir.Write("root/sub/file.xml", "x");
    dir.Write("outside/secret.xml", "x");
    dir.Write("rootling/file.xml", "x");
    // This link sits under the root but leads out of it, so files reached through it are outside;
    // "alias" leads back in and its files stay inside.
    fs::create_directory_symlink(dir.Path() / "outside", root / "out");
    fs::create_directory_symlink(root / "sub", root / "alias");

    struct Case
    {
        fs::path path;
        bool inside;
    };
    const Case cases[] = {
        {root / "sub/file.xml", true},
        {root / "sub/../sub/file.xml", true},
        {root / "not/yet/there.xml", true},
        {root / "alias/file.xml", true},
        {root / "../outside/secret.xml", false},
        {root / "sub/../../outside/secret.xml", false},
        {dir.Path() / "rootling/file.xml", false}, // shares the root's name as a prefix only
        {root / "out/secret.xml", false},
        {root / "out/../../../x.xml", false},
        {"/etc/passwd", false},
        {dir.Path(), false},
    };
    for (const Case& c : cases)
        for (RootItself itself : {RootItself::Inside, RootItself::Outside})
        {
            EXPECT_EQ(PathLiesInside(c.path, root, itself), c.inside) << c.path;
            EXPECT_EQ(PathLiesInside(c.path, root.string() + "/", itself), c.inside) << c.path << " (root with /)";
        }
}

TEST(PathLiesInsideTests, TheRootItselfCountsOnlyWhenAsked)
{
    testkit::TempDir dir;
    const fs::path root = dir.Path() / "root";
    fs::create_directories(root);
    for (const fs::path& same : {root, root / "", root / ".", root / "sub/.."})
    {
        EXPECT_TRUE(PathLiesInside(same, root, RootItself::Inside)) << same;
        EXPECT_FALSE(PathLiesInside(same, root, RootItself::Outside)) << same;
    }
}

TEST(PathLiesInsideTests, AnEmptyRootHoldsNothingAndRelativePathsUseTheWorkingFolder)
{
    // An empty root is not taken as the working folder, although "." is.
    EXPECT_FALSE(PathLiesInside("file.xml", "", RootItself::Inside));
    EXPECT_FALSE(PathLiesInside("", "", RootItself::Inside));
    EXPECT_TRUE(PathLiesInside("file.xml", ".", RootItself::Outside));
    EXPECT_FALSE(PathLiesInside("../file.xml", ".", RootItself::Outside));
    // Here the root is nothing but a separator and still holds every absolute path below it.
    EXPECT_TRUE(PathLiesInside("/any/where", "/", RootItself::Outside));
}
