/*
 * Runs further actions against the fake manager and host: voice limiting, parameter renaming,
 * resets, local presets, linked parameters and a modulation matrix. A test sets up values and host
 * flags, creates the action from XML, and then triggers it by an edit, by SetInstrument or by a
 * preset-loaded notification. The results are read from the manager's write, call and gesture
 * logs. Flags and starting values must be set before the trigger, because the actions look at them
 * at that moment. ClearLog separates the writes of the set-up from those being counted.
 */
#include "wrapperlib/src/actions/LocalPresetReseter.h"
#include "wrapperlib/src/actions/ModMatrixManager.h"
#include "wrapperlib/src/actions/ParamInfoModifier.h"
#include "wrapperlib/src/actions/ParamLinked.h"
#include "wrapperlib/src/actions/ParamReseter.h"
#include "wrapperlib/src/actions/PolyLimiter.h"

#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
// The unnamed namespace makes this a type of its own, so another test source can define a fixture
// with the same name.
struct ActionTest : ::testing::Test
{
    ActionManager manager;
    FakeHost host;
    ActionsContext context;
    ParamIdResolver resolve = [this](const std::string& name) { return manager.Resolve(name); };
};

struct PolyTest : ActionTest
{
    PolyTest()
    {
        // The limiter reads voice counts from the item texts: Mono and Legato count as one voice,
        // "4 voices" as 4 and "8" as 8. With four items, index i is stored as i/3.
        poly = manager.AddList("Poly", Internal(1), {"Mono", "Legato", "4 voices", "8"});
        unison = manager.AddList("Unison", Internal(2), {"1", "2", "4"});
        display = manager.AddList("Display", Internal(3), {"1", "2", "4", "8"});
        reserved = manager.AddFloat("PolyLimiter", Internal(90));
        budget = manager.AddFloat("PolyBudget", Internal(91));
        // The limiter finds these two parameters through the manager's reserved table and not by
        // name. The 0 in the key matches the second argument that Make passes to Create.
        manager.mReserved[{PolyLimiter::kReservedPolyLimiter, 0}] = reserved;
        manager.mReserved[{PolyLimiter::kReservedPolyBudget, 0}] = budget;
        // The name comes from the catalogue for the same product id that the tests pass to
        // SetInstrument, so the instrument node and the selected instrument match.
        name = JuceVelmoraLib::PresetCatalog::GetDisplayName(JuceVelmoraLib::PresetCatalog::kProductId, true);
    }
    // The attributes text is pasted into the instrument node as it is, so a test can add or leave
    // out limits without building a second document.
    std::unique_ptr<PolyLimiter> Make(const std::string& attributes, const std::string& polyName = "Poly")
    {
        Xml xml("<poly_limiter poly_display_param=\"Display\"><instrument name=\"" + name + "\" poly_param=\"" +
                polyName + "\" unison_param=\"Unison\" max_allowed_cpu=\"50\" " + attributes + "/></poly_limiter>");
        return PolyLimiter::Create(xml.Root(), 0, &manager,
                                   [this](uint32_t, const std::string& n) { return manager.Resolve(n); }, context);
    }
    ParamId poly, unison, display, reserved, budget;
    std::string name;
};

