// The assignment model: learning, exclusivity, lookup priority, listeners and the factory-to-user renaming.
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace JuceVelmoraLib;

namespace
{
// Keeps the notifications a test may need to check. Assignment changes are stored whole and in
// order of arrival, so both their number and their content can be compared; the other kinds are
// counted, and selection changes are dropped. Tests clear mChanges right before the step under
// test, so that preparation does not count.
struct RecordingListener : MidiConfigManager::IListener
{
    struct Change
    {
        int32_t mParamId, mCc, mChannel;
        float mMin, mMax;
        bool mSide;
    };
    void OnMidiConfigChanged() override { ++mReloads; }
    void OnSelectedParamChanged(int32_t, bool) override {}
    void OnMIDICCAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, float min, float max,
                                   bool side) override
    {
        mChanges.push_back({paramId, cc, channel, min, max, side});
    }
    void OnMinMaxChanged(int32_t, int32_t, float, float, bool) override { ++mRanges; }
    void OnRelativeChanged(int32_t, bool) override { ++mRelatives; }
    void OnFallbackConfigChanged() override { ++mFallbacks; }

    std::vector<Change> mChanges;
    int mReloads = 0, mRanges = 0, mRelatives = 0, mFallbacks = 0;
};

// Returns an empty configuration. Callers give AddMidiConfig an identity with this same name and
// factory flag, so the list entry and the configuration's own name agree.
MidiAssignmentConfig MakeConfig(const std::string& name, bool factory)
{
    MidiAssignmentConfig config;
    config.SetName(name, factory);
    return config;
}

class MidiRulesTest : public ::testing::Test
{
protected:
    // The folders are not expected to exist, so a test starts only from what it adds in memory.
    // The order matters: "A" has to be listed before it is selected, and SetReady(true) makes
    // lookups ask the plugin side first.
    MidiRulesTest() : mManager("/nonexistent", "/nonexistent/tmp")
    {
        mManager.AddListener(&mListener);
        mManager.AddMidiConfig({"A", false}, MakeConfig("A", false), false);
        mManager.SetCurrentMidiConfigName({"A", false});
        mManager.SetReady(true);
    }
    // Hands out the manager's working copy by reference. Tests write through it to prepare slots
    // without going through the learning rules of SetMIDICCAssigned.
    MidiAssignmentConfig& Current() { return mManager.GetCurrentMidiConfig(false); }

    MidiConfigManager mManager;
    RecordingListener mListener;
};
} // namespace

TEST_F(MidiRulesTest, LearningMovesAnExclusiveParameterAndTellsTheListenersOnce)
{
    ASSERT_TRUE(mManager.SetMIDICCAssigned(10, 1, 0, 0, false));
    // Drops the notification of the first learn, so the count further down concerns only the move.
    mListener.mChanges.clear();
    ASSERT_TRUE(mManager.SetMIDICCAssigned(10, 7, 0, 0, false));

    EXPECT_FALSE(Current().IsAssigned(1, 0));
    EXPECT_EQ(Current().GetAssignedParamId(7, 0), 10);
    EXPECT_EQ(mManager.GetControllersForParam(10, false, false), (std::vector<std::pair<int, int>> {{7, 0}}));
    // A move is told as one change, the one for the new slot CC 7. The freed slot CC 1 sends none
    // of its own.
    ASSERT_EQ(mListener.mChanges.size(), 1u);
    EXPECT_EQ(mListener.mChanges[0].mCc, 7);
    // Learning gives no bounds, so the full range 0 to 1 is reported.
    EXPECT_EQ(mListener.mChanges[0].mMin, 0.0f);
    EXPECT_EQ(mListener.mChanges[0].mMax, 1.0f);
    EXPECT_TRUE(mManager.GetAssignment(7, 0, true).mFound);
}

