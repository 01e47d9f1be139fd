/*
 * Drives ParamReseter and ParamReseterOnLoad through a fake manager and host that log writes and
 * deliver notifications. A test builds an action from XML, edits the source parameter, then
 * compares the logged writes with the values left in the targets. The log includes the edit that
 * started the reset, so expected counts are one higher than the number of resets. An action reacts
 * for as long as it lives, which is why each test keeps the returned pointer even where it is not
 * used again.
 */
#include "wrapperlib/src/actions/ParamReseter.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include "testkit/ScopedDecimalComma.h"
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
struct ReseterTest : ActionTest
{
    ReseterTest()
    {
        // Three items sit at the normalized values 0, 0.5 and 1, so an edit to 0.5 selects "B".
        source = manager.AddList("Src", Internal(1), {"A", "B", "C"});
        bypass = manager.AddFloat("Bypass", Internal(2));
        // The targets start away from their reset values, so a reset that did not happen shows up
        // in the comparison.
        t1 = manager.AddFloat("T1", Internal(3), 0.9f);
        t2 = manager.AddList("T2", Internal(4), {"x", "y", "z"}, 1.0f);
        // R0, R1 and R2 have consecutive ids, which lets one XML element address a run that starts
        // at R0. The later two are reached through Internal(6) and Internal(7).
        run0 = manager.AddFloat("R0", Internal(5), 0.9f);
        manager.AddFloat("R1", Internal(6), 0.9f);
        manager.AddFloat("R2", Internal(7), 0.9f);
        bytes = manager.AddData("Bytes", Internal(8), 2);
        context.mDoubleConstants["THREE"] = 3;
    }
    // Each item resets different targets, while the "all" block adds Bytes to whichever item is
    // chosen. The Xml object ends with this function, so the action has to work without it
    // afterwards.
    std::unique_ptr<ParamReseter> Make()
    {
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
    // Three writes are the edit itself, T1 for item A, and Bytes from the common block, in that
    // order.
    ASSERT_EQ(manager.mWrites.size(), 3u);
    EXPECT_EQ(manager.WrittenIds(), (std::vector<ParamId> {source, t1, bytes}));
    EXPECT_EQ(manager.mWrites[1].mSource, 7);
    EXPECT_FLOAT_EQ(manager.Get(t1), 0.1f);
    // The text "1,,2" yields two bytes: the empty token between the commas is skipped and does not
    // become a zero.
    EXPECT_EQ(manager.Data(bytes), (std::vector<uint8_t> {1, 2}));
    manager.ClearLog();
    manager.Edit(source, 0.0f);
    EXPECT_EQ(manager.mWrites.size(), 1u) << "same value: nothing";

    manager.Edit(source, 1.0f);
    EXPECT_FLOAT_EQ(manager.Get(run0), 0.2f);
    EXPECT_FLOAT_EQ(manager.Get(Internal(6)), 0.2f);
    // The run length evaluates to 3 - 1 = 2, so R0 and R1 are reset and R2 keeps its starting
    // value.
    EXPECT_FLOAT_EQ(manager.Get(Internal(7)), 0.9f) << "nb = THREE - 1";
    manager.Edit(source, 0.5f);
    // Item 1 of a three-item list is 1 / (3 - 1) = 0.5.
    EXPECT_FLOAT_EQ(manager.Get(t2), 0.5f);
}

// What the reset writes in answer to the host or a MIDI controller is the plug-in's own edit, which goes on to
// the host and the engine; the plug-in's other sources travel on.
TEST_F(ReseterTest, ResetsInAnswerToAnOutsideChangeAreThePluginsOwnEdits)
{
    struct Case
    {
        int mChange;
        int mReset;
    };
    // Changes from sources 0 and 5 produce resets with source 2; the other sources pass through
    // unchanged.
    const Case cases[] = {{0, 2}, {5, 2}, {3, 3}, {2, 2}, {7, 7}, {9, 9}, {11, 11}, {12, 12}, {13, 13}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mChange);
        // A new action per case has no remembered value, so the same 0.0 edit triggers the resets
        // again. A single action kept across the loop would ignore it from the second case on.
        auto action = Make();
        manager.ClearLog();
        manager.Edit(source, 0.0f, c.mChange);
        ASSERT_EQ(manager.mWrites.size(), 3u);
        EXPECT_EQ(manager.mWrites[1].mSource, c.mReset);
        EXPECT_EQ(manager.mWrites[2].mSource, c.mReset);
    }
}