TEST_F(PolyTest, UnlimitedDisplayFollowsThePolySelection)
{
    // A max_voices of 0 means no limit, so the display must show the selected count. Eight voices
    // is display item 3, stored as 1.0, and Legato's single voice is item 0.
    auto limiter = Make("max_voices=\"0\"");
    limiter->SetInstrument(JuceVelmoraLib::PresetCatalog::kProductId, 0);
    manager.Edit(poly, 1.0f);
    EXPECT_FLOAT_EQ(manager.Get(display), 1.0f) << "8 voices";
    manager.Edit(poly, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(manager.Get(display), 0.0f) << "Legato is one voice";
    manager.Edit(poly, 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(manager.Get(display), 2.0f / 3.0f);
    // Whatever the limiter writes under its own source must stay within the display and the two
    // selectors; any other id would be a stray write.
    for (const Write& write : manager.mWrites)
        if (write.mSource == limiter->GetChangeSource())
            EXPECT_TRUE(write.mId == display || write.mId == poly || write.mId == unison);
}

TEST_F(PolyTest, UnisonLimitsThePolyphony)
{
    auto limiter = Make("max_voices=\"8\" budget=\"300\"");
    manager.Init(unison, ParamValue(1.0f));
    manager.Init(poly, ParamValue(1.0f));
    limiter->SetInstrument(JuceVelmoraLib::PresetCatalog::kProductId, 1);
    // The budget goes out in thousandths, so 300 becomes 0.3. SetInstrument has done this at once,
    // with no parameter edit needed.
    EXPECT_FLOAT_EQ(manager.Get(budget), 0.3f);
    // Item 2 of Unison is 4, which leaves two voices for each note. The items offer 1, 1, 4 and 8,
    // so the largest count that fits is 1, and of the two items with that count the later one is
    // chosen.
    EXPECT_FLOAT_EQ(limiter->GetLimitedPolySelection(), 1.0f / 3.0f) << "8 / 4 = 2 voices: falls back to Legato";
    EXPECT_FLOAT_EQ(manager.Get(poly), 1.0f) << "the selection itself is only re-sent";
    const size_t before = manager.mWrites.size();
    manager.Edit(poly, 1.0f);
    // The edit counts too, so the limiter may add at most two writes. Re-sending the selection
    // notifies the limiter again, and a reply to that would push the number higher.
    EXPECT_LT(manager.mWrites.size() - before, 4u);

    limiter->SetInstrument(0, 0);
    manager.ClearLog();
    manager.Edit(poly, 0.0f);
    EXPECT_EQ(manager.mWrites.size(), 1u) << "instrument 0 leaves it inactive";
}

TEST_F(PolyTest, ZeroVoiceItemsAndNonInternalPolyDoNotCrash)
{
    // The first item reads as zero voices, and the limit is divided by the unison count. Counting
    // it as one voice avoids a division by zero and leaves 8 / 1 = 8, the top item.
    manager.AddList("Unison0", Internal(4), {"0", "2"});
    Xml xml("<poly_limiter poly_display_param=\"Display\"><instrument name=\"" + name +
            "\" poly_param=\"Poly\" unison_param=\"Unison0\" max_voices=\"8\" max_allowed_cpu=\"50\"/></poly_limiter>");
    auto limiter = PolyLimiter::Create(xml.Root(), 0, &manager,
                                       [this](uint32_t, const std::string& n) { return manager.Resolve(n); }, context);
    manager.Init(poly, ParamValue(1.0f));
    limiter->SetInstrument(JuceVelmoraLib::PresetCatalog::kProductId, 0);
    EXPECT_FLOAT_EQ(limiter->GetLimitedPolySelection(), 1.0f) << "a \"0\" unison counts as one voice: g = 8";

    // This poly parameter is not internal. The limiter must still start, report its limit of 4 as
    // 4/512 in the reserved parameter and show the item "4", index 2 of 3.
    manager.AddList("VstPoly", MakeParamId(0, 7, false), {"1", "2"});
    auto vst = Make("max_voices=\"4\"", "VstPoly");
    EXPECT_NO_THROW(vst->SetInstrument(JuceVelmoraLib::PresetCatalog::kProductId, 0));
    EXPECT_FLOAT_EQ(manager.Get(reserved), 4.0f / 512.0f);
    EXPECT_FLOAT_EQ(manager.Get(display), 2.0f / 3.0f) << "the display shows max voices";
}

TEST_F(PolyTest, CreationErrors)
{
    EXPECT_EQ(ErrorOf([&] { Make("max_voices_single=\"4\""); }),
              "PolyLimiter: " + name + ": max_voices_multi required if you have max_voices_single");
    Xml unknown(R"(<poly_limiter><instrument name="NoSuchInstrument" max_allowed_cpu="1"/></poly_limiter>)");
    // The resolver is empty, which works because the instrument name is checked before a parameter
    // is looked up. Calling an empty std::function would throw a different error.
    EXPECT_EQ(ErrorOf([&] { PolyLimiter::Create(unknown.Root(), 0, &manager, {}, context); }),
              "poly_limiter: Unknown instrument \"NoSuchInstrument\".");
}

TEST_F(ActionTest, InfoModifierPicksTheStoredItem)
{
    const ParamId dest = manager.AddFloat("Dest", Internal(50));
    // Runs through list sizes 2 to 40, and for each size through every index. An index stored as
    // k/(n-1) in a float can come back slightly below k, where cutting off the fraction would pick
    // the item before it.
    for (int n = 2; n <= 40; ++n)
    {
        std::vector<std::string> items;
        std::string children;
        for (int k = 0; k < n; ++k)
        {
            items.push_back("i" + std::to_string(k));
            children += "<child name=\"N" + std::to_string(k) + "\"/>";
        }
        // The ids run from 102 to 140, so the sources of the different sizes never collide with
        // each other or with the destination at 50.
        const ParamId source = manager.AddList("Src" + std::to_string(n), Internal(100 + n), items);
        Xml xml("<param_info_modifier src=\"Src" + std::to_string(n) + "\" dest=\"Dest\">" + children +
                "</param_info_modifier>");
        auto action = ParamInfoModifier::Create(xml.Root(), "", resolve, &manager, context);
        for (int k = 0; k < n; ++k)
        {
            manager.ClearLog();
            manager.Edit(source, static_cast<float>(k) / static_cast<float>(n - 1));
            // Only a name is given, so one call is expected. A second one would mean that the
            // action had also touched the mapping, the unit or the value.
            ASSERT_EQ(manager.mCalls.size(), 1u);
            EXPECT_EQ(manager.mCalls[0], "name " + std::to_string(dest) + " N" + std::to_string(k)) << n << " " << k;
        }
    }
}

TEST_F(ActionTest, InfoModifierAppliesInOrderAndKeepsWhatAnItemLacks)
{
    const ParamId source = manager.AddList("Src", Internal(1), {"a", "b", "c"});
    const ParamId dest = manager.AddFloat("Dest", Internal(2));
    Xml xml(R"(<param_info_modifier src="Src" dest="Dest">
        <child name="Cut" unit="Hz" mapping="linear" mapping-min="0" mapping-max="100" defaultvalmapped="25" reset_on_change="0"/>
        <child name="Res"/><child name="Extra" defaultvalnorm="0.5"/></param_info_modifier>)");
    auto action = ParamInfoModifier::Create(xml.Root(), "", resolve, &manager, context);
    manager.Edit(source, 0.0f);
    const std::string d = std::to_string(dest);
    // The mapping has to come before the default: 25 only becomes 0.25 once the range 0 to 100 is
    // known. The test fixes the whole order, so moving a call changes the result here.
    EXPECT_EQ(manager.mCalls, (std::vector<std::string> {"name " + d + " Cut", "mapping " + d, "unit " + d + " Hz",
                                                         "float " + d + " 0.250000"}));
    EXPECT_FLOAT_EQ(manager.Get(dest), 0.25f) << "reset_on_change counts by presence";
    manager.ClearLog();
    manager.Edit(source, 0.5f);
    // Item 1 has a name and nothing else. The unit and mapping set by item 0 are left in place and
    // are not cleared.
    EXPECT_EQ(manager.mCalls, (std::vector<std::string> {"name " + d + " Res"}));

    Xml bad(R"(<param_info_modifier src="Src" dest="Dest"><child name="X" defaultvalmapped="1"/></param_info_modifier>)");
    EXPECT_EQ(ErrorOf([&] { ParamInfoModifier::Create(bad.Root(), "", resolve, &manager, context); }),
              "Param X: can't defaultvalmapped without a mapping.");
    Xml node(R"(<param_info_modifier src="Src" dest="Dest"><kid name="X"/></param_info_modifier>)");
    EXPECT_EQ(ErrorOf([&] { ParamInfoModifier::Create(node.Root(), "", resolve, &manager, context); }),
              "[DISCRETE PARAM CONVERTER] Unknown node kid");
}

struct ReseterTest : ActionTest
{
    ReseterTest()
    {
        source = manager.AddList("Src", Internal(1), {"A", "B", "C"});
        bypass = manager.AddFloat("Bypass", Internal(2));
        t1 = manager.AddFloat("T1", Internal(3), 0.9f);
        t2 = manager.AddList("T2", Internal(4), {"x", "y", "z"}, 1.0f);
        // R0, R1 and R2 have consecutive ids, which lets the XML address them as a run that starts
        // at R0.
        run0 = manager.AddFloat("R0", Internal(5), 0.9f);
        manager.AddFloat("R1", Internal(6), 0.9f);
        manager.AddFloat("R2", Internal(7), 0.9f);
        bytes = manager.AddData("Bytes", Internal(8), 2);
        context.mDoubleConstants["THREE"] = 3;
    }
    std::unique_ptr<ParamReseter> Make()
    {
        // A, B and C line up with the items of Src, and the all node applies after whichever item
        // was chosen. THREE - 1 gives a run of two parameters. The empty entry in 1,,2 is skipped,
        // leaving the two bytes that the parameter holds.
        Xml xml(R"(<param_reseter src="Src" bypass-param="Bypass">
            <child name="A"><param name="T1" defaultvalnorm="0.1"/></child>
            <child name="B"><param name="T2" default_item="1"/></child>
            <child name="C"><param first="R0" nb="THREE - 1" defaultvalnorm="0.2"/></child>
            <all><param name="Bytes" datainitype="bytes" datainitval="1,,2"/></all></param_reseter>)");
        return ParamReseter::Create(xml.Root(), "param_reseter", resolve, &manager, &host, context);
    }
    ParamId source, bypass, t1, t2, run0, bytes;
};

TEST_F(ReseterTest, ResetsPerItemThenCommonWithTheSource)
{
    auto action = Make();
    manager.Edit(source, 0.0f, 7);
    ASSERT_EQ(manager.mWrites.size(), 3u);
    // The order is the source, then the item's own reset, then the common one. The resets carry
    // the source 7 of the edit that caused them, not a number of the reseter's own.
    EXPECT_EQ(manager.WrittenIds(), (std::vector<ParamId> {source, t1, bytes}));
    EXPECT_EQ(manager.mWrites[1].mSource, 7);
    EXPECT_FLOAT_EQ(manager.Get(t1), 0.1f);
    EXPECT_EQ(manager.Data(bytes), (std::vector<uint8_t> {1, 2}));
    manager.ClearLog();
    manager.Edit(source, 0.0f);
    EXPECT_EQ(manager.mWrites.size(), 1u) << "same value: nothing";

    manager.Edit(source, 1.0f);
    EXPECT_FLOAT_EQ(manager.Get(run0), 0.2f);
    EXPECT_FLOAT_EQ(manager.Get(Internal(6)), 0.2f);
    EXPECT_FLOAT_EQ(manager.Get(Internal(7)), 0.9f) << "nb = THREE - 1";
    // Item 1 of three values is stored as 1/2 = 0.5.
    manager.Edit(source, 0.5f);
    EXPECT_FLOAT_EQ(manager.Get(t2), 0.5f);
}

TEST_F(ReseterTest, BypassAndSkippedChangesMoveTheLastValue)
{
    auto action = Make();
    // A bypass of 0.5 already counts as on. The source edit that follows resets nothing, but it is
    // still remembered as the last value.
    manager.Edit(bypass, 0.5f);
    manager.Edit(source, 0.5f);
    manager.Edit(bypass, 0.0f);
    manager.ClearLog();
    // The value equals the one seen during the bypass, so it is no change and the log holds just
    // this edit.
    manager.Edit(source, 0.5f);
    EXPECT_EQ(manager.mWrites.size(), 1u) << "not replayed after the bypass";
    manager.Edit(source, 1.0f, 4);
    manager.Edit(source, 1.0f);
    // The three writes are the three source edits since ClearLog. The one with source 4 resets
    // nothing but moves the last value to 1.0, so the plain edit after it finds nothing new.
    EXPECT_EQ(manager.mWrites.size(), 3u) << "a source-4 change moved the last value";
}

TEST_F(ReseterTest, CreationErrors)
{
    Xml two(R"(<param_reseter src="Src"><child name="A"/><child name="B"/></param_reseter>)");
    EXPECT_EQ(ErrorOf([&] { ParamReseter::Create(two.Root(), "", resolve, &manager, &host, context); }),
              "[ParamReseter] Number of child:  2 != Numbers of param values: 3");
    // One child for three items would also fail the count, so this message shows that a child's
    // parameters are checked before the children are counted. Valid items run from 0 to 2.
    Xml item(R"(<param_reseter src="Src"><child name="A"><param name="T2" default_item="3"/></child></param_reseter>)");
    EXPECT_EQ(ErrorOf([&] { ParamReseter::Create(item.Root(), "", resolve, &manager, &host, context); }),
              "[ParamReseter] T2: default_item 3 invalid. Parameter has 3 discrete values.");
    Xml range(R"(<param_reseter src="Src"><all><param name="Bytes" datainitype="bytes" datainitval="1,300"/></all></param_reseter>)");
    EXPECT_EQ(ErrorOf([&] { ParamReseter::Create(range.Root(), "", resolve, &manager, &host, context); }),
              "bytes datainitval must be between 0 and 255 (received token `300` at index 1)");
    Xml unknownType(R"(<param_reseter src="Src"><child name="A"/><child name="B"/><child name="C"/>
        <all><param name="Bytes" datainitype="words" datainitval="7"/></all></param_reseter>)");
    // An unknown init type does not stop creation; it gives zeros of the parameter's size. The
    // bytes are set to 5 first so that the later zeros can be seen.
    auto zero = ParamReseter::Create(unknownType.Root(), "", resolve, &manager, &host, context);
    manager.SetParamValue(11, bytes, ParamValue("\x05\x05", 2));
    manager.Edit(source, 0.5f);
    EXPECT_EQ(manager.Data(bytes), (std::vector<uint8_t> {0, 0}));
}

TEST_F(ReseterTest, OnLoadOnlyDuringAPresetLoad)
{
    // The default is what gets written on load. It is set to 0.3 before creation and differs from
    // the current 0.9, so a reset shows up.
    manager.Describe(t1, "T1").mDefaultValue = ParamValue(0.3f);
    Xml xml(R"(<param_reseter_onload param="T1"/>)");
    auto action = ParamReseterOnLoad::Create(xml.Root(), "", resolve, &manager, &host, context);
    // The notification alone is not enough. It takes a running preset load and no state restore,
    // which the three calls below try in turn; only the last one writes.
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(t1), 0.9f);
    host.mPresets.mLoading = true;
    host.mRestoring = true;
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(t1), 0.9f);
    host.mRestoring = false;
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(t1), 0.3f);
    action.reset();
    // Destroying the action must remove it from the preset listeners, or the next notification
    // would call into a deleted object.
    EXPECT_TRUE(host.mPresets.mListeners.empty());
}

