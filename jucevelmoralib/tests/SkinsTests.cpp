/*
 * Checks which skin a builder selects from the XML files in the skins folder, given a stored
 * choice and the default in the description. A test writes its files and fills the fake preset
 * manager under {0, "__SKIN__"} before it builds, then reads the outcome from the __SKIN__ string
 * constant, the skin list, the stored value or the last error. The last test stands apart: it
 * looks up developer modes by marker files under a folder named by an environment variable.
 */
#include "BuilderFixture.h"

#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using buildertest::FakePresetManager;
using buildertest::Resources;
using buildertest::TestBuilder;

constexpr const char* kSkinsFolder = "gui_xml/skins/";

// Joins file name without extension and display name, so dark.xml shown as "Dark Night" becomes
// "dark/Dark Night".
std::vector<std::string> SkinNames(const TestBuilder& builder)
{
    std::vector<std::string> names;
    for (const auto& skin : builder.GetSkins())
        names.push_back(skin.mName + "/" + skin.mDisplayName);
    return names;
}

std::string SkinConstant(const TestBuilder& builder)
{
    const auto& constants = builder.GetContext().mStringConstants;
    const auto found = constants.find("__SKIN__");
    // A marker text, so that a constant that was not defined cannot be mistaken for an empty one.
    return found == constants.end() ? "<none>" : found->second;
}

// Two skins, the first of which has the second as its subskin, and a third of another syntax version.
void WriteSkins(const Resources& resources)
{
    // Only "dark" ends up listed: "light" is left out as its subskin, "later" for its syntax
    // version and notes.txt because it is no skin file. A subskin is named without its extension.
    resources.Write(std::string(kSkinsFolder) + "dark.xml",
                    R"(<gui><skin display-name="Dark Night"><subskin filename="light"/></skin></gui>)");
    resources.Write(std::string(kSkinsFolder) + "light.xml", "<gui/>");
    resources.Write(std::string(kSkinsFolder) + "later.xml", R"(<gui syntax_version="2"/>)");
    resources.Write(std::string(kSkinsFolder) + "notes.txt", "not a skin");
}

const char* kDefaultSkin = R"(<gui><constants><string name="__SKIN__" value="dark"/></constants><components/></gui>)";
} // namespace

TEST(SkinsTests, SubskinsAreNotListedAndAStoredSubskinSelectsItsSkin)
{
    Resources resources;
    WriteSkins(resources);
    FakePresetManager presets;
    // Not in the skin list itself, but "dark" names it as a subskin, so the build settles on
    // "dark".
    presets.mValues[{0, "__SKIN__"}] = "light";
    TestBuilder builder(&presets);
    ASSERT_TRUE(resources.Build(builder, kDefaultSkin)) << builder.GetLastError();
    EXPECT_EQ(SkinNames(builder), std::vector<std::string>({"dark/Dark Night"}));
    EXPECT_EQ(builder.GetContext().mSkinName, "dark");
    EXPECT_EQ(SkinConstant(builder), "dark");
}