TEST_F(MidiRulesTest, ExclusivityTable)
{
    // Each case prepares CC 1 (and, for some, CC 2) for parameter 10, then learns CC 7 for it.
    struct Case
    {
        const char* mName;
        bool mOldEditable;
        bool mOldNonExclusive;
        // When set, CC 7 already holds parameter 99 and is non-exclusive before the learn.
        bool mNewNonExclusive;
        // Whether CC 1 still answers parameter 10 afterwards. It also decides the expected number
        // of controllers for 10: two or one.
        bool mOldKeepsParam;
        // Kept apart from mOldKeepsParam because a slot can outlive its parameter: an editable one
        // stays in the configuration with -1.
        bool mOldSlotExists;
    };
    // In the second row CC 1 is editable and exclusive. Learning CC 7 takes parameter 10 from it,
    // yet IsAssigned(1, 0) stays true because the slot remains with -1. In the last row CC 1 is
    // exclusive, but the shared target CC 7 spares it.
    const Case cases[] = {
        {"both exclusive: the old slot goes", false, false, false, false, false},
        {"editable old slot stays with -1", true, false, false, false, true},
        {"non-exclusive old slot keeps the parameter", false, true, false, true, true},
        {"learning onto a shared slot keeps the others", false, false, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        // Each case gets its own manager instead of the fixture's, so slots left by one row cannot
        // change the result of the next.
        MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
        manager.AddMidiConfig({"A", false}, MakeConfig("A", false), false);
        manager.SetCurrentMidiConfigName({"A", false});
        MidiAssignmentConfig& config = manager.GetCurrentMidiConfig(false);
        config.Assign(1, 0, 10, false, false);
        config.SetEditable(1, 0, c.mOldEditable);
        config.SetNonExclusive(1, 0, c.mOldNonExclusive);
        if (c.mNewNonExclusive)
        {
            config.Assign(7, 0, 99, false, false);
            config.SetNonExclusive(7, 0, true);
        }
        ASSERT_TRUE(manager.SetMIDICCAssigned(10, 7, 0, 0, false));
        // The learned parameter wins on its own slot in each row, also in the last one, where CC 7
        // goes from 99 to 10.
        EXPECT_EQ(config.GetAssignedParamId(7, 0), 10);
        EXPECT_EQ(config.IsAssigned(1, 0), c.mOldSlotExists);
        // Comparing with 10 treats a missing slot and a slot holding -1 alike: neither keeps the
        // parameter.
        EXPECT_EQ(config.GetAssignedParamId(1, 0) == 10, c.mOldKeepsParam);
        const auto pairs = manager.GetControllersForParam(10, false, false);
        EXPECT_EQ(pairs.size(), c.mOldKeepsParam ? 2u : 1u);
    }
}

TEST_F(MidiRulesTest, ClearingAParameterClearsOnlyItsExclusiveSlots)
{
    MidiAssignmentConfig& config = Current();
    // CC 3 is made non-exclusive before CC 5 on channel 2 is learned. Otherwise the learn would
    // take parameter 10 away from CC 3 and the count of two below would not hold.
    config.Assign(3, 0, 10, false, false);
    config.SetNonExclusive(3, 0, true);
    ASSERT_TRUE(mManager.SetMIDICCAssigned(10, 5, 2, 0, false));
    ASSERT_EQ(mManager.GetControllersForParam(10, false, false).size(), 2u);
    mListener.mChanges.clear();

    // A controller of -1 asks to clear the parameter instead of learning it.
    EXPECT_TRUE(mManager.SetMIDICCAssigned(10, -1, -1, 0, false));
    EXPECT_FALSE(config.IsAssigned(5, 2));
    EXPECT_EQ(config.GetAssignedParamId(3, 0), 10);
    ASSERT_EQ(mListener.mChanges.size(), 1u);
    // The change for a cleared slot carries -1 as parameter and the controller that lost it. CC 3
    // keeps parameter 10 and sends nothing.
    EXPECT_EQ(mListener.mChanges[0].mParamId, -1);
    EXPECT_EQ(mListener.mChanges[0].mCc, 5);
    // Nothing left to clear for a parameter without slots.
    EXPECT_FALSE(mManager.SetMIDICCAssigned(77, -1, -1, 0, false));
}

TEST_F(MidiRulesTest, ControllerNumbersAndChannelsOutOfRangeAreRefusedUnchanged)
{
    testkit::LogCapture log("internal debug\nmidi debug\n");
    // The accepted limits are tested from both sides: CC 129 is the last valid number and 130 the
    // first refused one, and channels end at 15. CC -1 is absent because it is the request to
    // clear, so -2 is the first refused value below.
    const struct
    {
        int32_t mCc, mChannel;
        bool mAnswer;
    } cases[] = {{129, 0, true}, {130, 0, false}, {-2, 0, false}, {7, 16, false}, {7, -1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mCc) + "/" + std::to_string(c.mChannel));
        // Taken anew for each row, since the accepted CC 129 adds a slot that the later, refused
        // calls have to leave in place.
        const size_t before = Current().mCCAssignments.size();
        EXPECT_EQ(mManager.SetMIDICCAssigned(10, c.mCc, c.mChannel, 0, false), c.mAnswer);
        if (!c.mAnswer)
        {
            EXPECT_EQ(Current().mCCAssignments.size(), before);
        }
    }
    EXPECT_TRUE(log.Contains("assert fail  => "));
}

