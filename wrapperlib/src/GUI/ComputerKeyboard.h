#pragma once

// The computer keyboard as a small piano inside the maker's standalone host: fifteen keys, matched by their
// physical position (scan code), play notes from C upwards; two keys shift the octave. Notes go to the
// controller's virtual-keyboard notes through a sink. Everything does nothing outside the standalone host.

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

namespace WrapperLib
{
class ComputerKeyboard : private juce::Timer, private juce::FocusChangeListener
{
public:
    // note offset 0..127, pressed, force (release even when already released).
    using NoteSink = std::function<void(int note, bool pressed, bool force)>;
    static constexpr int kLowerOctaveScanCode = 44;
    static constexpr int kRaiseOctaveScanCode = 45;
    static constexpr int kMinOctave = -3;
    static constexpr int kMaxOctave = 2;
    static constexpr int kModalCheckMs = 50;

    ComputerKeyboard(NoteSink sink, bool standalone);
    ~ComputerKeyboard() override;

    // A key the view's shortcuts left: true when the keyboard used it. scanCode -1 is an unknown key.
    bool HandleKey(int keyCode, int scanCode, juce::ModifierKeys modifiers);
    // Releases the pressed keys that are no longer held.
    void ReleaseLiftedKeys();
    void ReleaseAll();
    int GetOctave() const { return mOctave; }
    bool IsActive() const { return mStandalone && mSink != nullptr; }

    // Seams, the toolkit's answers by default: whether a key code is down, whether a modifier is held, how
    // many modal components are active.
    std::function<bool(int keyCode)> mIsKeyDown;
    std::function<bool()> mIsModifierHeld;
    std::function<int()> mModalCount;

private:
    struct Key
    {
        int mScanCode;
        int mNoteOffset;
        bool mPressed = false;
        int mKeyCode = -1;
    };
    void timerCallback() override;
    void globalFocusChanged(juce::Component* focused) override;
    void Release(Key& key);

    NoteSink mSink;
    int mOctave = 0;
    std::array<Key, 15> mKeys;
    bool mStandalone = false;
};
} // namespace WrapperLib
