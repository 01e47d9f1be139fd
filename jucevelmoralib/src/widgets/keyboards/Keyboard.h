#pragma once

// An on-screen piano keyboard drawn from bitmap files: every key is a parameter-bound button of its own that
// shows an "up" image while released and a "down" image while pressed; the keys are found by scanning a folder
// of images whose names carry each key's MIDI note and position. Pressing a key writes the velocity from the
// click height into its parameter, releasing writes 0, and dragging glides from key to key.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"
#include "jucevelmoralib/src/widgets/keyboards/IKeyboard.h"

#include <map>
#include <memory>
#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class KeyboardKey : public ButtonControlled
{
public:
    // Throws CException for a discrete parameter.
    KeyboardKey(const std::string& name, std::int32_t note, DeclarativeUI::IParameterControllerGenerator* generator,
                std::int32_t paramId);

    // 0 .. 127; 0 is the note-off.
    void SendVelocity(std::uint32_t velocity);
    // A key never toggles itself: only its parameter changes its state.
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    std::int32_t mNote = 0;
};

class Keyboard : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener, public IKeyboard
{
public:
    struct KeyInfo
    {
        std::string mDownImage;
        std::string mDownBottomImage;
        std::int32_t mDownX = -1;
        std::string mUpImage;
        std::string mUpBottomImage;
        std::int32_t mUpX = -1;
        KeyboardKey* mTopKey = nullptr;
        KeyboardKey* mBottomKey = nullptr;
        std::int32_t mXOn = 0;
        std::int32_t mXOff = 0;
        std::int32_t mWOn = 0;
        std::int32_t mHOn = 0;
        std::int32_t mWOff = 0;
        std::int32_t mHOff = 0;
    };
    struct HeldNote
    {
        std::int32_t mNote = 0;
        std::int32_t mX = -1;
        std::int32_t mY = -1;
    };
    struct Settings
    {
        std::string mImagePath;
        std::int32_t mFirstParamId = -1;
        std::int32_t mMidiFirst = 0;
        std::int32_t mKeyCount = 0;
        float mScaleKeysPosX = 1.0f;
        bool mTransparency = false;
        bool mAdjustSpacing = false;
        std::int32_t mMinimalSpacing = 0;
        std::int32_t mDragMargin = 10;
        bool mOnly200pImages = true;
    };

    // Throws CException when the folder cannot be found or its file names are not well formed.
    Keyboard(const std::string& name, const Settings& settings,
             DeclarativeUI::IParameterControllerGenerator* generator);
    ~Keyboard() override;
    static Keyboard* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                            DeclarativeUI::SShared& context);

    void InitAsynchronouslyAtTheEnd() override;
    void LayoutChildren() override;
    void ApplyKeyBounds(std::int32_t note, bool pressed);
    int GetVelocity(bool isBlackKey, bool plainScale, const int& y, const int& keyHeight) override;

    void onToggleStateChanged(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    void NoteOnMouse(std::int32_t note, std::int32_t velocity, std::int32_t parent);
    void NoteOffMouse(std::int32_t parent);
    void SwitchDraggedNote(KeyboardKey& parent, KeyboardKey& target, std::int32_t current, const juce::MouseEvent& e);

    const std::map<std::int32_t, KeyInfo>& GetKeyInfos() const { return mKeyInfos; }
    const std::map<std::uint32_t, HeldNote>& GetHeldNotes() const { return mHeldNotes; }

private:
    void Scan(const std::string& folder, const std::string& prefix);
    KeyboardKey* MakeKey(const std::string& name, std::int32_t note, std::int32_t paramId, const std::string& down,
                         const std::string& up);
    void BringToFront(juce::Component* component);

    std::map<std::int32_t, KeyInfo> mKeyInfos;
    std::map<std::uint32_t, HeldNote> mHeldNotes;
    DeclarativeUI::IParameterControllerGenerator* mGenerator = nullptr;
    Settings mSettings;
    std::int32_t mMinX = 0;
    bool mHasBottomParts = false;
};
} // namespace JuceVelmoraLib