struct LocalPresetTest : ActionTest
{
    LocalPresetTest()
    {
        root = std::filesystem::temp_directory_path() / ("zorvek_actions_local_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "resources");
        // The context names a folder "res", yet relative paths end up in "resources" beside it, so
        // that is where Make writes the file.
        context.mResourcesFolder = (root / "res").string();
        enable = manager.AddFloat("Enable", Internal(1));
        a = manager.AddFloat("A", Internal(2));
        b = manager.AddFloat("B", Internal(3));
    }
    ~LocalPresetTest() override { std::filesystem::remove_all(root); }
    std::unique_ptr<LocalPresetReseter> Make(const std::string& fileText)
    {
        std::ofstream(root / "resources" / "local.xml") << fileText;
        // Values are matched to parameters by position: the first param in the file goes to A and
        // the second to B. The file itself carries no names.
        Xml xml(R"(<local_preset_reseter path="local.xml" reset-enable-param="Enable"><param name="A"/><param name="B"/></local_preset_reseter>)");
        return LocalPresetReseter::Create(xml.Root(), "", resolve, &manager, &host, context);
    }
    std::filesystem::path root;
    ParamId enable, a, b;
};

TEST_F(LocalPresetTest, EnableAndStateRestoreRules)
{
    auto action = Make(R"(<rootnode><param value="0.25"/><param value="0.75"/></rootnode>)");
    EXPECT_EQ(action->GetPath(), (root / "resources" / "local.xml").string());
    // The enable switch turns on at 0.5, so 0.4 leaves A alone and 0.5 lets both values through.
    manager.Edit(enable, 0.4f);
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(a), 0.0f);
    manager.Edit(enable, 0.5f);
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(a), 0.25f);
    EXPECT_FLOAT_EQ(manager.Get(b), 0.75f);

    manager.Init(a, ParamValue(0.0f));
    // From here on the switch is off, and the restoring flag stays set for both notifications.
    // Only the initialised flag changes between them, and before initialisation the file is
    // applied although the switch is off.
    manager.Edit(enable, 0.0f);
    host.mRestoring = true;
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(a), 0.0f) << "a host state after initialisation";
    host.mInitialized = false;
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(a), 0.25f) << "the default preset during initialize";
}

