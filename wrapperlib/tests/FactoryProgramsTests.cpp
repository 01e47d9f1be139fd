// The factory bank as the hosts' programs: which files count, their order and the names past the bank.
#include "testkit/TempDir.h"
#include "wrapperlib/src/VST3/FactoryPrograms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using WrapperLib::FactoryPrograms;

namespace
{
std::vector<std::string> Names(const FactoryPrograms& programs)
{
    std::vector<std::string> names;
    for (int i = 0; i < programs.Count(); ++i)
        names.push_back(programs.Find(i)->mName);
    return names;
}
} // namespace

TEST(FactoryProgramsTest, PresetsOfEveryPackInNameOrderIgnoringCase)
{
    testkit::TempDir folder;
    folder.Write("Factory/Factory/acid line", "x");
    folder.Write("Factory/Factory/Zed Bass", "x");
    folder.Write("Factory/Factory/Acid Scream", "x");
    folder.Write("Factory/Extra/Bright", "x");
    // Hidden files, hidden packs, loose files beside the packs and sub-folders are no presets.
    folder.Write("Factory/Factory/.DS_Store", "x");
    folder.Write("Factory/.hidden/Secret", "x");
    folder.Write("Factory/Loose", "x");
    folder.Write("Factory/Factory/Folder/Deep", "x");
    // Nor is the template a new preset starts from: the presets keep their numbers.
    folder.Write("Factory/Factory/Default", "x");

    FactoryPrograms programs;
    programs.Read(folder.Path() / "Factory");
    EXPECT_EQ(Names(programs), (std::vector<std::string> {"acid line", "Acid Scream", "Bright", "Zed Bass"}));
    EXPECT_EQ(programs.Find(2)->mPath, (folder.Path() / "Factory/Extra/Bright").generic_string());
    EXPECT_EQ(programs.NameOf(3), "Zed Bass");
    // Past the bank a program is named by its own number, the one a program change message carries.
    EXPECT_EQ(programs.Find(4), nullptr);
    EXPECT_EQ(programs.Find(-1), nullptr);
    EXPECT_EQ(programs.NameOf(4), "ProgramChange 4");
    EXPECT_EQ(programs.NameOf(127), "ProgramChange 127");
}

TEST(FactoryProgramsTest, MissingFolderGivesNoProgramsAndLongBanksStopAt128)
{
    testkit::TempDir folder;
    FactoryPrograms programs;
    programs.Read(folder.Path() / "absent");
    EXPECT_TRUE(programs.Empty());
    EXPECT_EQ(programs.NameOf(0), "ProgramChange 0");

    std::vector<WrapperLib::FactoryProgram> many;
    for (int i = 0; i < 130; ++i)
        many.push_back({"Preset " + std::to_string(1000 + i), "/p/" + std::to_string(i)});
    programs.Assign(many);
    EXPECT_EQ(programs.Count(), FactoryPrograms::kProgramCount);
    EXPECT_EQ(programs.NameOf(127), "Preset 1127");
}
