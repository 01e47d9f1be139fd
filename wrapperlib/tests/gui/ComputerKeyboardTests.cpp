// The computer keyboard inside the standalone host: one note per held key, octave keys with their limits,
// releases before an octave change, modifiers and other hosts leaving the keys alone; and the controller's
// virtual-keyboard note.
#include "wrapperlib/src/GUI/ComputerKeyboard.h"

#include "wrapperlib/tests/ControllerTestHost.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using WrapperLib::ComputerKeyboard;

namespace
{
// The scan code, not the key code, picks what a key does: kA plays a note, while the next two step
// the octave down and up.
constexpr int kA = 30;
constexpr int kZ = 44;
constexpr int kX = 45;

struct Note
{
    int note;
    bool pressed;
    bool force;
    bool operator==(const Note& other) const
    {
        return note == other.note && pressed == other.pressed && force == other.force;
    }
};

// Drives a keyboard whose view of held keys, modifiers and modal windows comes from this struct
// instead of the real machine. The callbacks capture this, so a rig must not be copied or moved.
// The keyboard is declared last and so destroyed first, while the state its callbacks use still
// exists.
struct KeyboardRig
{
    explicit KeyboardRig(bool standalone = true)
        : keyboard(
              [this](int note, bool pressed, bool force) {
                  notes.push_back({note, pressed, force});
              },
              standalone)
    {
        keyboard.mIsKeyDown = [this](int code) { return down.count(code) != 0; };
        keyboard.mIsModifierHeld = [this] { return modifierHeld; };
        keyboard.mModalCount = [] { return 0; };
    }
    // Marks the key as held before passing it on, so that a later check for lifted keys finds it
    // down. Pressing the same key again leaves the set unchanged, which imitates auto-repeat.
    bool Press(int scanCode, int keyCode = 'A', int modifiers = 0)
    {
        down.insert(keyCode);
        return keyboard.HandleKey(keyCode, scanCode, juce::ModifierKeys(modifiers));
    }
    // The keyboard gets no key-up event: it polls mIsKeyDown, so the key has to leave the set
    // first.
    void Lift(int keyCode)
    {
        down.erase(keyCode);
        keyboard.ReleaseLiftedKeys();
    }

    std::vector<Note> notes;
    std::set<int> down;
    bool modifierHeld = false;
    ComputerKeyboard keyboard;
};
} // namespace

TEST(ComputerKeyboard, AHeldKeyPlaysOneNoteAndItsReleaseEndsIt)
{
    KeyboardRig rig;
    EXPECT_TRUE(rig.Press(kA));
    // Repeats of a held key are still consumed (true) but add no second note.
    EXPECT_TRUE(rig.Press(kA));
    EXPECT_TRUE(rig.Press(kA));
    EXPECT_EQ(rig.notes, (std::vector<Note> {{48, true, false}}));
    rig.Lift('A');
    EXPECT_EQ(rig.notes.back(), (Note {48, false, true}));
    // Unknown keys and keys without an entry are left to the view.
    EXPECT_FALSE(rig.Press(-1));
    EXPECT_FALSE(rig.Press(2));
}

TEST(ComputerKeyboard, OctaveKeysStopAtTheirLimitsAndReleaseFirst)
{
    KeyboardRig rig;
    // From octave 0, three steps reach -3 and the fourth press is refused. Five steps up then give
    // -3 + 5 = 2, the upper limit. Z and X are never lifted here, so a held octave key steps again
    // on each press.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rig.Press(kZ, 'Z'));
    EXPECT_EQ(rig.keyboard.GetOctave(), -3);
    EXPECT_FALSE(rig.Press(kZ, 'Z'));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(rig.Press(kX, 'X'));
    EXPECT_EQ(rig.keyboard.GetOctave(), 2);
    EXPECT_FALSE(rig.Press(kX, 'X'));

    KeyboardRig fresh;
    EXPECT_TRUE(fresh.Press(kA));
    EXPECT_TRUE(fresh.Press(kX, 'X'));
    // A was never lifted, yet it plays again: the octave step ended note 48, so the key counts as
    // new and sounds 48 + 12 = 60.
    EXPECT_TRUE(fresh.Press(kA));
    EXPECT_EQ(fresh.notes, (std::vector<Note> {{48, true, false}, {48, false, true}, {60, true, false}}));
}

TEST(ComputerKeyboard, ModifiersAndOtherHostsLeaveTheKeysAlone)
{
    KeyboardRig rig;
    EXPECT_FALSE(rig.Press(kA, 'A', juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE(rig.Press(kZ, 'Z', juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE(rig.notes.empty());
    EXPECT_TRUE(rig.Press(kA));
    // A release waits while a modifier is held.
    rig.modifierHeld = true;
    rig.keyboard.ReleaseAll();
    // The one entry is the press, so the release was held back and not lost: the next call
    // delivers it.
    EXPECT_EQ(rig.notes.size(), 1u);
    rig.modifierHeld = false;
    rig.keyboard.ReleaseAll();
    EXPECT_EQ(rig.notes.back(), (Note {48, false, true}));

    KeyboardRig elsewhere(false);
    EXPECT_FALSE(elsewhere.Press(kA));
    EXPECT_TRUE(elsewhere.notes.empty());
}

using VirtualKeyboardNote = ctltest::ControllerFixture;

TEST_F(VirtualKeyboardNote, PressesAndReleasesTheNoteParameter)
{
    Initialize();
    const WrapperLib::ParamId first = mController->IdOf("KeyboardNote1");
    ASSERT_NE(first, WrapperLib::kNoParamId);
    mController->SetNoteKeyState(3, true, false);
    // Note parameters are reached by adding the offset to the first id, so their ids must be
    // consecutive. A press stores 100 / 127, about 0.787.
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(first + 3), 100.0f / 127.0f);
    mController->SetNoteKeyState(3, false, false);
    EXPECT_FLOAT_EQ(mController->GetParamFloatValue(first + 3), 0.0f);
    // Offsets outside the keyboard do nothing.
    EXPECT_NO_THROW(mController->SetNoteKeyState(-1, true, false));
    EXPECT_NO_THROW(mController->SetNoteKeyState(128, true, false));
}