TEST_F(LocalPresetTest, BadFilesWriteNothingAndDoNotThrow)
{
    manager.Edit(enable, 1.0f);
    // The four texts give too few values, a second value with no attribute, broken XML and a wrong
    // root. In the first two A has a usable 0.25, but nothing may be written unless every
    // parameter has its value.
    for (const char* text : {R"(<rootnode><param value="0.25"/></rootnode>)",
                             R"(<rootnode><param value="0.25"/><param/></rootnode>)", "<rootnode><param value=",
                             "<other/>"})
    {
        auto action = Make(text);
        manager.ClearLog();
        EXPECT_NO_THROW(host.mPresets.NotifyLoaded()) << text;
        EXPECT_TRUE(manager.mWrites.empty()) << text;
    }
    // The same path is written again with correct content, so a failed load must not have left
    // anything behind that blocks the next one.
    auto good = Make(R"(<rootnode><param value="0.5"/><param value="0.5"/></rootnode>)");
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(a), 0.5f) << "a later load still works";
}

struct LinkedTest : ActionTest
{
    std::unique_ptr<ParamLinked> Make(const std::string& text)
    {
        Xml xml(text);
        return ParamLinked::Create(xml.Root(), "", resolve, &manager, &host, context);
    }
};

TEST_F(LinkedTest, GroupFollowsOnceAndReversedMembersComplement)
{
    const ParamId a = manager.AddFloat("A", Internal(1));
    const ParamId b = manager.AddFloat("B", Internal(2));
    const ParamId c = manager.AddFloat("C", Internal(3));
    auto linked = Make(R"(<param_linked><param name="A"/><param name="B"/><param name="C" reverse="1"/></param_linked>)");
    // B takes 0.3 as it is and the reversed C takes 1 - 0.3 = 0.7. Three writes in document order
    // show that no follower starts another round.
    manager.Edit(a, 0.3f);
    EXPECT_EQ(manager.WrittenIds(), (std::vector<ParamId> {a, b, c}));
    EXPECT_FLOAT_EQ(manager.Get(b), 0.3f);
    EXPECT_FLOAT_EQ(manager.Get(c), 0.7f);
    manager.ClearLog();
    // From a reversed member the value is turned back first: 1 - 0.1 = 0.9 for the plain members A
    // and B.
    manager.Edit(c, 0.1f);
    EXPECT_EQ(manager.WrittenIds(), (std::vector<ParamId> {c, a, b}));
    EXPECT_FLOAT_EQ(manager.Get(a), 0.9f);
    // The edit of C writes two followers, and the log holds two gesture entries for each.
    EXPECT_EQ(manager.mGestures.size(), 4u);
}

