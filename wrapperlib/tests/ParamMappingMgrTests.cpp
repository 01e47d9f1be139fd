// The mapping manager over a small instrument: tables, propagation, assignment with undo, cycles, stored
// mapping data and the slot tab.
#include "MappingFixture.h"

#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace mappingtest;

namespace
{
// Matches the text anywhere in the message, and a line counts once however often it holds the
// text. Tests with several steps open a fresh LogCapture or count on the running total, so the
// place of a Count call matters.
size_t Count(const std::vector<testkit::LoggedLine>& lines, const std::string& text)
{
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const testkit::LoggedLine& line) {
        return line.message.find(text) != std::string::npos;
    }));
}
} // namespace

TEST(MappingIds, FloatsCarryInternalIdsAndNamesStripTheirNumbers)
{
    // An internal id is carried as a float of 2^31 or more and compared as that float.
    const ParamId internal = 0x80000000u + 2000123u;
    // 2147483648 is 2^31, the value of the internal bit. An id that carries the bit must not fall
    // below it when it is turned into a float.
    EXPECT_GE(IdToFloat(internal), 2147483648.0f);
    EXPECT_TRUE(IsInternalParam(FloatToId(IdToFloat(internal))));
    // Floats between 2^31 and 2^32 are 256 apart, so the id 2149483771 comes back as 2149483776.
    // The exact id is lost; what holds is that a second trip through float changes nothing, which
    // is why such ids must be compared as floats.
    EXPECT_EQ(IdToFloat(FloatToId(IdToFloat(internal))), IdToFloat(internal));
    // 4294967296 is 2^32, one more than a 32-bit id can hold. It turns into kNoParamId, the same
    // result as for -1, the float that stands for no parameter.
    EXPECT_EQ(FloatToId(4294967296.0f), kNoParamId);
    EXPECT_EQ(IdToFloat(kNoParamId), -1.0f);
    EXPECT_EQ(FloatToId(-1.0f), kNoParamId);
    // Ids below 2^24 fit a float exactly, so an ordinary id such as 2000005 survives the trip
    // unchanged.
    EXPECT_EQ(FloatToId(IdToFloat(2000005)), 2000005u);

    // Only digits at the end are cut, so the 1 inside "Macro1_Mapped10" stays. A name made of
    // digits alone is kept whole instead of leaving an empty stem.
    const std::pair<const char*, const char*> stems[] = {
        {"Cutoff12", "Cutoff"}, {"Macro1_Mapped10", "Macro1_Mapped"}, {"123", "123"}, {"Plain", "Plain"}};
    for (const auto& [name, stem] : stems)
        EXPECT_EQ(StripTrailingDigits(name), stem) << name;
    // Macro family names are held to 15 characters: macro 1000 names no family of "Macro1000_Mapped1"...
    EXPECT_EQ(MacroFamilyName(2), "Macro3_Mapped");
    // The argument counts from 0 and the name from 1. "Macro999_Mapped" has exactly 15 characters
    // and fits, while "Macro1000_Mapped" would have 16 and loses its last letter.
    EXPECT_EQ(MacroFamilyName(998), "Macro999_Mapped");
    EXPECT_EQ(MacroFamilyName(999), "Macro1000_Mappe");

    // The second argument is the offset added to the stored index: 5 + 2000000 = 2000005. The
    // largest int and a sum of 3000000 both give an empty result, not a wrapped or foreign id.
    EXPECT_EQ(AbsoluteMappedId(5, 2000000), std::optional<ParamId>(2000005));
    EXPECT_FALSE(AbsoluteMappedId(0x7FFFFFFF, 2000000));
    EXPECT_FALSE(AbsoluteMappedId(1000000, 2000000));
}

TEST_F(MappingFixture, SlotTablesHoldMacrosFamiliesCompanionsAndEnvelopes)
{
    const SlotMapping& tables = mManager->CurrentTables(0);
    ASSERT_EQ(tables.mMacros.size(), kMacros);
    // The rig's macros have no name parameters. The list still has one entry per macro, so that it
    // can be read with the macro's index.
    EXPECT_EQ(tables.mMacroNames, std::vector<ParamId>(kMacros, kNoParamId));
    for (uint32_t m = 0; m < kMacros; ++m)
    {
        const MappingFamily* family = mManager->FindMacroFamily(tables, m);
        ASSERT_NE(family, nullptr);
        ASSERT_EQ(family->mMappingParams.size(), kDestinations);
        // The source is kept per destination position, so one macro appears kDestinations times in
        // its own family.
        EXPECT_EQ(family->mSources, std::vector<ParamId>(kDestinations, Macro(m)));
        ASSERT_EQ(family->mEnvelopes.size(), kDestinations);
        for (uint32_t j = 0; j < kDestinations; ++j)
        {
            EXPECT_EQ(family->mAmounts[j], Id(Companion(m, j, "Amount")));
            EXPECT_EQ(family->mMinimums[j], Id(Companion(m, j, "Min")));
            // Each destination has an envelope of its own. The ids in it are those of the
            // companion parameters, found by name, and its last point is at index kPoints - 1.
            const MappingEnvelope& envelope = family->mEnvelopes[j];
            EXPECT_EQ(envelope.mPointCount, Id(Companion(m, j, "Points")));
            EXPECT_EQ(envelope.mXCount, kPoints);
            EXPECT_EQ(envelope.mY[kPoints - 1], Id(Companion(m, j, "Y3")));
        }
    }
    // One family per macro and one more in front of them, which is why the second macro is found
    // at position 2 while its mIndex is 1.
    ASSERT_EQ(mManager->Families().size(), kMacros + 1);
    EXPECT_EQ(mManager->Families()[2].mName, "Macro2_Mapped");
    EXPECT_EQ(mManager->Families()[2].mDestSlot, kAnySlot);
    EXPECT_EQ(mManager->Families()[2].mIndex, 1);
}

TEST_F(MappingFixture, AMacroDrivesItsTargetThroughItsAmountWithinZeroToOne)
{
    mParams.SetFloat(Id("Cutoff"), 0.3f);
    // The arguments are the source, the target and the position among the source's destinations.
    mManager->AssignMacroDestination(Macro(0), Id("Cutoff"), 0);
    EXPECT_EQ(Target(0, 0), Id("Cutoff"));
    // Assignment keeps the target where it was: the macro moves to the curve's matching position.
    EXPECT_FLOAT_EQ(Float("Cutoff"), 0.3f);
    EXPECT_FLOAT_EQ(mParams.Float(Macro(0)), 0.3f);

    // Sets up a known start: the macro adds nothing at 0 and the target's base is 0.3, so the
    // cases below differ by the amount alone.
    mManager->SetMacroValue(Macro(0), 0.0f);
    mManager->ApplyBaseValue(2, Id("Cutoff"), 0.3f);
    // An amount of 0.5 is neutral and the macro at 1 adds 2 * amount - 1 to the base of 0.3.
    // Amount 1 gives 1.3, held to 1; amount 0.5 gives 0.3; amount 0 gives -0.7, held to 0.
    const std::pair<float, float> cases[] = {{1.0f, 1.0f}, {0.5f, 0.3f}, {0.0f, 0.0f}};
    for (const auto& [amount, expected] : cases)
    {
        mParams.SetFloat(Id(Companion(0, 0, "Amount")), amount);
        mManager->SetMacroValue(Macro(0), 1.0f);
        EXPECT_FLOAT_EQ(Float("Cutoff"), expected) << "amount " << amount;
    }

    // The user moves the target to 0.8 while the macro contributes 0.2: the base becomes 0.6.
    mParams.SetFloat(Id(Companion(0, 0, "Amount")), 0.6f);
    // Amount 0.6 makes the contribution 2 * 0.6 - 1 = 0.2 at full macro.
    mManager->SetMacroValue(Macro(0), 1.0f);
    mParams.SetParamValue(11, Id("Cutoff"), ParamValue(0.8f));
    float base = 0.0f;
    // FindBaseValue returns whether a base is recorded, so the result is asserted before the
    // number is used.
    ASSERT_TRUE(mManager->FindBaseValue(Id("Cutoff"), base));
    EXPECT_NEAR(base, 0.6f, 1e-6f);
}

TEST_F(MappingFixture, EditingTheMinimumSetsAmountAndBase)
{
    mManager->AssignMacroDestination(Macro(0), Id("Reso"), 0);
    // Both ends of the range are in place before the edit is reported, because the new amount is
    // worked out from the two together.
    mParams.SetFloat(Id(Companion(0, 0, "Max")), 0.6f);
    mParams.SetFloat(Id(Companion(0, 0, "Min")), 0.2f);
    // Amount becomes (max + 1 - min) / 2 = (0.6 + 1 - 0.2) / 2 = 0.7 and the base becomes the
    // minimum, 0.2. With the macro at 1 this adds 2 * 0.7 - 1 = 0.4 and so ends at the maximum,
    // 0.6.
    mManager->OnCompanionEdited(11, Id(Companion(0, 0, "Min")));
    EXPECT_NEAR(Float(Companion(0, 0, "Amount")), 0.7f, 1e-6f);
    float base = 0.0f;
    ASSERT_TRUE(mManager->FindBaseValue(Id("Reso"), base));
    EXPECT_NEAR(base, 0.2f, 1e-6f);
}

TEST_F(MappingFixture, AssignmentAndRemovalAreSingleUndoSteps)
{
    FakeUndo& undo = mHost.mUndo;
    mParams.SetFloat(Id("Drive"), 0.25f);
    mManager->AssignMacroDestination(Macro(1), Id("Drive"), 2);
    // An assignment also touches the macro and its companions, yet it has to leave a single entry,
    // so that one undo takes all of it back.
    ASSERT_EQ(undo.GetSize(), 1u);
    // The old target stands before the arrow and the new one after it. The position was free, so
    // nothing stands between the colon and the arrow.
    EXPECT_EQ(undo.GetDescription(0), MacroName(1) + " :  --> Drive");
    // Recording must be on again once the assignment is over, or later edits would leave no undo
    // steps.
    EXPECT_TRUE(undo.IsEnabled());

    // Assigning kNoParamId is how a destination is removed.
    mManager->AssignMacroDestination(Macro(1), kNoParamId, 2);
    ASSERT_EQ(undo.GetSize(), 2u);
    EXPECT_EQ(undo.GetDescription(1), MacroName(1) + " : Drive --> ");
    EXPECT_EQ(Target(1, 2), kNoParamId);
    // The removed target got its own value back and the companions a straight full-range curve.
    EXPECT_FLOAT_EQ(Float("Drive"), 0.25f);
    EXPECT_FLOAT_EQ(Float(Companion(1, 2, "Amount")), 1.0f);
    EXPECT_FLOAT_EQ(Float(Companion(1, 2, "Y1")), 1.0f);

    // Walks back over both steps and forward again. The size is still 2 at the end, so undoing and
    // redoing an assignment records no steps of its own.
    undo.Undo();
    EXPECT_EQ(Target(1, 2), Id("Drive"));
    undo.Undo();
    EXPECT_EQ(Target(1, 2), kNoParamId);
    undo.Redo();
    EXPECT_EQ(Target(1, 2), Id("Drive"));
    undo.Redo();
    EXPECT_EQ(Target(1, 2), kNoParamId);
    EXPECT_EQ(undo.GetSize(), 2u);
}