TEST_F(MidiRulesTest, IgnoredSlotsSurviveUnassignAndHideTheControllerFromBothSides)
{
    // The fourth argument makes the slot an ignored one. Unassign then leaves it alone, and
    // parameter 10 is still there.
    Current().Assign(9, 0, 10, true, false);
    Current().Unassign(9, 0);
    EXPECT_EQ(Current().GetAssignedParamId(9, 0), 10);

    MidiAssignmentConfig fallback = MakeConfig("Pellix", true);
    fallback.Assign(20, 0, 50, true, false);
    mManager.AddMidiConfig({"Pellix", true}, fallback, true);
    mManager.SetCurrentFallbackMidiConfigName("Pellix");
    Current().Assign(20, 0, 11, false, false);
    // Before the start-up load the controller side answers first even for slots the plugin side assigns.
    mManager.SetReady(false);
    // The ignored slot of the controller side ends the search with "not found". The lookup does
    // not go on to the plugin side, although that holds parameter 11 for the same controller.
    EXPECT_FALSE(mManager.GetAssignment(20, 0, true).mFound);
    mManager.SetReady(true);
    // Once ready, the plugin side is asked first and its ordinary slot answers before the ignored
    // one is reached.
    EXPECT_EQ(mManager.GetAssignment(20, 0, true).mParamId, 11);
}