TEST_F(LinkedTest, LinkParameterAtIdZeroWritesEachMemberOnce)
{
    // Zero is a real parameter id here, so it can't double as a mark for "no link parameter". If
    // it did, this group would count as linked from the start.
    const ParamId link = manager.AddFloat("Link", MakeParamId(0, 0, false));
    const ParamId a = manager.AddFloat("A", Internal(1), 0.6f);
    const ParamId b = manager.AddFloat("B", Internal(2));
    const ParamId c = manager.AddFloat("C", Internal(3));
    auto linked = Make(R"(<param_linked link="Link"><param name="A"/><param name="B"/><param name="C"/></param_linked>)");
    manager.Edit(a, 0.6f);
    EXPECT_EQ(manager.mWrites.size(), 1u) << "not linked yet";
    manager.ClearLog();
    manager.Edit(link, 1.0f);
    // Switching the link on brings the whole group to the first member's 0.6. A is written as
    // well, once, and these writes must not set off a further round between the members.
    EXPECT_EQ(manager.WrittenIds(), (std::vector<ParamId> {link, a, b, c}));
    EXPECT_FLOAT_EQ(manager.Get(c), 0.6f);
    manager.ClearLog();
    manager.Edit(link, 0.0f);
    EXPECT_EQ(manager.mWrites.size(), 1u);
}