TEST_F(MappingFixture, ATargetBelongsToOneMacroDestinationAtATime)
{
    mManager->AssignMacroDestination(Macro(0), Id("Cutoff"), 1);
    // Values other than the defaults, so that the reset of the abandoned destination can be seen.
    mParams.SetFloat(Id(Companion(0, 1, "Max")), 0.6f);
    mParams.SetFloat(Id(Companion(0, 1, "Amount")), 0.3f);
    mManager->AssignMacroDestination(Macro(1), Id("Cutoff"), 0);
    EXPECT_EQ(Target(0, 1), kNoParamId);
    // The other destination is unassigned in full: back to a straight full-range curve.
    EXPECT_FLOAT_EQ(Float(Companion(0, 1, "Max")), 1.0f);
    EXPECT_FLOAT_EQ(Float(Companion(0, 1, "Amount")), 1.0f);
    EXPECT_EQ(Target(1, 0), Id("Cutoff"));
    // The list of sources must lose macro 0 as well, not just the position in its table.
    EXPECT_EQ(mManager->GetSourcesMappedTo(Id("Cutoff")), std::vector<ParamId> {Macro(1)});
}

TEST_F(MappingFixture, CyclesAreRefusedWhenAssignedAndDroppedWhenLoaded)
{
    // The text names the log channels and the level captured for each; the counts below rely on
    // the lines of these two.
    testkit::LogCapture log("macro debug\nparameters debug\n");
    mManager->AssignMacroDestination(Macro(0), Macro(1), 0);
    ASSERT_EQ(Target(0, 0), Macro(1));
    // Macro 0 already drives macro 1, so the way back would close a loop. It is refused, logged
    // and leaves the position unmapped.
    mManager->AssignMacroDestination(Macro(1), Macro(0), 0);
    EXPECT_EQ(Target(1, 0), kNoParamId);
    EXPECT_EQ(Count(log.Lines(), "Cannot assign a destination that drives its own source."), 1u);
    // A macro mapped onto itself is the shortest loop and is refused in the same way. The count
    // above was taken before this attempt.
    mManager->AssignMacroDestination(Macro(0), Macro(0), 1);
    EXPECT_EQ(Target(0, 1), kNoParamId);

    // A preset whose two macros map onto each other: one mapping goes, with one line.
    mParams.SetRaw(Id(Mapping(1, 0)), MakeMappingValue(static_cast<int32_t>(Macro(0))));
    mManager->LoadCurrentSlot(2, false, false, false, 0);
    const bool first = Target(0, 0) == Macro(1);
    const bool second = Target(1, 0) == Macro(0);
    // Exactly one of the two mappings must be left. Which one is dropped is not fixed, so a change
    // of the order of the check does not break the test.
    EXPECT_NE(first, second);
    EXPECT_EQ(Count(log.Lines(), "Mapping cycle"), 1u);
    // With one mapping gone both moves have to come to an end; a loop left in place would pass the
    // value round and round.
    mManager->SetMacroValue(Macro(0), 0.7f);
    mManager->SetMacroValue(Macro(1), 0.2f);
}

TEST_F(MappingFixture, CorruptStoredMappingDataIsUnmappedWithOneLineEach)
{
    const uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const uint8_t three[3] = {1, 2, 3};
    const int32_t huge = 0x7FFFFFFF;
    // An internal id (bit 31) past the id range: the line prints the stored id whole.
    const auto internalHuge = static_cast<int32_t>(0x80000000u | 3000000u);
    struct Case
    {
        const char* mName;
        ParamValue mValue;
        const char* mLine;
    };
    // A stored mapping is a 4-byte integer, so sizes 0, 3 and 8 are rejected by their length. The
    // last two cases have the right length and fail by value: 2^31 + 3000000 is printed as
    // 2150483648, not as a negative number.
    const Case cases[] = {{"empty", ParamValue(eight, 0), "instead of 4"},
                          {"three", ParamValue(three, 3), "instead of 4"},
                          {"eight", ParamValue(eight, 8), "instead of 4"},
                          {"huge", ParamValue(&huge, 4), "Incorrect mapped id 2147483647 "},
                          {"internal huge", ParamValue(&internalHuge, 4), "Incorrect mapped id 2150483648 "}};
    for (const Case& c : cases)
    {
        // A capture per case keeps the lines of one case out of the count of the next, since three
        // cases look for the same text.
        testkit::LogCapture log("common debug\nparameters debug\n");
        mParams.SetRaw(Id(Mapping(0, 3)), c.mValue);
        mManager->LoadCurrentSlot(2, false, false, false, 2);
        EXPECT_EQ(Target(0, 3), kNoParamId) << c.mName;
        // The table and the stored value are both checked. The parameter itself is set to -1, the
        // value for unmapped, so the corrupt bytes do not stay behind in it.
        EXPECT_EQ(ReadMappingValue(mParams.GetParamInterface(Id(Mapping(0, 3))).GetValue()), -1) << c.mName;
        EXPECT_EQ(Count(log.Lines(), c.mLine), 1u) << c.mName;
    }
}

TEST_F(MappingFixture, StoredTargetsComeBackOnLoad)
{
    mManager->AssignMacroDestination(Macro(0), Id("Cutoff"), 0);
    mManager->AssignMacroDestination(Macro(1), Id("Reso"), 3);
    // The stored values are copied before Terminate and the new manager, because they are all that
    // is carried over.
    const ParamValue first = mParams.GetParamInterface(Id(Mapping(0, 0))).GetValue();
    const ParamValue second = mParams.GetParamInterface(Id(Mapping(1, 3))).GetValue();
    mManager->Terminate();
    // The manager is about to be destroyed, and a listener left registered would point to it
    // afterwards.
    EXPECT_TRUE(mParams.mListeners.empty());

    // A new manager over the restored values, as after a reload of the state.
    mManager = std::make_unique<ParamMappingMgr>(mParams, &mHost.mUndo);
    mHost.Attach(*mManager);
    mManager->SetMappingFilePath((mDir.Path() / "mapping.pref.xml").string());
    mParams.SetRaw(Id(Mapping(0, 0)), first);
    mParams.SetRaw(Id(Mapping(1, 3)), second);
    // Same order as in the rig fixtures below: file path, Init for the instrument, InitializeSlot
    // for the slot's tables, then SwapSlotMappings. SelectSlot comes last and brings the stored
    // targets back.
    ASSERT_TRUE(mManager->Init(kInstrument));
    ASSERT_TRUE(mManager->InitializeSlot(0, kInstrument, true));
    mManager->SwapSlotMappings(0);
    mManager->SelectSlot(0);
    EXPECT_EQ(Target(0, 0), Id("Cutoff"));
    EXPECT_EQ(Target(1, 3), Id("Reso"));
    // The same target must also be found in the family of the slot's tables, under the family's
    // name.
    EXPECT_EQ(mManager->CurrentTables(0).mFamilies.at("Macro2_Mapped").mTargets[3], Id("Reso"));
    // A restored target has to be listened to again, or edits of it would not reach the manager.
    EXPECT_TRUE(mManager->IsListened(Id("Reso")));
}

TEST_F(MappingFixture, TheSlotTabWithoutABrowserLogsOnceAndSelectsTheSlot)
{
    testkit::LogCapture log("parameters debug\n");
    // The three slots share the range in equal thirds: 0.5 * 3 = 1.5 gives slot 1, 0.6666667 * 3
    // reaches 2, and 1.0 * 3 = 3 is held to the last slot, 2.
    const std::pair<float, uint32_t> tabs[] = {{0.5f, 1}, {0.6666667f, 2}, {1.0f, 2}, {0.0f, 0}};
    for (const auto& [value, slot] : tabs)
    {
        mParams.SetParamValue(0, Id("MapControllerTab"), ParamValue(value));
        EXPECT_EQ(mManager->GetCurrentSlot(), slot) << value;
    }
    // Four edits but three lines: the slot runs 1, 2, 2, 0, so it changes three times, and the
    // edit to 1.0 stays where 0.6666667 had led.
    EXPECT_EQ(Count(log.Lines(), "The preset Browser Controller hasn't been created yet"), 3u);

    mHost.mBrowser = true;
    mParams.SetParamValue(0, Id("MapControllerTab"), ParamValue(0.5f));
    EXPECT_EQ(mHost.mShown, std::vector<int> {1});
    // Ignored sources.
    mParams.SetParamValue(4, Id("MapControllerTab"), ParamValue(1.0f));
    mParams.SetParamValue(8, Id("MapControllerTab"), ParamValue(1.0f));
    EXPECT_EQ(mManager->GetCurrentSlot(), 1u);
}

// The slot tab loads the chosen slot's mappings only through a preset manager; without one it still selects it.
TEST_F(MappingFixture, TheSlotTabLoadsTheChosenSlotsMappingsOnlyWithAPresetManager)
{
    mHost.mBrowser = true;
    testkit::LogCapture log("timing info\nparameters debug\n");
    mParams.SetParamValue(0, Id("MapControllerTab"), ParamValue(0.5f));
    // The timing line serves as the sign that the slot's mappings were loaded, which is why the
    // capture includes the timing channel.
    EXPECT_EQ(log.Starting("LoadCurrentSlot 1 Mappings").size(), 1u);

    // Takes the preset objects away from the manager. The selection below still has to move to
    // slot 2, only without the load.
    mManager->SetPresets(nullptr, nullptr);
    mParams.SetParamValue(0, Id("MapControllerTab"), ParamValue(1.0f));
    EXPECT_EQ(mManager->GetCurrentSlot(), 2u);
    EXPECT_TRUE(log.Starting("LoadCurrentSlot 2 Mappings").empty());
    // Connects the fakes again in place of the null pointers set above.
    mHost.Attach(*mManager);
}