TEST(MidiLookupTest, LookupPriorityTable)
{
    struct Case
    {
        const char* mName;
        const char* mFallbackName; // empty: no controller-side configuration
        bool mReadOnly;
        // Passed to SetReady; it decides which side is asked first.
        bool mLoaded;
        bool mPluginAssigns;
        bool mFallbackAssigns;
        bool mFound;
        // The plugin side assigns parameter 1 and the controller side 2, so the number tells which
        // side answered. It is compared only when mFound is expected.
        int32_t mParamId;
    };
    // Rows one and two differ only in mLoaded, and the answer changes from 1 to 2. Rows two and
    // four differ only in the configuration's name, and the answer changes from 2 to 1: the knobs
    // and faders layout gives way to the plugin side unless it is read-only. A read-only
    // controller side without the slot ends the search, while a writable one lets the plugin side
    // answer.
    const Case cases[] = {
        {"plugin side first once loaded", "Pellix", false, true, true, true, true, 1},
        {"controller side first before loading", "Pellix", false, false, true, true, true, 2},
        {"free plugin slot answered by the controller side", "Pellix", false, true, false, true, true, 2},
        {"9 knobs + faders, not read-only: plugin side", "Generic 9 Knobs + 9 Faders", false, false, true, true, true,
         1},
        {"9 knobs + faders, read-only: controller side", "Generic 9 Knobs + 9 Faders", true, false, true, true, true,
         2},
        {"Default read-only: controller side", "Default", true, false, true, true, true, 2},
        {"read-only controller side without the slot hides the plugin side", "Pellix", true, false, true, false, false,
         0},
        {"writable controller side without the slot: plugin side", "Pellix", false, false, true, false, true, 1},
        {"no controller side: plugin side", "", false, false, true, false, true, 1},
        {"nothing anywhere", "Pellix", false, true, false, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
        MidiAssignmentConfig plugin = MakeConfig("A", false);
        if (c.mPluginAssigns)
            plugin.Assign(30, 1, 1, false, false);
        manager.AddMidiConfig({"A", false}, plugin, false);
        manager.SetCurrentMidiConfigName({"A", false});
        // With an empty name no controller side is added or selected at all, which is not the same
        // as selecting one without the slot.
        if (*c.mFallbackName != '\0')
        {
            MidiAssignmentConfig fallback = MakeConfig(c.mFallbackName, true);
            fallback.mReadOnly = c.mReadOnly;
            if (c.mFallbackAssigns)
                fallback.Assign(30, 1, 2, false, false);
            manager.AddMidiConfig({c.mFallbackName, true}, fallback, true);
            manager.SetCurrentFallbackMidiConfigName(c.mFallbackName);
        }
        // Set last, when both sides are selected, so the lookup sees the complete state that the
        // row describes.
        manager.SetReady(c.mLoaded);
        const MidiAssignment answer = manager.GetAssignment(30, 1, true);
        EXPECT_EQ(answer.mFound, c.mFound);
        if (c.mFound)
        {
            EXPECT_EQ(answer.mParamId, c.mParamId);
        }
    }
}

TEST(MidiLookupTest, AbsentSlotsAnswerTheNotFoundValuesAndTheGlobalCodeFillsPluginSlots)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    const MidiAssignment none = manager.GetAssignment(5, 5, true);
    // Compares the whole structure, so the bounds 0 and 1 and the cleared flags of a not-found
    // answer are fixed too, not just mFound.
    EXPECT_EQ(none, (MidiAssignment {0, false, 0.0f, 1.0f, 0, false, false, false}));

    MidiAssignmentConfig plugin = MakeConfig("A", false);
    plugin.Assign(1, 0, 4, false, false);
    plugin.Assign(2, 0, 5, false, false);
    // Only CC 2 gets a mode of its own. CC 1 has none and so shows the global mode, while CC 2
    // keeps Knob.
    plugin.SetTakeOverMode(2, 0, MidiTakeOverMode::Knob);
    manager.AddMidiConfig({"A", false}, plugin, false);
    manager.SetCurrentMidiConfigName({"A", false});
    manager.SetGlobalTakeOverMode(MidiTakeOverMode::Scale);
    EXPECT_EQ(manager.GetAssignment(1, 0, true).mTakeOverMode, MidiTakeOverMode::Scale);
    EXPECT_EQ(manager.GetAssignment(2, 0, true).mTakeOverMode, MidiTakeOverMode::Knob);
}

