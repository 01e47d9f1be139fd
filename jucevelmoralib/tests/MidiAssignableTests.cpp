// When a bound widget assigns instead of editing.
#include "jucevelmoralib/src/DeclarativeUI/MidiAssignable.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::MidiAssignable;

// A mode counts only together with its own permission: learn mode with mIsMidiAssignable, mode B
// with mCanMapB or mCanMapA, mode C with mCanMapC. One such pair is enough, whatever the other
// modes say.
TEST(MidiAssignableTest, AssigningNeedsAModeTheParameterTakesPartIn)
{
    struct Case
    {
        // The rows below fill these by position, and mCanMapB comes before mCanMapA, so reordering
        // the fields would silently change what the rows mean.
        bool mLearnModeOn, mIsMidiAssignable, mModeBOn, mCanMapB, mCanMapA, mModeCOn, mCanMapC;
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
        record.mLearnModeOn = c.mLearnModeOn;
        record.mIsMidiAssignable = c.mIsMidiAssignable;
        record.mModeBOn = c.mModeBOn;
        record.mCanMapB = c.mCanMapB;
        record.mCanMapA = c.mCanMapA;
        record.mModeCOn = c.mModeCOn;
        record.mCanMapC = c.mCanMapC;
        // Prints the row number. This works because c is a reference into the array; a copy would
        // have an unrelated address.
        EXPECT_EQ(record.IsAssigning(), c.mAssigning) << &c - cases;
    }
}

TEST(MidiAssignableTest, EitherMappingSwitchCountsAndTheLastModeThatAppliesGivesTheColour)
{
    // Values are alpha, red, green, blue: neutral is fully transparent, the other two are half
    // transparent.
    const juce::Colour neutral(0x00FFFFFFu);
    const juce::Colour assigned(0x80FF0000u);
    const juce::Colour unassigned(0x808A2BE2u);
    struct Case
    {
        const char* what;
        // Applied to a default record, so a case names just the fields it turns on.
        void (*set)(MidiAssignable&);
        bool assigning;
        juce::Colour colour;
    };
    // Assigning and colour are separate answers: a parameter that is a map target only is
    // assigning yet stays neutral.
    const Case cases[] = {
        {"no mode", [](MidiAssignable& r) { r.mIsMidiAssignable = r.mCanMapB = r.mCanMapC = true; }, false, neutral},
        {"first mapping switch, macro-mappable", [](MidiAssignable& r) { r.mCanMapB = r.mModeAOn = true; }, true,
         unassigned},
        {"first mapping switch, map target only", [](MidiAssignable& r) { r.mCanMapA = r.mModeAOn = true; }, true,
         neutral},
        {"second mapping switch, already mapped",
         [](MidiAssignable& r) { r.mCanMapB = r.mModeBOn = r.mIsMapped = true; }, true, assigned},
        {"mapping target", [](MidiAssignable& r) { r.mCanMapB = r.mModeAOn = r.mIsMapTarget = true; }, true, assigned},
        {"learning wins over mapping",
         [](MidiAssignable& r) { r.mCanMapB = r.mModeAOn = r.mIsMapped = r.mIsMidiAssignable = r.mLearnModeOn = true; },
         true, unassigned},
        {"transfer wins over learning",
         [](MidiAssignable& r) {
             r.mIsMidiAssignable = r.mLearnModeOn = true;
             // A controller number is set while learning, yet the result is unassigned, because
             // mode C is applied later and decides.
             r.mCC = 7;
             r.mCanMapC = r.mModeCOn = true;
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