TEST_F(MappingFixture, TheSlotTabTellsItsListenerOfAnotherControlledPartOnceTheBrowserShowsIt)
{
    struct Counter : IControlledPartListener
    {
        void OnControlledPartChanged() override { ++mCalls; }
        int mCalls = 0;
    } counter;
    mManager->SetControlledPartListener(&counter);
    testkit::LogCapture log("parameters debug\n");
    // The slot changes here too, but no browser is there to show it, so the listener is not
    // called.
    mParams.SetParamValue(0, Id("MapControllerTab"), ParamValue(0.5f));
    EXPECT_EQ(counter.mCalls, 0);

    mHost.mBrowser = true;
    mParams.SetParamValue(0, Id("MapControllerTab"), ParamValue(1.0f));
    // The second edit selects the part already shown, so it adds no call.
    mParams.SetParamValue(0, Id("MapControllerTab"), ParamValue(1.0f));
    EXPECT_EQ(counter.mCalls, 1);
    // The counter is a local and the manager outlives it, so the pointer is taken back before the
    // test ends. The edit that follows shows that a null listener is accepted.
    mManager->SetControlledPartListener(nullptr);
    mParams.SetParamValue(0, Id("MapControllerTab"), ParamValue(0.0f));
    EXPECT_EQ(counter.mCalls, 1);
    EXPECT_EQ(mManager->GetCurrentSlot(), 0u);
}

TEST_F(MappingFixture, AssignToTheEditedMacroTakesTheFirstFreePositionAfterTheLastUsed)
{
    // 1.0 selects the last macro of the "Macro Edited" list, macro 1.
    mParams.SetFloat(Id("Macro Edited"), 1.0f);
    ASSERT_EQ(mManager->GetEditedMacro(), 1);
    mManager->AssignTargetToEditedMacro(Id("Cutoff"));
    EXPECT_EQ(Target(1, 0), Id("Cutoff"));
    // Occupies the last of the four positions by hand. The search goes on from the last used
    // position, so it finds nothing free even though 1 and 2 are empty.
    mManager->AssignMacroDestination(Macro(1), Id("Reso"), 3);
    mManager->AssignTargetToEditedMacro(Id("Drive"));
    // The last position is used: nothing is assigned, though earlier ones are free.
    for (uint32_t j = 1; j < 3; ++j)
        EXPECT_EQ(Target(1, j), kNoParamId);
    // The setter must lead back through the same parameter that GetEditedMacro reads.
    mManager->SetEditedMacro(0);
    EXPECT_EQ(mManager->GetEditedMacro(), 0);
}

TEST_F(MappingFixture, MacroQueriesSeeAssignedAndInternalTargetsOfTheCountedMacros)
{
    EXPECT_FALSE(mManager->HasAssignedMacro());
    EXPECT_FALSE(mManager->HasMacroMappedToInternalParam());
    mManager->AssignMacroDestination(Macro(1), Id("Reso"), 0);
    // Reso is a target without the internal bit, so the first query turns true while the second
    // stays false.
    EXPECT_TRUE(mManager->HasAssignedMacro());
    EXPECT_FALSE(mManager->HasMacroMappedToInternalParam());
    // A stored internal parameter reads below -1.
    mParams.SetParamValue(0, Id(Mapping(0, 1)), MakeMappingValue(static_cast<int32_t>(kInternalParamBit | 5u)));
    EXPECT_TRUE(mManager->HasMacroMappedToInternalParam());
    // Without "Macro Edited" no macro is counted.
    mParams.mReserved.erase(ParamMappingMgr::kMacroEdited);
    EXPECT_FALSE(mManager->HasAssignedMacro());
    EXPECT_FALSE(mManager->HasMacroMappedToInternalParam());
}

TEST_F(MappingFixture, SlotButtonsSelectOnReleaseUnlessBothPartsWereHeld)
{
    // The reserved roles are pointed at ordinary parameters of the rig, which then act as the
    // buttons.
    mParams.mReserved[ParamMappingMgr::kControllerTabSelect1] = Id("Cutoff");
    mParams.mReserved[ParamMappingMgr::kSplitPointMode] = Id("Switch");
    mHost.mBrowser = true;
    // The buttons are the three ids from the first one: Cutoff, Reso, Drive stand in for them here.
    mManager->Terminate();
    // The reserved ids changed after the fixture had set the manager up, so Init runs again to
    // have them take effect.
    ASSERT_TRUE(mManager->Init(kInstrument));
    const ParamId button0 = Id("Cutoff");
    const ParamId button2 = button0 + 2;

    // Pressing only marks the button as held; the selection comes with the release below.
    mParams.SetParamValue(0, button2, ParamValue(1.0f));
    EXPECT_TRUE(mManager->IsSlotButtonHeld(2));
    mParams.SetParamValue(0, button2, ParamValue(0.0f));
    EXPECT_EQ(mHost.mSelected, std::vector<int> {2});
    // Slot 2 is the last of three, so the tab parameter ends at 1.0.
    EXPECT_FLOAT_EQ(Float("MapControllerTab"), 1.0f);

    // Once two buttons have been down together, neither release selects a slot. The list keeps the
    // single entry of the first part of the test.
    mParams.SetParamValue(0, button0 + 1, ParamValue(1.0f));
    mParams.SetParamValue(0, button2, ParamValue(1.0f));
    EXPECT_TRUE(mManager->AreTwoSlotButtonsHeld());
    mParams.SetParamValue(0, button0 + 1, ParamValue(0.0f));
    mParams.SetParamValue(0, button2, ParamValue(0.0f));
    // Still the one selection from before. The held state is cleared once both buttons are up, so
    // the next single press works normally.
    EXPECT_EQ(mHost.mSelected.size(), 1u);
    EXPECT_FALSE(mManager->AreTwoSlotButtonsHeld());
}

TEST_F(MappingFixture, MappingModeAndMidiLearnSwitchEachOtherOff)
{
    // One id is looked up among the reserved parameters and the other among the reserved internal
    // ones; both are pointed at ordinary parameters here.
    mParams.mReserved[ParamMappingMgr::kMapAssignModeOn] = Id("Cutoff");
    mParams.mReservedInternal[ParamMappingMgr::kMidiAssign] = Id("Reso");
    mManager->Terminate();
    ASSERT_TRUE(mManager->Init(kInstrument));
    // MIDI learn goes on first, so that switching mapping mode on has something to switch off.
    mParams.SetParamValue(11, Id("Reso"), ParamValue(1.0f));
    mParams.SetParamValue(11, Id("Cutoff"), ParamValue(1.0f));
    EXPECT_FLOAT_EQ(Float("Reso"), 0.0f);
    EXPECT_TRUE(mManager->IsAssignMode());
    // The other direction: MIDI learn clears the mapping parameter, and the manager's own assign
    // mode must go off with it.
    mParams.SetParamValue(11, Id("Reso"), ParamValue(1.0f));
    EXPECT_FLOAT_EQ(Float("Cutoff"), 0.0f);
    EXPECT_FALSE(mManager->IsAssignMode());
}

TEST_F(MappingFixture, OldPresetIdsAreRepairedByTheirVersion)
{
    // Both the old id and its repaired form have to exist, since a target that is missing would be
    // unmapped on load.
    AddParam(61234, 0.5f);
    AddParam(1001234, 0.5f);
    mHost.mHasPreset = true;
    mHost.mPreset.mId.mMode = JuceVelmoraLib::PresetDataId::eMode_Multi;
    // Before 5.2.0 the stored 61234 stands for 1001234, which is 940000 higher; from 5.2.0 on it
    // is taken as it is. A preset without a version is treated as an old one.
    const std::pair<const char*, ParamId> versions[] = {{"5.1.9", 1001234}, {"5.2.0", 61234}, {"", 1001234}};
    for (const auto& [version, expected] : versions)
    {
        mHost.mPreset.mId.mHostVersionLast = version;
        // The old id is stored anew for each version, so that no pass starts from what the load
        // before it left.
        mParams.SetRaw(Id("__HW_Mapped__0"), MakeMappingValue(61234));
        mManager->LoadCurrentSlot(2, false, false, false, 0);
        EXPECT_EQ(mManager->GetMappedTarget(Id("__HW_Mapped__0"), 0), expected) << version;
    }
    // A multi the preset manager made from the current single keeps its ids, whatever its version.
    mHost.mPreset.mId.mHostVersionLast.clear();
    // With this flag set the empty version no longer leads to a repair: 61234 stays 61234.
    mHost.mPreset.mId.mRuntimeFlag2 = true;
    mParams.SetRaw(Id("__HW_Mapped__0"), MakeMappingValue(61234));
    mManager->LoadCurrentSlot(2, false, false, false, 0);
    EXPECT_EQ(mManager->GetMappedTarget(Id("__HW_Mapped__0"), 0), 61234u);
    mHost.mPreset.mId.mRuntimeFlag2 = false;
    // A single preset applies no rule; a stored id of 3,000,000 is incorrect whatever the preset.
    mHost.mPreset.mId.mMode = JuceVelmoraLib::PresetDataId::eMode_Single;
    mHost.mPreset.mId.mHostVersionLast = "5.1.9";
    mParams.SetRaw(Id("__HW_Mapped__0"), MakeMappingValue(61234));
    mParams.SetRaw(Id("__HW_Mapped__1"), MakeMappingValue(3000000));
    mManager->LoadCurrentSlot(2, false, false, false, 0);
    EXPECT_EQ(mManager->GetMappedTarget(Id("__HW_Mapped__0"), 0), 61234u);
    EXPECT_EQ(mManager->GetMappedTarget(Id("__HW_Mapped__1"), 0), kNoParamId);
}

TEST_F(MappingFixture, GenerationAndRepairOfMacros)
{
    testkit::LogCapture log("common debug\ngui debug\n");
    // Position 5 is past the macro's destinations. The call answers false and logs a line instead
    // of writing outside the tables.
    EXPECT_FALSE(mManager->GenerateMacro(1, 5));
    EXPECT_EQ(Count(log.Lines(), "Trying to generate macro at 5"), 1u);

    mManager->AssignMacroDestination(Macro(0), Id("Cutoff"), 0);
    // The result tells whether anything had to be repaired; a mapping in good order is left as it
    // is, with a line saying so.
    EXPECT_FALSE(mManager->UnmapRemapMacro(0, 0));
    EXPECT_EQ(Count(log.Lines(), "No changes."), 1u);
    // A minimum below 0 is out of range and makes the repair necessary. The mapping is taken off
    // and put on again, so the target stays the same and the minimum comes back as 0.
    mParams.SetFloat(Id(Companion(0, 0, "Min")), -0.1f);
    EXPECT_TRUE(mManager->UnmapRemapMacro(0, 0));
    EXPECT_EQ(Target(0, 0), Id("Cutoff"));
    EXPECT_FLOAT_EQ(Float(Companion(0, 0, "Min")), 0.0f);
    // No part has a hardware control leading to a macro.
    EXPECT_EQ(mManager->FindPartMacroForHardwareControl(0), kNoParamId);
}

