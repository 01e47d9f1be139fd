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