TEST_F(LinkedTest, OneWayAndPresetLoadOnlyMastersDrive)
{
    const ParamId m = manager.AddFloat("M", Internal(1));
    const ParamId f = manager.AddFloat("F", Internal(2));
    auto linked = Make(R"(<param_linked unidirectional="1"><param name="M" master="1"/><param name="F"/></param_linked>)");
    manager.Edit(f, 0.4f);
    // In one-way mode only a master drives the others, so an edit of the follower F stays with F.
    EXPECT_FLOAT_EQ(manager.Get(m), 0.0f);
    manager.Edit(m, 0.2f);
    EXPECT_FLOAT_EQ(manager.Get(f), 0.2f);

    auto both = Make(R"(<param_linked><param name="M" master="1"/><param name="F"/></param_linked>)");
    host.mPresets.mLoading = true;
    manager.ClearLog();
    manager.Edit(f, 0.9f, 4);
    // During a preset load F may not pull the master M along, even though this second group works
    // both ways. Otherwise the order in which the preset sets its values would decide the result.
    EXPECT_FLOAT_EQ(manager.Get(m), 0.2f);
    // The direct call reaches only this group. An edit of M through the manager would also wake
    // the first one, which listens to M too, and F could then have been set by either.
    both->ParamChangedNotification(m, ParamValue(0.2f), 4);
    EXPECT_FLOAT_EQ(manager.Get(f), 0.2f);
    EXPECT_TRUE(manager.mGestures.empty());
}