// Handed to the engine side, the action describes each item's writes, and its own writes keep the change's source
// (the engine side tells the host). An action that writes data is not handed over.
TEST_F(ReseterTest, HandedToTheEngineItDescribesItsItemsAndKeepsTheSource)
{
    // Only float and list targets appear here, because a data write such as Bytes would make the
    // handover fail.
    Xml xml(R"(<param_reseter src="Src" bypass-param="Bypass">
        <child name="A"><param name="T1" defaultvalnorm="0.1"/></child>
        <child name="B"/><child name="C"><param name="T2" default_item="2"/></child>
        <all><param name="R0" defaultvalnorm="0.3"/></all></param_reseter>)");
    auto action = ParamReseter::Create(xml.Root(), "param_reseter", resolve, &manager, &host, context);
    HostEditFollowUps table;
    ASSERT_TRUE(action->HandHostEditsTo(table));
    const HostEditFollowUps::Source* described = table.Find(source);
    ASSERT_NE(described, nullptr);
    EXPECT_EQ(described->mBypass, bypass);
    using W = std::vector<std::pair<ParamId, float>>;
    std::vector<W> items;
    for (const auto& item : described->mItems)
    {
        items.emplace_back();
        for (const HostEditFollowUps::Write& write : item)
            items.back().emplace_back(write.mId, write.mValue);
    }
    // The item's own writes come before the common one. Item B has no child params, so just the
    // common write is left, and default_item 2 of three becomes 2 / 2 = 1.0.
    EXPECT_EQ(items, (std::vector<W> {{{t1, 0.1f}, {run0, 0.3f}}, {{run0, 0.3f}}, {{t2, 1.0f}, {run0, 0.3f}}}));

    float value = 0.0f;
    for (const int change : {0, 5, 11})
    {
        SCOPED_TRACE(change);
        manager.ClearLog();
        // The value alternates between 0.9 and 0, so each pass is a real change. Neither may land
        // on item B, whose single reset would give two logged writes and not three.
        value = value == 0.0f ? 0.9f : 0.0f;
        manager.Edit(source, value, change);
        ASSERT_EQ(manager.mWrites.size(), 3u);
        EXPECT_EQ(manager.mWrites[1].mSource, change);
        EXPECT_EQ(manager.mWrites[2].mSource, change);
    }

    HostEditFollowUps other;
    // The action from Make writes Bytes, so the handover is refused, and the table must be left
    // without a partial entry.
    EXPECT_FALSE(Make()->HandHostEditsTo(other));
    EXPECT_TRUE(other.Empty());
}

TEST_F(ReseterTest, BypassAndSkippedChangesMoveTheLastValue)
{
    auto action = Make();
    // While the bypass is on, the edit to 0.5 resets nothing but is still remembered. Switching
    // the bypass off and sending 0.5 again is therefore no change, and the log holds the edit
    // alone.
    manager.Edit(bypass, 0.5f);
    manager.Edit(source, 0.5f);
    manager.Edit(bypass, 0.0f);
    manager.ClearLog();
    manager.Edit(source, 0.5f);
    EXPECT_EQ(manager.mWrites.size(), 1u) << "not replayed after the bypass";
    manager.Edit(source, 1.0f, 4);
    manager.Edit(source, 1.0f);
    // The log was not cleared since the previous check, so the three entries are the three source
    // edits. Had the source-4 change not been remembered, the last edit would have added R0, R1
    // and Bytes, giving six.
    EXPECT_EQ(manager.mWrites.size(), 3u) << "a source-4 change moved the last value";
}

TEST_F(ReseterTest, CreationErrors)
{
    Xml two(R"(<param_reseter src="Src"><child name="A"/><child name="B"/></param_reseter>)");
    EXPECT_EQ(ErrorOf([&] { ParamReseter::Create(two.Root(), "", resolve, &manager, &host, context); }),
              "[ParamReseter] Number of child:  2 != Numbers of param values: 3");
    // There is one child for three source values here too, yet the item error is the one expected:
    // a child's params are checked before the children are counted.
    Xml item(R"(<param_reseter src="Src"><child name="A"><param name="T2" default_item="3"/></child></param_reseter>)");
    EXPECT_EQ(ErrorOf([&] { ParamReseter::Create(item.Root(), "", resolve, &manager, &host, context); }),
              "[ParamReseter] T2: default_item 3 invalid. Parameter has 3 discrete values.");
    Xml range(
        R"(<param_reseter src="Src"><all><param name="Bytes" datainitype="bytes" datainitval="1,300"/></all></param_reseter>)");
    // Token positions count from zero, so 300 in "1,300" is at index 1.
    EXPECT_EQ(ErrorOf([&] { ParamReseter::Create(range.Root(), "", resolve, &manager, &host, context); }),
              "bytes datainitval must be between 0 and 255 (received token `300` at index 1)");
    // An unrecognized data type does not fail the creation. The reset then writes zeros over the
    // parameter's full two bytes and ignores the given value.
    Xml unknownType(R"(<param_reseter src="Src"><child name="A"/><child name="B"/><child name="C"/>
        <all><param name="Bytes" datainitype="words" datainitval="7"/></all></param_reseter>)");
    auto zero = ParamReseter::Create(unknownType.Root(), "", resolve, &manager, &host, context);
    // Non-zero bytes go in first, so the zeros found afterwards must come from the reset.
    manager.SetParamValue(11, bytes, ParamValue("\x05\x05", 2));
    manager.Edit(source, 0.5f);
    EXPECT_EQ(manager.Data(bytes), (std::vector<uint8_t> {0, 0}));
}

