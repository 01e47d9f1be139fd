// When a bound widget assigns instead of editing.
#include "jucevelmoralib/src/DeclarativeUI/MidiAssignable.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::MidiAssignable;

TEST(MidiAssignableTest, AssigningNeedsAModeTheParameterTakesPartIn)
{
    struct Case
    {
        bool mLearn, mAssignable, mMap, mMappable, mMapTarget, mTransfer, mTransferable;
        bool mAssigning;
    };
    const Case cases[] = {
        {false, true, false, true, true, false, true, false}, // no mode
        {true, true, false, false, false, false, false, true},
        {true, false, false, false, false, false, false, false}, // learn mode, parameter not learnable
        {false, false, true, true, false, false, false, true},
        {false, false, true, false, true, false, false, true},
        {false, false, true, false, false, false, false, false},
        {false, false, false, false, false, true, true, true},
        {false, false, false, false, false, true, false, false},
        {true, false, true, false, false, true, true, true},
    };
    for (const Case& c : cases)
    {
        MidiAssignable record;
        record.mLearnMode = c.mLearn;
        record.mAssignable = c.mAssignable;
        record.mMapMode = c.mMap;
        record.mMappable = c.mMappable;
        record.mMapAssignTarget = c.mMapTarget;
        record.mTransferMode = c.mTransfer;
        record.mPartTransferable = c.mTransferable;
        EXPECT_EQ(record.IsAssigning(), c.mAssigning) << &c - cases;
    }
}

TEST(MidiAssignableTest, EitherMappingSwitchCountsAndTheLastModeThatAppliesGivesTheColour)
{
    const juce::Colour neutral(0x00FFFFFFu);
    const juce::Colour assigned(0x80FF0000u);
    const juce::Colour unassigned(0x808A2BE2u);
    struct Case
    {
        const char* what;
        void (*set)(MidiAssignable&);
        bool assigning;
        juce::Colour colour;
    };
    const Case cases[] = {
        {"no mode", [](MidiAssignable& r) { r.mAssignable = r.mMappable = r.mPartTransferable = true; }, false,
         neutral},
        {"first mapping switch, macro-mappable", [](MidiAssignable& r) { r.mMappable = r.mMapAvailable = true; }, true,
         unassigned},
        {"first mapping switch, map target only",
         [](MidiAssignable& r) { r.mMapAssignTarget = r.mMapAvailable = true; }, true, neutral},
        {"second mapping switch, already mapped",
         [](MidiAssignable& r) { r.mMappable = r.mMapMode = r.mMacroAssigned = true; }, true, assigned},
        {"mapping target", [](MidiAssignable& r) { r.mMappable = r.mMapAvailable = r.mMapTarget = true; }, true,
         assigned},
        {"learning wins over mapping",
         [](MidiAssignable& r) {
             r.mMappable = r.mMapAvailable = r.mMacroAssigned = r.mAssignable = r.mLearnMode = true;
         },
         true, unassigned},
        {"transfer wins over learning",
         [](MidiAssignable& r) {
             r.mAssignable = r.mLearnMode = true;
             r.mControllerNumber = 7;
             r.mPartTransferable = r.mTransferMode = true;
         },
         true, unassigned},
    };
    for (const Case& c : cases)
    {
        MidiAssignable record;
        c.set(record);
        EXPECT_EQ(record.IsAssigning(), c.assigning) << c.what;
        EXPECT_EQ(record.GetMidiLearnColour(), c.colour) << c.what;
    }
}