namespace
{
class MappingDefaultsFixture : public MappingFixture
{
protected:
    // The base fixture writes this text to the mapping file, so a derived fixture changes the
    // defaults by overriding it. "Bright" asks for a parameter the rig does not have, and "Steps"
    // lists one step more than the envelope has points.
    std::string MappingText() const override
    {
        return R"(<rootnode>
          <param name="__HW_Mapped__" dest_slot="current"><dest name="Cutoff"/><dest name="Reso"/></param>
          <defaultmappingmacro name="Rig">
            <macro name="Bright"><dest name="Cutoff" min="0.2" max="0.8"/><dest name="Nope"/></macro>
            <macro name="Steps"><dest name="Drive" env_step1="0" env_step2="0.25" env_step3="0.5" env_step4="0.75" env_step5="1"/></macro>
          </defaultmappingmacro>
        </rootnode>)";
    }
};
} // namespace

TEST_F(MappingDefaultsFixture, APositionWithoutADefaultIsUnmappedAfterItsStoredTargetIsPrepared)
{
    // Position 2 has no default, since "Bright" lists only two destinations. Its target therefore
    // has to go when the defaults are loaded.
    mManager->AssignMacroDestination(Macro(0), Id("Reso"), 2);
    ASSERT_EQ(Target(0, 2), Id("Reso"));
    // Cleared so that the count below holds only what the load stores.
    mHost.mStored.clear();
    // The second argument asks for the hardware defaults and the third for the macro defaults; the
    // last one is the slot to load.
    mManager->LoadCurrentSlot(2, false, true, false, 0);
    EXPECT_EQ(Target(0, 2), kNoParamId);
    // Cutoff (the default) and Reso (kept until the pending pass) are both prepared: the preset record learns
    // the macro's value for each.
    EXPECT_EQ(std::count_if(mHost.mStored.begin(), mHost.mStored.end(),
                            [&](const auto& stored) { return stored.first == Macro(0); }),
              2);
}

TEST_F(MappingDefaultsFixture, DefaultMacrosMapTheirDestinationsWithRangesAndBoundedEnvelopes)
{
    testkit::LogCapture log("parameters debug\nmacro debug\n");
    // Above the file's maximum of 0.8, so the default range cannot be applied as written.
    mParams.SetFloat(Id("Cutoff"), 0.9f);
    mManager->LoadCurrentSlot(2, false, true, false, 0);
    EXPECT_EQ(Target(0, 0), Id("Cutoff"));
    // The unknown destination keeps its position, unmapped and with one line in the log, and the
    // load goes on with the next macro.
    EXPECT_EQ(Target(0, 1), kNoParamId);
    EXPECT_EQ(Count(log.Lines(), "Can't find parameter 'Nope'"), 1u);
    // The range is widened to hold the current value.
    EXPECT_FLOAT_EQ(Float(Companion(0, 0, "Min")), 0.2f);
    EXPECT_FLOAT_EQ(Float(Companion(0, 0, "Max")), 0.9f);
    // The preset record learns the macro's value once per prepared destination.
    EXPECT_EQ(std::count_if(mHost.mStored.begin(), mHost.mStored.end(),
                            [&](const auto& stored) { return stored.first == Macro(0); }),
              1);

    // Five steps on a four-point envelope: four points, one line.
    EXPECT_EQ(Target(1, 0), Id("Drive"));
    EXPECT_EQ(Count(log.Lines(), "is beyond the envelope's 4 points"), 1u);
    // Point p is placed by the five declared steps, not by the four that fit: the last one kept
    // sits at 3 / 5 = 0.6 and has the height of env_step4, 0.75.
    EXPECT_FLOAT_EQ(Float(Companion(1, 0, "X3")), 0.6f);
    EXPECT_FLOAT_EQ(Float(Companion(1, 0, "Y3")), 0.75f);
}

// A macro default whose target another macro holds takes it over; the macros "Macro Edited" does not count keep
// theirs.
TEST_F(MappingDefaultsFixture, AMacroDefaultTakesItsTargetOnlyFromTheCountedMacros)
{
    for (const size_t counted : {size_t {2}, size_t {1}})
    {
        SCOPED_TRACE(counted);
        // Both macros must be counted while the mapping is set up; the count under test is set
        // just before the load.
        mParams.mParams.at(Id("Macro Edited")).mItems = 2;
        mManager->AssignMacroDestination(Macro(1), Id("Cutoff"), 2);
        ASSERT_EQ(Target(1, 2), Id("Cutoff"));
        mParams.mParams.at(Id("Macro Edited")).mItems = counted;
        testkit::LogCapture log("macro debug\n");
        // The sixth argument names the macro whose default is taken. It works with the default
        // flags off: macro 0 gets Cutoff although it had no target.
        mManager->LoadCurrentSlot(2, false, false, false, 0, 0);
        EXPECT_EQ(Target(0, 0), Id("Cutoff"));
        // With two macros counted, macro 1 gives Cutoff up and one line says so. With one counted,
        // macro 1 is outside the check, so both end up on Cutoff.
        const bool taken = counted == 2;
        EXPECT_EQ(Target(1, 2), taken ? kNoParamId : Id("Cutoff"));
        EXPECT_EQ(Count(log.Lines(), "Safety handling of parameters shared between multiple macros"), taken ? 1u : 0u);
        // Clears both macros, so that the second pass starts from the same state as the first.
        mManager->AssignMacroDestination(Macro(0), kNoParamId, 0);
        mManager->AssignMacroDestination(Macro(1), kNoParamId, 2);
    }
}

TEST_F(MappingFixture, AHardwareControlIsAssignedByNameAndForwardsItsEdits)
{
    // The choices come from the destinations of the mapping file in their order, so index 1 is
    // Reso.
    const auto choices = mManager->GetDestinationChoices("HwKnob", false);
    ASSERT_EQ(choices.size(), 2u);
    EXPECT_EQ(choices[1].mName, "Reso");
    EXPECT_EQ(choices[1].mText, "Reso");
    EXPECT_EQ(choices[1].mGroup, 0);

    // Marks left by the set-up would spoil the comparison with a list of exactly one.
    mHost.mModifiedMarks.clear();
    EXPECT_TRUE(mManager->AssignDestinationByName("HwKnob", "Reso", 0, 0));
    // The new assignment marks the preset modified, by no parameter of its own.
    EXPECT_EQ(mHost.mModifiedMarks, (std::vector<FakeHost::Mark> {{kNoParamId, 0, -1}}));
    // GetParamMapping answers whether a target exists and hands the target back through its second
    // argument.
    ParamId target = kNoParamId;
    ASSERT_TRUE(mManager->GetParamMapping(Id("HwKnob"), target));
    EXPECT_EQ(target, Id("Reso"));
    EXPECT_EQ(mManager->BuildDisplayName(Id("HwKnob"), false), "Reso");

    // An edit of the control is passed on to the mapped parameter, with the source of the edit
    // given first.
    mManager->ForwardProxyEdit(12, Id("HwKnob"), ParamValue(0.7f));
    EXPECT_FLOAT_EQ(Float("Reso"), 0.7f);

    // "-" is the choice for no destination. It removes the mapping, and the false result means
    // that nothing is assigned, not that the name was unknown.
    EXPECT_FALSE(mManager->AssignDestinationByName("HwKnob", "-", 0, 0));
    EXPECT_FALSE(mManager->GetParamMapping(Id("HwKnob"), target));
}

TEST_F(MappingFixture, ATargetWithoutAMappableSourceIsToldApart)
{
    // Cutoff hangs on a macro, Reso on the hardware position that no control owns, Drive on nothing.
    mManager->AssignMacroDestination(Macro(0), Id("Cutoff"), 0);
    mParams.SetRaw(Id("__HW_Mapped__1"), MakeMappingValue(static_cast<int32_t>(Id("Reso"))));
    mManager->LoadCurrentSlot(2, false, false, false, 0);
    ASSERT_EQ(mManager->GetMappedTarget(Id("__HW_Mapped__1"), kAnySlot), Id("Reso"));
    EXPECT_FALSE(mManager->IsMappedWithoutMappableSource(Id("Cutoff")));
    EXPECT_TRUE(mManager->IsMappedWithoutMappableSource(Id("Reso")));
    EXPECT_FALSE(mManager->IsMappedWithoutMappableSource(Id("Drive")));
    EXPECT_FALSE(mManager->IsMappedWithoutMappableSource(kNoParamId));

    // A pending assignment source may still take the free position.
    ASSERT_EQ(mManager->SetAssignSource(Id("HwKnob")), Id("HwKnob"));
    EXPECT_FALSE(mManager->IsMappedWithoutMappableSource(Id("Reso")));

    // A source whose descriptor is no longer mappable counts as none.
    mManager->AssignMacroDestination(Id("HwKnob"), Id("Drive"), 0);
    ASSERT_NE(mManager->FindSource(Id("HwKnob")), nullptr);
    EXPECT_FALSE(mManager->IsMappedWithoutMappableSource(Id("Drive")));
    // The descriptor array is one shared instance that other tests use as well. The roles are
    // therefore read first and the bit is put back afterwards.
    auto& knob = InstrumentParamDescArray::GetInstance()
                     ->GetInstrumentParamDesc(kInstrument)
                     .GetDescriptor(EnsureInstrument()["HwKnob"]);
    const auto roles = knob.mMappingRoles.Load();
    knob.mMappingRoles.Set(MappingRole::Mappable, false);
    // The answer is kept in a variable and checked only after the role is restored, so the shared
    // descriptor is already back in order when the check runs.
    const bool unmappableSource = mManager->IsMappedWithoutMappableSource(Id("Drive"));
    knob.mMappingRoles.Set(MappingRole::Mappable, (roles & MappingRole::Mappable) != 0);
    EXPECT_TRUE(unmappableSource);
}

namespace
{
class MappingLabelsFixture : public MappingFixture
{
protected:
    // Cutoff takes its label from the text in Drive, which ranks above the fixed "Bright". Reso is
    // shown as "Q" only while Switch is at its discrete value 1.
    std::string MappingText() const override
    {
        return R"(<rootnode>
          <param name="__HW_Mapped__" dest_slot="current"><dest name="Cutoff"/><dest name="Reso"/></param>
          <defaultmappingmacro name="Rig"><macro name="A">
            <dest name="Cutoff" display_name="Bright" display_param_name="Drive"/>
            <display param="Reso" display_name="Q" cond_param="Switch" cond_discrete_value="1"/>
          </macro></defaultmappingmacro>
        </rootnode>)";
    }
};
} // namespace

