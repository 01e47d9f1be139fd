// The plug-in's own keyboard: a press carries velocity 100, and a released key is released again only when
// forced.
#include "ControllerTestHost.h"

#include "wrapperlib/src/Params/IParamListener.h"

#include <gtest/gtest.h>

#include <vector>

using namespace WrapperLib;

namespace
{
// Records the values it is told in order. A value that is not a float is stored as -1, which no
// key level between 0 and 1 can be mistaken for.
class NoteListener : public IParamListener
{
public:
    void ParamChangedNotification(ParamId, const ParamValue& value, int) override
    {
        mValues.push_back(value.IsFloat() ? value.GetFloat() : -1.0f);
    }
    std::vector<float> mValues;
};

class NoteKeyTest : public ctltest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        Initialize();
    }
};
} // namespace

TEST_F(NoteKeyTest, APressWritesVelocity100AndAReleasedKeyIsReleasedAgainOnlyWhenForced)
{
    const ParamId first = mController->IdOf("KeyboardNote1");
    ASSERT_NE(first, kNoParamId);
    // The note ids follow each other, so the key at offset 60 lies 60 ids after KeyboardNote1,
    // which is offset 0.
    const ParamId note = first + 60;
    NoteListener listener;
    mController->GetParamManager().AddParamListener(note, &listener);

    mController->SetNoteKeyState(60, true, false);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(note), 100.0f / 127.0f);
    mController->SetNoteKeyState(60, false, false);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(note), 0.0f);
    EXPECT_EQ(listener.mValues, (std::vector<float> {100.0f / 127.0f, 0.0f}));

    mController->SetNoteKeyState(60, false, false);
    // The value is already 0, so the unforced release tells the listener nothing and the count
    // stays at 2. The forced one reports 0 again although nothing changed.
    EXPECT_EQ(listener.mValues.size(), 2u);
    mController->SetNoteKeyState(60, false, true);
    EXPECT_EQ(listener.mValues, (std::vector<float> {100.0f / 127.0f, 0.0f, 0.0f}));
    // Offsets outside the keyboard name no note.
    mController->SetNoteKeyState(128, true, false);
    mController->SetNoteKeyState(-1, true, false);
    // Key 127 is the last one, and 128 lies just past it. Its 0 shows that the press of 128 was
    // dropped and not moved onto the nearest key.
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(first + 127), 0.0f);
}
