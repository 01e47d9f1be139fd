#include "ziptool/src/EntryPath.h"
#include "ziptool/tests/ZipTestSupport.h"

#include <gtest/gtest.h>

TEST(ZipEntryPathTest, NamesThatLeaveTheTargetFolderAreRefused)
{
    testkit::TempDir outside;
    testkit::TempDir dir;
    const auto root = dir.Path() / "samples";
    std::filesystem::create_directories(root / "kit");
    std::filesystem::create_directory_symlink(outside.Path(), root / "link");

    struct Case
    {
        std::string name;
        std::string log; // empty when accepted
    };
    const Case cases[] = {
        {"../x", "Zip entry name leaves the target folder, refused: ../x"},
        {"kit/../../x", "Zip entry name leaves the target folder, refused: kit/../../x"},
        {"/etc/x", "Zip entry name is absolute, refused: /etc/x"},
        {"", "Zip entry name is empty or not a path, refused: "},
        {"link/x", "Zip entry path goes through a symbolic link, refused: link/x"},
        {"kit/kick.wav", ""},
        {"new/folder/snare.wav", ""},
        {"..hidden", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto log = ziptest::MakeLogCapture();
        const auto resolved = zip::ResolveEntryPath(root, c.name);
        if (c.log.empty())
        {
            ASSERT_TRUE(resolved.has_value());
            EXPECT_EQ(*resolved, root / c.name);
            EXPECT_TRUE(log.Lines().empty());
        }
        else
        {
            EXPECT_FALSE(resolved.has_value());
            const auto lines = log.Starting(c.log);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].level, "error");
        }
    }
}

TEST(ZipEntryPathTest, ArchiveNamesAreDataUntilResolved)
{
    zip::ZipFile archive;
    ziptest::AddText(archive, "../x", "1");
    ziptest::AddText(archive, "/etc/x", "2");
    const zip::ZipFile back = ziptest::ReadBytes(archive.ToBytes());
    ASSERT_EQ(back.GetData().size(), 2u);

    testkit::TempDir dir;
    auto log = ziptest::MakeLogCapture();
    for (const auto& [name, data] : back.GetData())
        EXPECT_FALSE(zip::ResolveEntryPath(dir.Path(), name).has_value()) << name;
    EXPECT_EQ(log.Lines().size(), 2u);
}