TEST_F(MappingLabelsFixture, NamesFollowAliasesRulesAndMappedTargets)
{
    // The alias wins over the destination's display rule: the display parameter's text, else the own name.
    mParams.SetRaw(Id("Drive"), ParamValue("", 1));
    EXPECT_EQ(mManager->BuildDisplayName(Id("Cutoff"), false), "Cutoff");
    // The 11 bytes include the zero in the middle and the one at the end. The label stops at the
    // first zero, so "junk" does not appear.
    mParams.SetRaw(Id("Drive"), ParamValue("Sweep\0junk", 11));
    EXPECT_EQ(mManager->BuildDisplayName(Id("Cutoff"), false), "Sweep");

    // Switch has two states that change at 0.5: 0.49 still counts as 0 and keeps the own name, 0.5
    // counts as 1 and shows "Q".
    const std::pair<float, const char*> rule[] = {{0.0f, "Reso"}, {0.49f, "Reso"}, {0.5f, "Q"}, {1.0f, "Q"}};
    for (const auto& [value, name] : rule)
    {
        mParams.SetFloat(Id("Switch"), value);
        EXPECT_EQ(mManager->BuildDisplayName(Id("Reso"), false), name) << value;
    }

    // A hardware control takes its target's name.
    ASSERT_TRUE(mManager->AssignDestinationByName("HwKnob", "Reso", 0, 0));
    // Switch is still at 1.0 from the last case, so the name handed to the control is "Q" and not
    // "Reso".
    EXPECT_EQ(mParams.mDisplayNames[Id("HwKnob")], "Q");
    EXPECT_EQ(mManager->BuildDisplayName(Id("HwKnob"), false), "Q");
}

namespace
{
// Stands in for a selector widget and records what the manager sends. The text starts as "unset",
// so a selector that was never labelled can be told from one whose label was cleared.
class FakeSelector : public IParamSelectorWidget
{
public:
    // An index of -1 means that the widget stands for the source as a whole; from 0 up it stands
    // for one destination position.
    explicit FakeSelector(int index) : mIndex(index) {}
    void SetSelectorText(const std::string& text) override { mText = text; }
    int GetMappingIndex() const override { return mIndex; }
    bool ShowsPrefix() const override { return false; }
    bool IsDefined() const override { return mDefined; }
    void SetDefined(bool defined) override { mDefined = defined; }
    bool IsClickable() const override { return true; }
    void SetInterceptsClicks(bool) override {}
    void Emit(Signal signal, int value) override { mSignals.emplace_back(signal, value); }

    int mIndex;
    std::string mText = "unset";
    bool mDefined = false;
    std::vector<std::pair<Signal, int>> mSignals;
};
} // namespace

TEST_F(MappingFixture, RegisteredSelectorsShowTheirMappings)
{
    FakeSelector knob(-1);
    FakeSelector macro(-1);
    FakeSelector third(2);
    mManager->RecordParamSelector("HwKnob", &knob);
    mManager->RecordParamSelector(MacroName(0), &macro);
    // Two selectors may be registered under one name; they differ by their index.
    mManager->RecordParamSelector(MacroName(0), &third);

    ASSERT_TRUE(mManager->AssignDestinationByName("HwKnob", "Reso", 0, 0));
    EXPECT_EQ(knob.mText, "Reso");
    EXPECT_TRUE(knob.mDefined);
    ASSERT_FALSE(knob.mSignals.empty());
    EXPECT_EQ(knob.mSignals.back(), std::make_pair(IParamSelectorWidget::SetParamDefined, 1));

    // Only the selector with index 2 shows the target. The one without an index keeps the macro's
    // own name.
    mManager->AssignMacroDestination(Macro(0), Id("Drive"), 2);
    EXPECT_EQ(third.mText, "Drive");
    EXPECT_EQ(macro.mText, MacroName(0));

    // A load clears the texts, then labels what is mapped.
    mManager->LoadCurrentSlot(2, false, false, false, 0);
    EXPECT_EQ(knob.mText, "Reso");
    EXPECT_EQ(third.mText, "Drive");
    // The collection is searched by source rather than by position, so the order in which mappings
    // are reported is left open.
    const auto mappings = mManager->CollectMappings();
    const auto hardware = std::find_if(mappings.begin(), mappings.end(),
                                       [&](const auto& mapping) { return mapping.mSource == Id("HwKnob"); });
    ASSERT_NE(hardware, mappings.end());
    EXPECT_EQ(hardware->mTarget, Id("Reso"));
    EXPECT_EQ(hardware->mIndex, 0);

    // An unregistered selector is not updated any more: it still reads Reso after the control has
    // moved to Cutoff.
    mManager->UnrecordParamSelector("HwKnob", &knob);
    mManager->AssignDestinationByName("HwKnob", "Cutoff", 0, 0);
    EXPECT_EQ(knob.mText, "Reso");

    // A source the instrument does not know is refused with a line, both ways.
    testkit::LogCapture log("parameters debug\n");
    FakeSelector stray(-1);
    mManager->RecordParamSelector("NoSuchKnob", &stray);
    mManager->UnrecordParamSelector("NoSuchKnob", &stray);
    // Two lines: recording and unrecording an unknown name log the same text.
    EXPECT_EQ(log.Starting("ParamMappingMgr::RecordParamSelector : No ParamId found for parameter: NoSuchKnob").size(),
              2u);
}

// Selectors made while a view is built learn the current mappings when the build ends.
TEST_F(MappingFixture, ABuildsEndLabelsTheSelectorsItMade)
{
    ASSERT_TRUE(mManager->AssignDestinationByName("HwKnob", "Reso", 0, 0));
    mManager->AssignMacroDestination(Macro(0), Id("Drive"), 2);
    FakeSelector knob(-1);
    FakeSelector third(2);
    // While the build lasts, registered selectors are left unlabelled; ending it labels them in
    // one go.
    mManager->SetGuiBuilding(true);
    EXPECT_TRUE(mManager->IsGuiBuilding());
    mManager->RecordParamSelector("HwKnob", &knob);
    mManager->RecordParamSelector(MacroName(0), &third);
    // The mapping existed before the selector did, yet no text has arrived: the label waits for
    // the end of the build.
    EXPECT_EQ(knob.mText, "unset");
    mManager->SetGuiBuilding(false);
    EXPECT_FALSE(mManager->IsGuiBuilding());
    EXPECT_EQ(knob.mText, "Reso");
    EXPECT_TRUE(knob.mDefined);
    EXPECT_EQ(third.mText, "Drive");
    EXPECT_FALSE(knob.mSignals.empty());
    // The selectors are locals and the manager lives on in the fixture, so they are taken out
    // before they go.
    mManager->UnrecordParamSelector("HwKnob", &knob);
    mManager->UnrecordParamSelector(MacroName(0), &third);
}

TEST_F(MappingFixture, ALoadLabelsEverySourceOfASharedTarget)
{
    // A preset whose two macros both drive Reso: the second macro's selector is labelled too.
    FakeSelector first(1);
    FakeSelector second(2);
    mManager->RecordParamSelector(MacroName(0), &first);
    mManager->RecordParamSelector(MacroName(1), &second);
    // Stored directly, because an assignment would take Reso away from the first macro. Positions
    // 1 and 2 match the indexes of the two selectors.
    mParams.SetRaw(Id(Mapping(0, 1)), MakeMappingValue(static_cast<int32_t>(Id("Reso"))));
    mParams.SetRaw(Id(Mapping(1, 2)), MakeMappingValue(static_cast<int32_t>(Id("Reso"))));
    mManager->LoadCurrentSlot(2, false, false, false, 0);
    EXPECT_EQ(first.mText, "Reso");
    EXPECT_EQ(second.mText, "Reso");
    EXPECT_TRUE(second.mDefined);
}