TEST(MidiFactoryRenameTest, EditingAFactoryConfigurationMakesAUserCopyWithAFreeName)
{
    struct Case
    {
        int mUserCopies; // user configurations "Generic", "Generic_1", ... present
        const char* mExpected;
    };
    // With 3, the names "Generic" and "Generic_1" to "Generic_3" are taken, so the copy becomes
    // "Generic_4". With 99, each suffix up to 99 is taken; the search ends there and the name
    // stays "Generic_99".
    const Case cases[] = {{-1, "Generic"}, {0, "Generic_1"}, {3, "Generic_4"}, {99, "Generic_99"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mExpected);
        MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
        manager.AddMidiConfig({"Generic", true}, MakeConfig("Generic", true), false);
        // The bound is inclusive: -1 adds nothing, 0 adds only "Generic", and 3 adds four
        // configurations.
        for (int n = 0; n <= c.mUserCopies; ++n)
        {
            const std::string name = n == 0 ? "Generic" : "Generic_" + std::to_string(n);
            manager.AddMidiConfig({name, false}, MakeConfig(name, false), false);
        }
        manager.SetCurrentMidiConfigName({"Generic", true});
        // The edit itself triggers the copy; selecting the factory configuration does not ask for
        // one.
        manager.SetMIDICCAssigned(3, 10, 0, 0, false);
        EXPECT_EQ(manager.GetCurrentMidiConfigName(), c.mExpected);
        // The selected name and the name inside the working copy have to change together, or a
        // later store would look for the wrong entry.
        EXPECT_EQ(manager.GetCurrentMidiConfig(false).GetName(), c.mExpected);
        EXPECT_FALSE(manager.GetCurrentMidiConfig(false).mFactory);
        EXPECT_TRUE(manager.GetCurrentMidiConfig(false).mModified);
    }
}

TEST(MidiConfigNameTest, LongNamesAreCutAtAWholeCharacterWithin127Bytes)
{
    MidiAssignmentConfig config;
    config.SetName(std::string(130, 'x'), false);
    EXPECT_EQ(config.GetName(), std::string(127, 'x'));
    // 126 ASCII bytes then a two-byte character that would end at byte 128.
    config.SetName(std::string(126, 'a') + "\xC3\xA9" + "z", false);
    // A plain cut at 127 bytes would keep 0xC3 without its second byte. The cut goes back to the
    // start of that character, so 126 bytes remain and the "z" behind it is lost as well.
    EXPECT_EQ(config.GetName(), std::string(126, 'a'));
}

TEST(MidiControllerSideTest, OnlyEditableSlotsOfAControllerConfigurationChangeAndStoringReplacesIt)
{
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    MidiAssignmentConfig listed = MakeConfig("Pellix", true);
    // CC 20 is an editable slot without a parameter, CC 21 a fixed one. The update below tries to
    // change both.
    listed.Assign(20, 0, -1, false, false);
    listed.SetEditable(20, 0, true);
    listed.Assign(21, 0, 8, false, false);
    manager.AddMidiConfig({"Pellix", true}, listed, true);

    // The user's edits: both slots assigned elsewhere.
    MidiAssignmentConfig edits = MakeConfig("Pellix", true);
    edits.Assign(20, 0, 40, false, false);
    edits.SetMinMax(20, 0, 0.25f, 0.75f);
    edits.Assign(21, 0, 41, false, false);
    manager.UpdateMidiConfig({"Pellix", true}, edits, true);
    const MidiAssignmentConfig& merged = manager.GetConfigs(true).front();
    EXPECT_EQ(merged.GetAssignedParamId(20, 0), 40);
    // Bounds are held in steps of 1/127: 0.25 * 127 = 31.75 is rounded to 32.
    EXPECT_NEAR(merged.GetMin(20, 0), 32.0f / 127.0f, 1e-6f);
    // The edit asked for 41, but the listed slot is not editable and keeps 8.
    EXPECT_EQ(merged.GetAssignedParamId(21, 0), 8);
    // The search from parameter to controller has to follow the merge too, not only the slot
    // itself.
    EXPECT_EQ(merged.GetControllersForParam(40, false).size(), 1u);

    manager.SetCurrentFallbackMidiConfigName("Pellix");
    EXPECT_TRUE(manager.SetMIDICCEditable(true, 21, 0, true));
    manager.OnCurrentConfigModified(1);
    manager.StoreCurrentMidiConfig(true);
    // Still one entry: storing replaces the listed configuration of the same identity instead of
    // adding a second.
    ASSERT_EQ(manager.GetConfigs(true).size(), 1u);
    EXPECT_TRUE(manager.GetConfigs(true).front().IsEditable(21, 0));
}