TEST_F(LinkedTest, CreationRules)
{
    manager.AddFloat("Vst", MakeParamId(0, 9, false));
    // With tonarium set to true no action is created and null comes back. X does not exist, so its
    // name can't have been resolved first.
    EXPECT_EQ(Make(R"(<param_linked tonarium="true"><param name="X"/></param_linked>)"), nullptr);
    EXPECT_EQ(ErrorOf([&] { Make(R"(<param_linked tonarium="false"/>)"); }), "[ParamLinked] Found no parameters to link ");
    EXPECT_EQ(ErrorOf([&] { Make(R"(<param_linked><param name="Vst"/></param_linked>)"); }),
              "ParamLinked must be used with internal parameters only");
}

struct MatrixTest : ActionTest
{
    static constexpr uint32_t kSources = 3;
    static constexpr uint32_t kDestinations = 4;
    MatrixTest()
    {
        for (uint32_t k = 0; k < kSources * kDestinations; ++k)
            manager.AddFloat("Amount" + std::to_string(k), Internal(100 + k), 0.5f);
        // Engine amounts must not carry the saved-in-preset flag, or Create refuses them. The
        // flags are cleared here, and one test sets a flag again to get the error.
        for (uint32_t k = 0; k < kSources * kDestinations; ++k)
            manager.mDescriptors[Internal(100 + k)].mFlags = 0;
        for (uint32_t i = 0; i < 4; ++i)
            manager.AddFloat("RowSrc" + std::to_string(i), Internal(10 + i));
        for (uint32_t j = 0; j < 4; ++j)
            manager.AddFloat("ColDest" + std::to_string(j), Internal(20 + j));
        for (uint32_t k = 0; k < 16; ++k)
            manager.AddFloat("Cell" + std::to_string(k), Internal(30 + k));
    }
    std::unique_ptr<ModMatrixManager> Make(uint32_t rows, uint32_t cols, const std::string& runs)
    {
        Xml xml("<modmatrixmanager nb-rows=\"" + std::to_string(rows) + "\" nb-cols=\"" + std::to_string(cols) +
                "\" engine-src=\"3\" engine-dest=\"4\"><first_amount param=\"Amount0\"/><first_gui_src "
                "param=\"RowSrc0\"/><first_gui_dest param=\"ColDest0\"/>" + runs + "</modmatrixmanager>");
        return ModMatrixManager::Create(xml.Root(), "", resolve, &manager, &host, context);
    }
    // Amounts are laid out by destination, with all sources of one destination side by side.
    // Source 2 of destination 1 is 100 + 1 * 3 + 2 = 105.
    ParamId Amount(uint32_t s, uint32_t d) const { return Internal(100 + d * kSources + s); }
};

TEST_F(MatrixTest, CellsRoutingOnePairAddUp)
{
    auto matrix = Make(2, 2, R"(<gui_amounts nb_amounts="4" param="Cell0"/>)");
    // Cells run row by row, so in this matrix with two columns Cell0 is row 0 and Cell2 is row 1,
    // both in column 0. Nothing is routed until the selectors below are set.
    manager.Edit(Internal(30), 0.2f);
    manager.Edit(Internal(32), 0.3f);
    // A source selector has one slot for "none" plus one for each source: 0.75 * 4 = 3 is source
    // 2. For the column, 0.4 * 5 = 2 is destination 1.
    manager.Edit(Internal(10), 0.75f);
    manager.Edit(Internal(11), 0.75f);
    manager.Edit(Internal(20), 0.4f);
    // An amount rests at 0.5 and the cells add half their value: 0.5 + (0.2 + 0.3) / 2 = 0.75.
    // With row 1 alone it is 0.5 + 0.3 / 2 = 0.65, and with no cell it is back at 0.5.
    EXPECT_FLOAT_EQ(manager.Get(Amount(2, 1)), 0.75f);
    for (const Write& write : manager.Writes(2))
        EXPECT_EQ(write.mId, Amount(2, 1));

    manager.Edit(Internal(10), 0.0f);
    EXPECT_FLOAT_EQ(manager.Get(Amount(2, 1)), 0.65f) << "row 1 alone";
    manager.Edit(Internal(11), 0.0f);
    EXPECT_FLOAT_EQ(manager.Get(Amount(2, 1)), 0.5f);
}