// A loaded target that does not exist, when it is first listened to or by the time its value is applied, is
// logged once, its mapping is reset and its source gets no label.
TEST_F(MappingFixture, ALoadedTargetThatIsMissingIsLoggedAndUnmapped)
{
    const struct
    {
        const char* name;
        bool stored; // the stored target never existed; otherwise it goes once listened to
    } cases[] = {{"missing when listened to", true}, {"gone when applied", false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeSelector selector(1);
        // Registered anew in each pass, since the selector lives only that long; the last line of
        // the loop takes it out again.
        mManager->RecordParamSelector(MacroName(0), &selector);
        // Index 900 has no parameter at all, which is the first case. In the second Reso exists
        // until it is listened to, so the loss shows only when its value is applied.
        const ParamId target = c.stored ? MakeParamId(0, 900, false) : Id("Reso");
        if (!c.stored)
            mParams.mGoneOnceListened.insert(target);
        mParams.SetRaw(Id(Mapping(0, 1)), MakeMappingValue(static_cast<int32_t>(target)));
        testkit::LogCapture log("common debug\n");
        mManager->LoadCurrentSlot(2, false, false, false, 0);
        // Starting with the id in the text makes sure that the line names the missing target. One
        // line means that the two places that could find it missing do not both report it.
        EXPECT_EQ(log.Starting("Mapped Param Id not found " + std::to_string(target)).size(), 1u);
        // The stored value is reset along with the table, so the missing id is not kept in the
        // parameter.
        EXPECT_EQ(ReadMappingValue(mParams.GetParamInterface(Id(Mapping(0, 1))).GetValue()), -1);
        EXPECT_EQ(Target(0, 1), kNoParamId);
        EXPECT_NE(selector.mText, "Reso");
        mManager->UnrecordParamSelector(MacroName(0), &selector);
    }
}

TEST_F(MappingFixture, SlotLoadFlagsFollowWhatThePresetHolds)
{
    JuceVelmoraLib::PresetData preset;
    preset.mId.mName = "Init";
    // The second argument is the slot being selected and the third the slot whose flags are
    // wanted. A preset with no macro data takes the defaults, macros included.
    ParamMappingMgr::SlotLoadFlags flags = mManager->ComputeSlotLoadFlags(preset, 0, 0);
    EXPECT_TRUE(flags.mDefaults);
    EXPECT_TRUE(flags.mMacros);
    EXPECT_FALSE(flags.mHasMacroData);

    // Stored macro data: the preset's macros stand.
    const int32_t cutoff = static_cast<int32_t>(Id("Cutoff"));
    // The id is stored as its four raw bytes. The length is given because some of these bytes may
    // be zero, which would end the string early.
    preset.mStringValues["Macro1_Mapped2"] = std::string(reinterpret_cast<const char*>(&cutoff), 4);
    flags = mManager->ComputeSlotLoadFlags(preset, 0, 0);
    EXPECT_TRUE(flags.mHasMacroData);
    EXPECT_FALSE(flags.mMacros);
    // Short data counts as unmapped.
    preset.mStringValues["Macro1_Mapped2"] = "ab";
    EXPECT_FALSE(PresetHasMacroData(preset, 0));
    // A stored macro value is enough to count as macro data, even without any mapping. The
    // "_Slot1_" prefix ties it to slot 1.
    preset.mParamValues["_Slot1___Macro2"] = 0.5f;
    EXPECT_TRUE(PresetHasMacroData(preset, 1));

    // Hardware mappings of slot 0 never count; a part's do.
    preset.mStringValues["__HW_Mapped__3"] = std::string(reinterpret_cast<const char*>(&cutoff), 4);
    preset.mStringValues["_Slot2___HW_Mapped__3"] = std::string(reinterpret_cast<const char*>(&cutoff), 4);
    EXPECT_FALSE(PresetHasHardwareMappings(preset, 0));
    EXPECT_TRUE(PresetHasHardwareMappings(preset, 2));

    // A part loaded into a multi takes no defaults in the other slots.
    preset.mId.mMode = JuceVelmoraLib::PresetDataId::eMode_Multi;
    // Slot 1 is selected and slot 2 is asked about, so slot 2 is one of the others and must keep
    // what it has.
    flags = mManager->ComputeSlotLoadFlags(preset, 1, 2);
    EXPECT_FALSE(flags.mDefaults);
    EXPECT_FALSE(flags.mMacros);
    // Slot 0 of a part selection: only a multi converted from a single keeps its defaults.
    struct Case
    {
        bool mFlag2, mFlag3, mDefaults;
    };
    // The two runtime flags are tried one at a time: either of them alone brings the defaults back
    // for slot 0, and with neither set they stay off.
    for (const Case& c : {Case {false, false, false}, Case {true, false, true}, Case {false, true, true}})
    {
        preset.mId.mRuntimeFlag2 = c.mFlag2;
        preset.mId.mRuntimeFlag3 = c.mFlag3;
        flags = mManager->ComputeSlotLoadFlags(preset, 1, 0);
        EXPECT_EQ(flags.mDefaults, c.mDefaults) << c.mFlag2 << c.mFlag3;
    }
    // Both flags go back to false, so that the rest of the test is not affected by the last case.
    preset.mId.mRuntimeFlag2 = preset.mId.mRuntimeFlag3 = false;

    // SelectSlot on a single preset without macro data takes the default (none here) for every macro.
    mManager->AssignMacroDestination(Macro(0), Id("Drive"), 0);
    mHost.mHasPreset = true;
    mHost.mPreset.mId.mName = "Init";
    // The stored mapping is not kept: without macro data in the preset the defaults apply, and as
    // the file has none, Drive is unmapped.
    mManager->SelectSlot(0);
    EXPECT_EQ(Target(0, 0), kNoParamId);
    EXPECT_EQ(mManager->GetCurrentSlot(), 0u);
}

TEST_F(MappingFixture, PartMacrosMappedOntoEachOtherLoadWithOneMappingDropped)
{
    // Adds the parameters of slot 1 to the fake. Their ids are those of slot 0 plus
    // kParamSlotStride, which is how the ids below are formed.
    AddParameters(mParams, kInstrument, kMacros, 1);
    ASSERT_TRUE(mManager->InitializeSlot(1, kInstrument, true));
    mManager->SwapSlotMappings(1);
    const ParamId first = Macro(0) + kParamSlotStride;
    const ParamId second = Macro(1) + kParamSlotStride;
    const ParamId cutoff = Id("Cutoff") + kParamSlotStride;
    // Makes a chain: the first macro drives the second, and the second drives Cutoff.
    mManager->AssignMacroDestination(first, second, 0);
    mManager->AssignMacroDestination(second, cutoff, 1);
    ASSERT_EQ(mManager->GetMappedTarget(Id(Mapping(0, 0)) + kParamSlotStride, kAnySlot), second);
    // A part macro passes its base on to its own targets.
    mManager->SetMacroValue(first, ParamValue(0.6f));
    EXPECT_GE(mParams.Float(cutoff), 0.0f);

    testkit::LogCapture log("parameters debug\nmacro debug\n");
    // Turns the chain into a loop by storing the first macro as a target of the second, which an
    // assignment would refuse.
    mParams.SetRaw(Id(Mapping(1, 0)) + kParamSlotStride, MakeMappingValue(static_cast<int32_t>(first)));
    // Before the load finds the cycle, a move ends at the depth limit with a line instead of the stack.
    mManager->SetMacroValue(first, ParamValue(0.3f));
    EXPECT_EQ(Count(log.Lines(), "mapping chain too deep"), 1u);
    mManager->LoadCurrentSlot(2, false, false, false, 1);
    const bool forward = mManager->GetMappedTarget(Id(Mapping(0, 0)) + kParamSlotStride, kAnySlot) == second;
    const bool backward = mManager->GetMappedTarget(Id(Mapping(1, 0)) + kParamSlotStride, kAnySlot) == first;
    // One mapping must go and the other must stay, whichever it is.
    EXPECT_NE(forward, backward);
    EXPECT_EQ(Count(log.Lines(), "Mapping cycle"), 1u);
    // Moving either macro returns.
    mManager->SetMacroValue(first, ParamValue(0.2f));
    mManager->SetMacroValue(second, ParamValue(0.9f));
}

TEST_F(MappingFixture, ASlotSelectionSpreadsFactoryAmountsOverTheRange)
{
    // Slot 1's macro is outside the loaded slot, so only the pass over all three slots' tables touches it.
    AddParameters(mParams, kInstrument, kMacros, 1);
    ASSERT_TRUE(mManager->InitializeSlot(1, kInstrument, true));
    mManager->SwapSlotMappings(1);
    const ParamId cutoff = Id("Cutoff") + kParamSlotStride;
    mManager->AssignMacroDestination(Macro(0) + kParamSlotStride, cutoff, 0);
    ASSERT_EQ(mManager->GetMappedTarget(Id(Mapping(0, 0)) + kParamSlotStride, kAnySlot), cutoff);
    // The names give slot 0's companions, and the stride moves them to slot 1.
    auto companion = [&](const char* what) { return Id(Companion(0, 0, what)) + kParamSlotStride; };
    struct Case
    {
        int source;
        float amount;
        float expected;
    };
    // Minimum 0.25 and maximum 0.75: (0.75 + 1 - 0.25) / 2; other amounts, and other sources, are kept.
    const Case cases[] = {{4, 0.5f, 0.75f}, {4, 1.0f, 0.75f}, {4, 0.6f, 0.6f}, {2, 0.5f, 0.5f}};
    for (const Case& c : cases)
    {
        // All three values are set again for each case, since the load before may have rewritten
        // the amount.
        mParams.SetFloat(companion("Min"), 0.25f);
        mParams.SetFloat(companion("Max"), 0.75f);
        mParams.SetFloat(companion("Amount"), c.amount);
        mManager->LoadCurrentSlot(c.source, false, false, false, 0);
        EXPECT_FLOAT_EQ(mParams.Float(companion("Amount")), c.expected) << c.source << " " << c.amount;
    }
}

TEST_F(MappingFixture, ASlotSelectionStartsMacroTargetsFromTheirMinimum)
{
    AddParameters(mParams, kInstrument, kMacros, 1);
    ASSERT_TRUE(mManager->InitializeSlot(1, kInstrument, true));
    mManager->SwapSlotMappings(1);
    const ParamId cutoff = Id("Cutoff") + kParamSlotStride;
    mManager->AssignMacroDestination(Macro(0) + kParamSlotStride, cutoff, 0);
    auto companion = [&](const char* what) { return Id(Companion(0, 0, what)) + kParamSlotStride; };
    mParams.SetFloat(companion("Min"), 0.25f);
    mParams.SetFloat(companion("Max"), 0.75f);
    // A slot selection restarts the base at the minimum, on the target itself: slot 1's Cutoff, not the id
    // one slot further on.
    const ParamId further = cutoff + kParamSlotStride;
    // Slot 0 is loaded: slot 1's targets are only reached by the pass over all three slots' tables.
    ASSERT_TRUE(mManager->InitializeSlot(0, kInstrument, true));
    mManager->SwapSlotMappings(0);
    // A base away from the minimum of 0.25, so that a restart can be told from a base that was
    // left alone.
    mManager->SetBaseValue(cutoff, 0.6f);
    mManager->LoadCurrentSlot(4, false, false, false, 0);
    float base = 0.0f;
    ASSERT_TRUE(mManager->FindBaseValue(cutoff, base));
    EXPECT_FLOAT_EQ(base, 0.25f);
    // A base found here would mean that the slot's offset had been added twice to the target's id.
    EXPECT_FALSE(mManager->FindBaseValue(further, base));
}

TEST_F(MappingFixture, AnEditOfADiscreteTargetOfAPartMacroLeavesTheEnvelopeInert)
{
    AddParameters(mParams, kInstrument, kMacros, 1);
    ASSERT_TRUE(mManager->InitializeSlot(1, kInstrument, true));
    mManager->SwapSlotMappings(1);
    const auto companion = [&](const std::string& what) { return Id(Companion(0, 0, what)) + kParamSlotStride; };
    struct Case
    {
        const char* target;
        int source; // 11 and above: an edit from the GUI or the host
        bool inert;
    };
    // Both conditions are needed: the target is discrete and the edit comes from the GUI or the
    // host. Each of the last two cases fails one of them and keeps the envelope.
    const Case cases[] = {{"Switch", 11, true}, {"Switch", 9, false}, {"Cutoff", 11, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.source));
        const ParamId target = Id(c.target) + kParamSlotStride;
        // Each case assigns its target at the same position, so the second and third replace the
        // one before them.
        mManager->AssignMacroDestination(Macro(0) + kParamSlotStride, target, 0);
        for (const char* point : {"X0", "Y0", "X1", "Y1"})
            mParams.SetFloat(companion(point), 0.5f);
        // Like the 0.5 of the points, this start value differs from the inert one, 1 / kPoints, so
        // that a write can be seen.
        mParams.SetFloat(companion("Points"), 0.75f);
        // The notification carries the id of the target, not of the macro: the manager has to find
        // the envelope from the parameter that was edited.
        mManager->OnSourceValueChanged(c.source, target, 1.0f);
        for (const char* point : {"X0", "Y0", "X1", "Y1"})
            EXPECT_FLOAT_EQ(mParams.Float(companion(point)), c.inert ? 0.0f : 0.5f) << point;
        EXPECT_FLOAT_EQ(mParams.Float(companion("Points")), c.inert ? 1.0f / kPoints : 0.75f);
    }
}