TEST_F(ReseterTest, OnLoadOnlyDuringAPresetLoad)
{
    // The default of 0.3 differs from the current 0.9, which tells a reset apart from no reset.
    manager.Describe(t1, "T1").mDefaultValue = ParamValue(0.3f);
    Xml xml(R"(<param_reseter_onload param="T1"/>)");
    auto action = ParamReseterOnLoad::Create(xml.Root(), "", resolve, &manager, &host, context);
    // The notification alone is not enough: the reset needs a load in progress and a host that is
    // not restoring. The three notifications try these conditions in turn, and the last one meets
    // both.
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(t1), 0.9f);
    host.mPresets.mLoading = true;
    host.mRestoring = true;
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(t1), 0.9f);
    host.mRestoring = false;
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(t1), 0.3f);
    // Destroying the action must take it off the listener list; otherwise the preset manager would
    // go on calling a dead object.
    action.reset();
    EXPECT_TRUE(host.mPresets.mListeners.empty());
}
TEST_F(ReseterTest, OnLoadMadeBeforeThePresetManagerJoinsItOnceItComes)
{
    manager.Describe(t1, "T1").mDefaultValue = ParamValue(0.3f);
    host.mHasPresetManager = false;
    Xml xml(R"(<param_reseter_onload param="T1"/>)");
    auto action = ParamReseterOnLoad::Create(xml.Root(), "", resolve, &manager, &host, context);
    // The host still has no preset manager to offer, so this call must leave the action
    // unregistered but able to join later.
    action->OnPresetManagerAttached();
    host.mPresets.mLoading = true;
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(t1), 0.9f) << "heard a manager the host did not answer";

    host.mHasPresetManager = true;
    action->OnPresetManagerAttached();
    // A repeated attach must not register the action twice. Destroying it has to leave the
    // listener list empty, which a leftover second entry would prevent.
    action->OnPresetManagerAttached();
    host.mPresets.NotifyLoaded();
    EXPECT_FLOAT_EQ(manager.Get(t1), 0.3f);
    action.reset();
    EXPECT_TRUE(host.mPresets.mListeners.empty());
}
} // namespace

// Many Linux hosts set a locale with a decimal comma; a float datainitval must still read 0.5, not 0.
TEST_F(ReseterTest, AFloatDataValueReadsTheSameInAHostLocaleWithADecimalComma)
{
    // The comma locale lasts as long as this object, so it has to be alive when Create parses the
    // number.
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    // Eight bytes hold two floats, and the single value 0.5 is expected to fill both.
    const ParamId floats = manager.AddData("Floats", Internal(9), 8);
    Xml xml(R"(<param_reseter src="Src"><child name="A"/><child name="B"/><child name="C"/>
        <all><param name="Floats" datainitype="float" datainitval="0.5"/></all></param_reseter>)");
    auto action = ParamReseter::Create(xml.Root(), "", resolve, &manager, &host, context);
    // The filler bytes are neither zero nor 0.5, so a half the reset did not touch would be
    // noticed.
    manager.SetParamValue(11, floats, ParamValue(std::string(8, '\x01').c_str(), 8));
    manager.Edit(source, 0.5f);
    const std::vector<uint8_t> data = manager.Data(floats);
    ASSERT_EQ(data.size(), 8u);
    float first = 0.0f;
    float second = 0.0f;
    // The floats are copied out of the byte vector, since reading them through a cast pointer
    // would break the aliasing rules.
    std::memcpy(&first, data.data(), 4);
    std::memcpy(&second, data.data() + 4, 4);
    EXPECT_EQ(first, 0.5f);
    EXPECT_EQ(second, 0.5f);
}