TEST(MidiSelectionTest, UnknownIdentitiesAndControllerModels)
{
    testkit::LogCapture log("midi debug\n");
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    MidiAssignmentConfig first = MakeConfig("Generic", true);
    first.Assign(1, 0, 4, false, false);
    manager.AddMidiConfig({"Generic", true}, first, false);
    manager.AddMidiConfig({"Marlix", true}, MakeConfig("Marlix", true), false);
    manager.SetCurrentMidiConfigName({"Nowhere", false});
    // An unknown identity is kept as the current name, while the content comes from the first
    // listed configuration, here parameter 4 on CC 1.
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Nowhere");
    EXPECT_EQ(manager.GetCurrentMidiConfig(false).GetAssignedParamId(1, 0), 4);

    // The controller's name need not equal a configuration's name: "Marlix mk3" leads to "Marlix".
    manager.SelectConfigForController("Marlix mk3");
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Marlix");
    manager.SelectConfigForController("Unheard Of");
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Generic");
    EXPECT_TRUE(log.Contains("Unknown midi controller name required Unheard Of"));

    manager.AddMidiConfig({"Mine", false}, MakeConfig("Mine", false), false);
    // A user's choice is stored per controller model and beats the configuration that has the
    // model's own name.
    manager.SetControllerConfigChoice(static_cast<size_t>(GetMidiControllerModelIndex("Pellix")), "Mine");
    manager.SelectConfigForController("Pellix");
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Mine");
    manager.DeleteMidiConfig({"Mine", false});
    EXPECT_EQ(manager.GetCurrentMidiConfigName(), "Empty");
    // Deleting "Mine" also empties the choices that named it. Index 7 is the entry of "Pellix" set
    // above.
    EXPECT_TRUE(manager.GetControllerConfigChoices()[7].empty());

    // Unlike the plugin side, the controller side does not keep an unknown name: its current name
    // becomes empty.
    manager.SetCurrentFallbackMidiConfigName("Unknown");
    EXPECT_TRUE(manager.GetCurrentFallbackMidiConfigName().empty());
}

TEST(MidiStoreTest, StoringAnUnlistedWorkingCopyAppendsItWithAWarning)
{
    testkit::LogCapture log("midi debug\n");
    MidiConfigManager manager("/nonexistent", "/nonexistent/tmp");
    manager.AddMidiConfig({"A", false}, MakeConfig("A", false), false);
    manager.SetCurrentMidiConfigName({"A", false});
    manager.SetMIDICCAssigned(2, 3, 0, 0, false);
    manager.StoreCurrentMidiConfig(false);
    // "A" is still listed, so the store replaces it: the count stays at one and no warning is
    // logged.
    EXPECT_EQ(manager.GetNbMidiConfigs(), 1u);
    EXPECT_EQ(manager.GetConfigs(false).front().GetAssignedParamId(3, 0), 2);
    EXPECT_FALSE(log.Contains("Cannot find current midi config"));

    // Deleting the current configuration leaves its working copy under the name "Empty".
    manager.DeleteMidiConfig({"A", false});
    // The working copy can still be edited after its list entry is gone. The store then finds no
    // "Empty" in the list and appends it.
    manager.SetMIDICCAssigned(2, 4, 0, 0, false);
    manager.StoreCurrentMidiConfig(false);
    ASSERT_EQ(manager.GetNbMidiConfigs(), 1u);
    EXPECT_EQ(manager.GetConfigs(false).front().GetAssignedParamId(4, 0), 2);
    EXPECT_TRUE(log.Contains("Cannot find current midi config in list. A new one will be created."));
}