TEST_F(MappingFixture, AHardwareControlOnAMacroStartsFromTheMacrosBaseValue)
{
    // Records what the manager writes to the hardware control, in order.
    struct Recorder : IParamListener
    {
        void ParamChangedNotification(ParamId, const ParamValue& value, int source) override
        {
            mSeen.emplace_back(source, value.GetFloat());
        }
        std::vector<std::pair<int, float>> mSeen;
    } recorder;
    mParams.SetRaw(Id("__HW_Mapped__0"), MakeMappingValue(static_cast<int32_t>(Macro(0))));
    // The current value and the base differ on purpose, so that the two writes to the control can
    // be told apart.
    mParams.SetFloat(Macro(0), 0.7f);
    mManager->SetBaseValue(Macro(0), 0.4f);
    // Registered only around the load, so writes made during the set-up are not recorded, and
    // taken out before the local recorder ends.
    mParams.RegisterController(Id("HwKnob"), &recorder);
    mManager->LoadCurrentSlot(2, false, false, false, 0);
    mParams.UnregisterController(Id("HwKnob"), &recorder);
    ParamId target = kNoParamId;
    ASSERT_TRUE(mManager->GetParamMapping(Id("HwKnob"), target));
    EXPECT_EQ(target, Macro(0));
    ASSERT_FALSE(recorder.mSeen.empty());
    // The first write is the macro's base, 0.4, with source 8. The current value, 0.7, follows
    // with source 9, so it is the one that remains on the control.
    EXPECT_EQ(recorder.mSeen.front(), std::make_pair(8, 0.4f));
    // Then the control follows its target's current value.
    EXPECT_EQ(recorder.mSeen.back(), std::make_pair(9, 0.7f));
}

namespace
{
// A rig of its own whose "MIDI Controller" lists three controllers; the first hardware destination names a
// parameter per controller.
class ControllerLayoutFixture : public MappingFixture
{
protected:
    static constexpr int32_t kLayoutRig = 9161;

    // Replaces the base set-up entirely: the parameters, the reserved id and the file have to be
    // in place before the new manager is initialized.
    void SetUp() override
    {
        AddParameters(mParams, kLayoutRig, kMacros);
        InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(kLayoutRig);
        // The descriptor array outlives a single test, so the controller is added only if an
        // earlier set-up has not done so already.
        if (!desc.FindParamIndexByName("MIDI Controller"))
        {
            ParamDescriptor controller;
            controller.mName = "MIDI Controller";
            desc.NewItemListFor(controller).mTexts = {"None", "Keys49", "Pads"};
            const auto index = static_cast<uint32_t>(desc.mInternalParamDescriptors.size());
            desc.AddDescriptor(desc.mInternalParamDescriptors, controller, kInternalParamBit | index);
        }
        // The index found by name carries the internal bit. It is stripped here because
        // MakeParamId is told separately that the parameter is internal.
        const ParamId controller = MakeParamId(0, *desc.FindParamIndexByName("MIDI Controller") & ~kInternalParamBit,
                                               true);
        mParams.mParams.emplace(controller, FakeParam(controller, "MIDI Controller", ParamValue(0.0f), 3));
        mParams.mReservedInternal[ParamMappingMgr::kMidiController] = controller;
        mController = controller;
        mManager = std::make_unique<ParamMappingMgr>(mParams, &mHost.mUndo);
        mHost.Attach(*mManager);
        // The names stand in the same order as the items of the controller parameter, so the
        // selected item leads to the matching layout name.
        mManager->SetControllerNames({"None", "Keys49", "Pads"});
        mManager->SetMappingFilePath(mDir.Write("mapping.pref.xml", MappingText()).string());
        ASSERT_TRUE(mManager->Init(kLayoutRig));
        ASSERT_TRUE(mManager->InitializeSlot(0, kLayoutRig, true));
        mManager->SwapSlotMappings(0);
    }
    std::string MappingText() const override
    {
        // The first destination has a layout for each of the two named controllers and Cutoff for
        // the rest. The second has none, so it must not change with the controller.
        return R"(<rootnode><param name="__HW_Mapped__" dest_slot="current"><dest name="Cutoff">)"
               R"(<layout name="Keys49" param="Drive"/><layout name="Pads" param="Reso"/></dest>)"
               R"(<dest name="Reso"/></param></rootnode>)";
    }

    ParamId mController = kNoParamId;
};
} // namespace

TEST_F(ControllerLayoutFixture, AHardwareDefaultFollowsTheSelectedControllersLayout)
{
    // Of the three items, 0.0 selects "None", which has no layout and leaves the destination's own
    // name; 0.4 selects the second item and 0.9 the third.
    const std::pair<float, const char*> cases[] = {{0.0f, "Cutoff"}, {0.4f, "Drive"}, {0.9f, "Reso"}};
    for (const auto& [value, expected] : cases)
    {
        mParams.SetFloat(mController, value);
        // The second argument turns the hardware defaults on, so the load takes the target from
        // the file and not from the stored value.
        mManager->LoadCurrentSlot(2, true, false, false, 0);
        EXPECT_EQ(mManager->GetMappedTarget(Id("__HW_Mapped__0"), kAnySlot), Id(expected)) << value;
        EXPECT_EQ(mManager->GetMappedTarget(Id("__HW_Mapped__1"), kAnySlot), Id("Reso")) << value;
    }
}

namespace
{
// A rig of its own with a name parameter per macro and a data parameter "Caption" a macro may take its name from.
class NamedMacrosFixture : public MappingFixture
{
protected:
    // A catalogue id with no catalogued instrument, so with default macros of its own.
    static constexpr int32_t kNamedRig = 101;

    // As in the rig above, all parameters and descriptors are complete before the manager is built
    // and initialized.
    void SetUp() override
    {
        AddParameters(mParams, kNamedRig, kMacros);
        InstrumentParamDesc& desc = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(kNamedRig);
        for (const char* name : {"Name1", "Name2", "Caption"})
        {
            // The instrument's descriptors may already hold these names from an earlier set-up;
            // adding them again would double them.
            if (!desc.FindParamIndexByName(name))
            {
                ParamDescriptor d;
                d.mName = d.mDisplayName = name;
                // Only "Name1" and "Name2" get the role that marks them as names of macros.
                // "Caption" stays an ordinary parameter that holds text.
                if (name[0] == 'N')
                    d.mMappingRoles = MappingRole::MacroName;
                const auto index = static_cast<uint32_t>(desc.mVstParamDescriptors.size());
                desc.AddDescriptor(desc.mVstParamDescriptors, d, index);
            }
            const ParamId id = MakeParamId(0, *desc.FindParamIndexByName(name), false);
            // The start value is an empty text: one byte, the closing zero.
            mParams.mParams.emplace(id, FakeParam(id, name, ParamValue("", 1), 0));
            mNames[name] = id;
        }
        // Set after all three parameters exist; this is the text that the second macro must take
        // over.
        mParams.SetRaw(mNames["Caption"], ParamValue("Sweep\0", 6));
        mManager = std::make_unique<ParamMappingMgr>(mParams, &mHost.mUndo);
        mHost.Attach(*mManager);
        mManager->SetMappingFilePath(mDir.Write("mapping.pref.xml", MappingText()).string());
        ASSERT_TRUE(mManager->Init(kNamedRig));
        ASSERT_TRUE(mManager->InitializeSlot(0, kNamedRig, true));
        mManager->SwapSlotMappings(0);
    }
    std::string MappingText() const override
    {
        // The second macro has both a name and a display parameter, which lets the test show which
        // of the two is used.
        return R"(<rootnode><param name="__HW_Mapped__" dest_slot="current"><dest name="Cutoff"/></param>)"
               R"(<defaultmappingmacro name="Rig"><macro name="Bright"><dest name="Cutoff"/></macro>)"
               R"(<macro name="Shown" display_param_name="Caption"><dest name="Reso"/></macro>)"
               R"(</defaultmappingmacro></rootnode>)";
    }
    std::string Text(const char* name) { return DataText(mParams.GetParamInterface(mNames[name]).GetValue()); }

    std::map<std::string, ParamId> mNames;
};
} // namespace

TEST_F(NamedMacrosFixture, DefaultMacrosTakeTheRecordsNameOrTheDisplayParametersText)
{
    mManager->LoadCurrentSlot(2, false, true, false, 0);
    EXPECT_EQ(Target(0, 0), Id("Cutoff"));
    // The first macro has only its record's name to go by. For the second, the text in "Caption"
    // goes before the record's name, so "Shown" does not appear.
    EXPECT_EQ(Text("Name1"), "Bright");
    EXPECT_EQ(Text("Name2"), "Sweep");
}

namespace
{
class PerInstrumentMappingFixture : public MappingFixture
{
protected:
    // The only destination sits inside an instrument element that does not match this rig, so the
    // load finds no mapping for it.
    std::string MappingText() const override
    {
        return R"(<rootnode><param name="__HW_Mapped__" dest_slot="current"><instrument name="Zorvek">)"
               R"(<dest name="Cutoff"/></instrument></param></rootnode>)";
    }
    // An id past the catalogue's, which has no page.
    int32_t Instrument() const override { return 9121; }
};
} // namespace

TEST_F(PerInstrumentMappingFixture, AnInstrumentWithoutAPageIsNamedInTheLine)
{
    testkit::LogCapture log("parameters debug\n");
    mManager->LoadCurrentSlot(2, false, false, false, 0);
    // The file maps the product only; the instrument is not in the catalogue: the line names it by its number.
    EXPECT_EQ(Count(log.Lines(), "No mapping for param __HW_Mapped__ in instrument " + std::to_string(Instrument())),
              1u);
}

