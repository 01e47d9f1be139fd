/*
 * Turns key presses into notes for the sink and remembers which keys are down, so that each
 * sounding note can be ended later. Notes end through ReleaseLiftedKeys, which asks whether each
 * pressed key is still down, or through ReleaseAll, on an octave change or when a menu takes the
 * focus. A timer covers the time a modal component is open.
 */
#include "wrapperlib/src/GUI/ComputerKeyboard.h"

namespace WrapperLib
{
ComputerKeyboard::ComputerKeyboard(NoteSink sink, bool standalone)
    : mIsKeyDown([](int keyCode) { return juce::KeyPress::isKeyCurrentlyDown(keyCode); }),
      mIsModifierHeld([] { return juce::ModifierKeys::currentModifiers.isAnyModifierKeyDown(); }),
      mModalCount([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }),
      mSink(std::move(sink)), mKeys {{{30, 48},
                                      {17, 49},
                                      {31, 50},
                                      {18, 51},
                                      {32, 52},
                                      {33, 53},
                                      {20, 54},
                                      {34, 55},
                                      {21, 56},
                                      {35, 57},
                                      {22, 58},
                                      {36, 59},
                                      {37, 60},
                                      {24, 61},
                                      {38, 62}}},
      mStandalone(standalone)
{
    // Registered even when the keyboard is inactive, so the destructor can remove it without a
    // condition.
    juce::Desktop::getInstance().addFocusChangeListener(this);
    // Outside the standalone host there is nothing to watch.
    if (IsActive())
        startTimer(kModalCheckMs);
}

ComputerKeyboard::~ComputerKeyboard()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    stopTimer();
}

bool ComputerKeyboard::HandleKey(int keyCode, int scanCode, juce::ModifierKeys modifiers)
{
    if (!IsActive() || modifiers.isAnyModifierKeyDown() || scanCode < 0)
        return false;
    // At the lowest octave this test fails, the key matches nothing in mKeys either, and the call
    // returns false. The upper limit works alike.
    if (scanCode == kLowerOctaveScanCode && mOctave > kMinOctave)
    {
        // Has to come before the octave changes: Release computes the note from the current
        // mOctave, so a later release would end a different note from the one started.
        ReleaseAll();
        --mOctave;
        return true;
    }
    if (scanCode == kRaiseOctaveScanCode && mOctave < kMaxOctave)
    {
        ReleaseAll();
        ++mOctave;
        return true;
    }
    for (Key& key : mKeys)
    {
        if (key.mScanCode != scanCode)
            continue;
        // A held key repeats; its note sounds once.
        if (key.mPressed)
            return true;
        key.mPressed = true;
        // Keys are matched by scan code, but mIsKeyDown takes a key code, so the code of this
        // press is kept for ReleaseLiftedKeys.
        key.mKeyCode = keyCode;
        // Offsets 48 to 62 with octaves -3 to 2 give notes from 48 - 36 = 12 to 62 + 24 = 86,
        // inside 0..127.
        mSink(key.mNoteOffset + mOctave * 12, true, false);
        return true;
    }
    return false;
}

void ComputerKeyboard::Release(Key& key)
{
    key.mPressed = false;
    mSink(key.mNoteOffset + mOctave * 12, false, true);
}

void ComputerKeyboard::ReleaseLiftedKeys()
{
    if (!IsActive() || mIsModifierHeld())
        return;
    for (Key& key : mKeys)
        if (key.mPressed && !mIsKeyDown(key.mKeyCode))
            Release(key);
}

void ComputerKeyboard::ReleaseAll()
{
    if (!IsActive() || mIsModifierHeld())
        return;
    for (Key& key : mKeys)
        if (key.mPressed)
            Release(key);
}

void ComputerKeyboard::timerCallback()
{
    // Key-up events do not reach the view while a modal component has the keyboard.
    if (IsActive() && mModalCount() > 0)
        ReleaseLiftedKeys();
}

void ComputerKeyboard::globalFocusChanged(juce::Component* focused)
{
    // A pop-up menu taking the focus ends the notes held meanwhile.
    // The toolkit names its menu windows "menu".
    if (focused != nullptr && focused->getName() == "menu")
        ReleaseAll();
}
} // namespace WrapperLib