TEST(SkinsTests, AStaleStoredSkinWarnsAndTheDefaultSkinBuilds)
{
    testkit::LogCapture log("gui debug\n");
    Resources resources;
    // Neither file names the other as a subskin, so both are skins of their own and "light" is a
    // valid default.
    resources.Write(std::string(kSkinsFolder) + "dark.xml", "<gui/>");
    resources.Write(std::string(kSkinsFolder) + "light.xml", "<gui/>");
    FakePresetManager presets;
    presets.mValues[{0, "__SKIN__"}] = "../../gone";
    TestBuilder builder(&presets);
    ASSERT_TRUE(resources.Build(builder, R"(<gui><constants><string name="__SKIN__" value="light"/></constants>
        <components/></gui>)"))
        << builder.GetLastError();
    EXPECT_EQ(SkinConstant(builder), "light");
    size_t warnings = 0;
    // Each line adds 1 when it is a warning that quotes the stored value. The stale choice must be
    // reported once, not again at every step of the build.
    for (const auto& line : log.Lines())
        warnings += line.level == "warning" && line.message.find("../../gone") != std::string::npos;
    EXPECT_EQ(warnings, 1u);
}

TEST(SkinsTests, TheDescriptionsDefaultSkinMustBeListedAndIsStoredWhenNoneIs)
{
    Resources resources;
    WriteSkins(resources);
    FakePresetManager presets;
    TestBuilder builder(&presets);
    ASSERT_TRUE(resources.Build(builder, kDefaultSkin)) << builder.GetLastError();
    // Nothing was stored before, so the value can only come from the build. The extra parentheses
    // keep the macro from splitting its argument at the comma inside the braces.
    EXPECT_EQ((presets.mValues[{0, "__SKIN__"}]), "dark");

    TestBuilder invalid(&presets);
    // The first build stored "dark"; it is removed so that the second one has only the
    // description's default to go by.
    presets.mValues.clear();
    EXPECT_FALSE(resources.Build(invalid, R"(<gui><constants><string name="__SKIN__" value="pink"/></constants>
        <components/></gui>)"));
    EXPECT_NE(invalid.GetLastError().find("[UIBuilder] Default value for __SKIN__ macro is not a valid skin (pink)"),
              std::string::npos);
}

TEST(SkinsTests, WithoutASkinsFolderTheSkinIsIgnored)
{
    testkit::LogCapture log("gui debug\n");
    Resources resources;
    FakePresetManager presets;
    // The stored value and the default agree on "dark", but no skin file exists, so the constant
    // is dropped altogether instead of keeping its default.
    presets.mValues[{0, "__SKIN__"}] = "dark";
    TestBuilder builder(&presets);
    ASSERT_TRUE(resources.Build(builder, kDefaultSkin)) << builder.GetLastError();
    EXPECT_TRUE(builder.GetSkins().empty());
    EXPECT_EQ(SkinConstant(builder), "<none>");
    EXPECT_TRUE(
        log.Contains("[UIBuilder] Found __SKIN__ macro definition but no skins are available. Let's ignore it."));
}

TEST(SkinsTests, ASlotBuilderWithOneSkinTakesItForAStaleChoice)
{
    Resources resources;
    resources.Write(std::string(kSkinsFolder) + "only.xml", "<gui/>");
    FakePresetManager presets;
    presets.mValues[{0, "__SKIN__"}] = "gone";
    // The description has no default here and the stored "gone" matches no file, so the one skin
    // present is taken.
    TestBuilder builder(&presets, nullptr, 1);
    ASSERT_TRUE(resources.Build(builder, "<gui><components/></gui>")) << builder.GetLastError();
    EXPECT_EQ(SkinConstant(builder), "only");
}

TEST(SkinsTests, ASubskinWithoutFileNameFailsTheBuild)
{
    Resources resources;
    resources.Write(std::string(kSkinsFolder) + "bad.xml", "<gui><skin><subskin/></skin></gui>");
    FakePresetManager presets;
    TestBuilder builder(&presets);
    // A faulty skin file fails the whole build, even though this description does not mention a
    // skin.
    EXPECT_FALSE(resources.Build(builder, "<gui><components/></gui>"));
    EXPECT_NE(builder.GetLastError().find("Missing attribut filename which is mandatory for subskin"),
              std::string::npos);
}

TEST(SkinsTests, DeveloperModesFollowTheirMarkerFiles)
{
    testkit::TempDir programData;
    const char* previous = std::getenv("ZORVEK_PROGRAMDATA");
    // Copied before setenv, which may invalidate the text getenv returned. An unset variable gives
    // null, which a std::string must not be built from.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("ZORVEK_PROGRAMDATA", programData.Path().c_str(), 1);
    // The file is empty: its presence alone switches the mode on. "nks2" has no such file and
    // stays off.
    programData.Write("Velmora/debugmode.txt", "");
    // EXPECT rather than ASSERT, since a failed ASSERT would return before the environment is
    // restored for the tests that follow.
    EXPECT_TRUE(JuceVelmoraLib::DeclarativeUI::IsModeEnabled("debug"));
    EXPECT_FALSE(JuceVelmoraLib::DeclarativeUI::IsModeEnabled("nks2"));
    // A variable that was unset is removed again, not left behind as an empty one.
    if (previous != nullptr)
        setenv("ZORVEK_PROGRAMDATA", saved.c_str(), 1);
    else
        unsetenv("ZORVEK_PROGRAMDATA");
}