TEST_F(MappingFixture, ARangeUpdateOverSwitchesMovesTheMacroToWhereEverySwitchKeepsItsState)
{
    mManager->AssignMacroDestination(Macro(0), Id("Switch"), 0);
    ASSERT_EQ(Target(0, 0), Id("Switch"));
    // mY gives the heights of the curve before the update; mMacro and mLastY are what the macro
    // and the last point must be after it.
    struct Case
    {
        const char* mName;
        float mSwitch;
        std::array<float, 3> mY;
        float mMacro;
        float mLastY;
    };
    // Three active points at x = 0, 0.5 and 1.
    const Case cases[] = {
        {"on in the upper half", 1.0f, {0.0f, 1.0f, 1.0f}, 0.5f, 1.0f},
        {"off in the lower half", 0.0f, {0.0f, 1.0f, 1.0f}, 0.0f, 1.0f},
        {"never on: the macro goes to 1 and the curve ends on", 1.0f, {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        mParams.SetFloat(Id("Switch"), c.mSwitch);
        // Half of the scale makes the first three points the active ones, so Y2 is the last height
        // that counts.
        mParams.SetFloat(Id(Companion(0, 0, "Points")), 0.5f);
        for (uint32_t p = 0; p < 3; ++p)
        {
            mParams.SetFloat(Id(Companion(0, 0, "X" + std::to_string(p))), 0.5f * static_cast<float>(p));
            mParams.SetFloat(Id(Companion(0, 0, "Y" + std::to_string(p))), c.mY[p]);
        }
        // For an on switch the macro goes to the first point where the curve is on, x = 0.5; for
        // an off switch to x = 0. A curve that is never on could not keep the switch on, so its
        // last height is raised to 1 and the macro goes to x = 1.
        mManager->UpdateMappingRange(ParamMappingMgr::kWriteMapping, 0, 0);
        EXPECT_FLOAT_EQ(Float(MacroName(0)), c.mMacro) << c.mName;
        EXPECT_FLOAT_EQ(Float(Companion(0, 0, "Y2")), c.mLastY) << c.mName;
        EXPECT_FLOAT_EQ(Float(Companion(0, 0, "Amount")), 1.0f) << c.mName;
    }
}

namespace
{
// Macro families declared in the file: a part stores its targets relative to its own slot.
class FileMacroFamiliesFixture : public MappingFixture
{
protected:
    std::string MappingText() const override
    {
        return R"(<rootnode><param name="__HW_Mapped__" dest_slot="current"><dest name="Cutoff"/></param>)"
               R"(<param name="Macro1_Mapped" dest_slot="current"><dest name="Cutoff"/></param>)"
               R"(<param name="Macro2_Mapped" dest_slot="current"><dest name="Reso"/></param></rootnode>)";
    }
};
} // namespace

TEST_F(FileMacroFamiliesFixture, APartMacroIsRepairedOnItsOwnSlotsTarget)
{
    AddParameters(mParams, kInstrument, kMacros, 1);
    ASSERT_TRUE(mManager->InitializeSlot(1, kInstrument, true));
    mManager->SwapSlotMappings(1);
    const ParamId cutoff = Id("Cutoff") + kParamSlotStride;
    const ParamId mapping = Id(Mapping(0, 0)) + kParamSlotStride;
    mManager->AssignMacroDestination(Macro(0) + kParamSlotStride, cutoff, 0);
    // The part's target is stored relative to its slot. Asking with kAnySlot gives the stored id,
    // that of the main Cutoff; asking with slot 1 adds the offset.
    ASSERT_EQ(mManager->GetMappedTarget(mapping, kAnySlot), Id("Cutoff"));
    ASSERT_EQ(mManager->GetMappedTarget(mapping, 1), cutoff);

    // A minimum below 0 makes the repair necessary, as for the main slot's macro, but on the
    // companion of slot 1.
    mParams.SetFloat(Id(Companion(0, 0, "Min")) + kParamSlotStride, -0.1f);
    EXPECT_TRUE(mManager->UnmapRemapMacro(1, 0));
    EXPECT_EQ(mManager->GetMappedTarget(mapping, 1), cutoff);
    // The repair re-adds the part's parameter, not the main one of the same index.
    EXPECT_TRUE(mManager->IsListened(cutoff));
    EXPECT_FALSE(mManager->IsListened(Id("Cutoff")));
    EXPECT_FLOAT_EQ(mParams.Float(Id(Companion(0, 0, "Min")) + kParamSlotStride), 0.0f);
}

// No source at all is an error only when the instrument declares something that waits for one; an instrument
// with nothing to map says so at info level.
TEST(MappingSources, NoSourceIsAnErrorOnlyWhenTheInstrumentDeclaresSomethingToMap)
{
    struct Case
    {
        int32_t instrument;
        uint32_t roles;
        const char* level;
    };
    // The three instruments differ only in the roles of their second parameter. With no roles
    // there is nothing to map and the line is information; a mapping target or an amount waits for
    // a source, so its absence is an error.
    const Case cases[] = {
        {9101, 0, "info"}, {9102, MappingRole::MappingParam, "error"}, {9103, MappingRole::MappingAmount, "error"}};
    for (const Case& c : cases)
    {
        auto* array = InstrumentParamDescArray::GetInstance();
        // The array is shared by the whole test run, so an instrument made by an earlier run of
        // this test is used again.
        if (!array->HasInstrument(c.instrument))
        {
            array->CreateInstrumentParamDesc(c.instrument);
            InstrumentParamDesc& desc = array->GetInstrumentParamDesc(c.instrument);
            ParamDescriptor plain;
            plain.mName = plain.mDisplayName = "Cutoff";
            desc.AddDescriptor(desc.mVstParamDescriptors, plain, 0);
            ParamDescriptor other;
            other.mName = other.mDisplayName = "Macro1_Mapped1";
            other.mMappingRoles = c.roles;
            desc.AddDescriptor(desc.mVstParamDescriptors, other, 1);
        }
        testkit::TempDir dir;
        FakeParams params;
        FakeHost host;
        // Declared after the parameters and the host it refers to, so it is destroyed before them.
        ParamMappingMgr manager(params, &host.mUndo);
        host.Attach(manager);
        manager.SetMappingFilePath(dir.Write("mapping.pref.xml", RigMappingFile()).string());
        testkit::LogCapture log("parameters debug\n");
        // The result is not looked at; the test is about the line that Init logs and its level.
        manager.Init(c.instrument);
        const auto lines = log.Starting("InitMappableParameters : Couldn't find any mappable parameters.");
        ASSERT_EQ(lines.size(), 1u) << c.instrument;
        EXPECT_EQ(lines.front().level, c.level) << c.instrument;
    }
}

// A macro's first destination holds its total-value companion; a plain parameter is no source and has none.
TEST_F(MappingFixture, TheTotalValueCompanionIsThatOfTheSourcesFirstMapping)
{
    ParamId total = kNoParamId;
    // The companion is that of position 0, even though the macro has further destinations.
    ASSERT_TRUE(mManager->GetTotalValueParam(Macro(1), total));
    EXPECT_EQ(total, Id(Companion(1, 0, "Total")));
    total = kNoParamId;
    EXPECT_FALSE(mManager->GetTotalValueParam(Id("Cutoff"), total));
    // The output argument is left as it was when there is no such companion, so a caller may set a
    // default first.
    EXPECT_EQ(total, kNoParamId);
}

TEST_F(MappingFixture, SelectingASlotTellsTheCallerOfEachSlotLoaded)
{
    mHost.mHasPreset = true;
    mHost.mPreset.mId.mName = "Init";
    struct Case
    {
        int32_t mInstrument;
        bool mMulti;
        std::vector<uint32_t> mSlots;
    };
    // A single preset loads slot 0 only. A multi loads its two parts first and slot 0 last, and
    // the caller hears of each in that order.
    for (const Case& c : {Case {kInstrument, false, {0}}, Case {60, true, {1, 2, 0}}})
    {
        mHost.mPreset.mId.mInstrumentId = c.mInstrument;
        mHost.mPreset.mId.mMode = c.mMulti ? JuceVelmoraLib::PresetDataId::eMode_Multi
                                           : JuceVelmoraLib::PresetDataId::eMode_Single;
        mHost.mPreset.mId.mInstrumentPart1 = c.mMulti ? kInstrument : 0;
        mHost.mPreset.mId.mInstrumentPart2 = c.mMulti ? kInstrument : 0;
        std::vector<uint32_t> loaded;
        // The callback receives the number of each loaded slot; a fresh vector per case keeps the
        // two orders apart.
        mManager->SelectSlot(0, [&](uint32_t slot) { loaded.push_back(slot); });
        EXPECT_EQ(loaded, c.mSlots) << c.mInstrument;
    }
}

// A 37th mapping onto one target is more than the destination records hold: the collection throws the
// allocation failure, while the audio view keeps the first 36.
TEST(MappingDestinations, MoreThanThirtySixOntoOneTargetThrowWhereTheAudioViewKeepsTheFirst)
{
    // 37 macros (of two destinations: a macro has more than one), each with its first onto one target.
    constexpr int32_t kWide = 9137;
    // One more than the 36 records that a collection can hold.
    constexpr uint32_t kWideMacros = 37;
    EnsureInstrument(kWide, kWideMacros, 2);
    const testkit::TempDir dir;
    FakeParams params;
    FakeHost host;
    AddParameters(params, kWide, kWideMacros);
    ParamMappingMgr manager(params, &host.mUndo);
    host.Attach(manager);
    manager.SetMappingFilePath(dir.Write("mapping.pref.xml", RigMappingFile()).string());
    ASSERT_TRUE(manager.Init(kWide));
    ASSERT_TRUE(manager.InitializeSlot(0, kWide, true));
    manager.SwapSlotMappings(0);
    // The helper of the fixture is not available in a plain test, so names are turned into ids
    // from this instrument's own table.
    const auto id = [&](const std::string& name) { return MakeParamId(0, EnsureInstrument(kWide)[name], false); };
    const ParamId cutoff = id("Cutoff");
    // A stored preset may hold them: one target takes a single macro when assigned.
    for (uint32_t m = 0; m < kWideMacros; ++m)
        params.SetRaw(id(Mapping(m, 0)), MakeMappingValue(static_cast<int32_t>(cutoff)));
    // The load may itself run into the full records and throw. The test accepts either outcome, as
    // only the state of the tables matters from here on.
    try
    {
        manager.LoadCurrentSlot(2, false, false, false, 0);
    }
    catch (const std::bad_alloc&)
    {
    }
    // The limit is on the collected records, not on the mappings: all 37 macros must still point
    // to Cutoff.
    for (uint32_t m = 0; m < kWideMacros; ++m)
        ASSERT_EQ(manager.GetMappedTarget(id(Mapping(m, 0)), kAnySlot), cutoff) << m;
    EXPECT_THROW(manager.CollectDestinations(cutoff), std::bad_alloc);
    // With false as the second argument the collection stops at its capacity instead of throwing,
    // so it returns 36 of the 37.
    EXPECT_EQ(manager.CollectDestinations(cutoff, false).Size(), kMaxDestinationRecords);
    // Publishing must succeed with the surplus mapping left out, since a throw here would come
    // from a preset that can be loaded.
    EXPECT_TRUE(manager.PublishAudioView());
}