TEST_F(MatrixTest, SelectorDecodingAndPresetRebuild)
{
    auto matrix = Make(2, 2, R"(<gui_amounts nb_amounts="4" param="Cell0"/>)");
    manager.Edit(Internal(10), 0.75f);
    struct Case
    {
        float value;
        bool selected;
        uint32_t destination;
    };
    // Five slots cover four destinations. 0.19 * 5 stays below 1 and means none, 0.2 is the first
    // destination, and 1.0 would be slot 5 but is held at the last destination, 3.
    for (const Case& c : {Case {0.19f, false, 0}, Case {0.2f, true, 0}, Case {1.0f, true, 3}})
    {
        manager.ClearLog();
        manager.Edit(Internal(20), c.value);
        if (c.selected)
            EXPECT_EQ(manager.Writes(2).back().mId, Amount(2, c.destination)) << c.value;
    }
    manager.Edit(Internal(30), 0.9f);
    host.mPresets.mLoading = true;
    // Changes during the load are taken up by the rebuild on NotifyLoaded. Row 0 then uses source
    // 0 and Cell0 holds 0.1, giving 0.5 + 0.05 at destination 3. The old pair with source 2 must
    // fall back from 0.95 to 0.5.
    manager.Edit(Internal(10), 0.25f, 2);
    manager.Edit(Internal(30), 0.1f, 2);
    host.mPresets.mLoading = false;
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(Amount(0, 3)), 0.55f);
    EXPECT_FLOAT_EQ(manager.Get(Amount(2, 3)), 0.5f) << "routed by no cell";
}

TEST_F(MatrixTest, RunsLayoutAndErrors)
{
    auto matrix = Make(4, 4, R"(<gui_amounts nb_amounts="8" param="Cell0"/><gui_amounts nb_amounts="1" param="Cell8"/>
                                <gui_amounts nb_amounts="1" param="Cell0" source_index="3"/>)");
    manager.Edit(Internal(13), 0.25f);
    manager.Edit(Internal(20), 0.2f);
    // Id 38 is Cell8. It answers to row selector 3 and column selector 0, not to row 2 where eight
    // cells in four columns would end, and adds 0.8 / 2 to the resting 0.5.
    manager.Edit(Internal(38), 0.8f);
    EXPECT_FLOAT_EQ(manager.Get(Amount(0, 0)), 0.9f) << "the second run starts at row 3";

    EXPECT_EQ(ErrorOf([&] { Make(2, 4, R"(<gui_amounts nb_amounts="12" param="Cell0"/>)"); }),
              "[ModMatrixManager] gui_amounts outside the matrix");
    EXPECT_EQ(ErrorOf([&] { Make(2, 2, ""); }), "[ModMatrixManager] must declare at least one gui_amounts node");
    // The flag goes on the second amount, not on the one named in the XML, which shows that the
    // check covers more than the first parameter of the run.
    manager.mDescriptors[Internal(101)].mFlags = ParamFlags::SavedInPreset;
    EXPECT_EQ(ErrorOf([&] { Make(2, 2, R"(<gui_amounts nb_amounts="4" param="Cell0"/>)"); }),
              "[ModMatrixManager] engine amounts parameter must not be saved in preset. Use notsedmodified=1");
    // The creations that failed above must not have left a null listener on the row selector,
    // since the next edit of it would call through that pointer.
    EXPECT_TRUE(manager.mNotifier.FindListeners(Internal(10), false) == nullptr ||
                manager.mNotifier.FindListeners(Internal(10), false)->count(nullptr) == 0);
    EXPECT_EQ(ErrorOf([&] { matrix->GetEngineAmountParamId(3, 0); }), "[ModMatrixManager] out of range src index.");
}
} // namespace
