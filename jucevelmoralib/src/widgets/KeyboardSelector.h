#pragma once

// The "keyboardselector" element: a drawn mini keyboard on which the mouse edits a key zone (first and last
// note), a root note and two fading widths at the zone's ends, all plug-in parameters. Keys in the zone show
// in the active colours, pressed notes in the pressed colours. In the real keyboard mode the keys are played
// instead, through a block of note parameters.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/keyboards/IKeyboard.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

struct KeyboardSelectorAttributes
{
    // Throws CException on a bad description; messages start with the component name and ": ".
    void Read(const rapidxml::xml_node<char>* node, const std::string& name, DeclarativeUI::SShared& context);

    std::uint8_t mKeyCount = 0;
    std::uint8_t mFirstKey = 0;
    float mBlackHeight = 0.5f;
    float mBlackWidth = 0.7f;
    std::int32_t mBlackHeightReduction = 1;
    bool mFillBlackNotes = true;
    bool mBlackActiveContour = true;
    juce::Colour mWhiteInactive;
    juce::Colour mWhiteActive;
    juce::Colour mBlackInactive;
    juce::Colour mBlackActive;
    juce::Colour mWhitePressedActive;
    juce::Colour mWhitePressedInactive;
    juce::Colour mBlackPressedActive;
    juce::Colour mBlackPressedInactive;
    juce::Colour mRootInactive;
    juce::Colour mRootActive;
    juce::Colour mCBorderColour {0u};
    juce::Colour mFadingColour {0x00FFFFFFu};
    juce::Colour mFadingBarColour {0x00FFFFFFu};
    bool mIsRealKeyboard = false;
    bool mHideWhenAllRangeAvailable = false;
    bool mMouseInteraction = true;
    bool mConstantSpacedNotes = false;
};

class KeyboardSelector : public DeclarativeUI::SmartComponent,
                         public DeclarativeUI::IViewControlledWithParamList,
                         public KeyboardSelectorAttributes
{
public:
    enum Role
    {
        kFirstNote = 0,
        kLastNote,
        kRootNote,
        kLowFading,
        kHighFading,
        kNotePressed,
        kRoleCount
    };
    enum Mode
    {
        kZoneStart = 0,
        kZoneEnd = 1,
        kRoot = 2,
        kLowFade = 3,
        kHighFade = 4,
        kMoveZone = 7
    };

    static KeyboardSelector* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                    DeclarativeUI::SShared& context);
    KeyboardSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames,
                     const KeyboardSelectorAttributes& attributes);
    // Releases a note held in the real keyboard mode.
    ~KeyboardSelector() override;

    virtual void ComputeKeyRectangles();
    virtual void ComputeRootMarker();
    virtual void PaintWhiteKeys(juce::Graphics& g);
    virtual void PaintBlackKeys(juce::Graphics& g);
    virtual void PaintRootMarker(juce::Graphics& g);
    virtual void PaintFading(juce::Graphics& g);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    // The note under x: the first key whose right edge reaches x, a black key over it when it starts left
    // of x; past the last key first key + key count (127 at most).
    int NoteAt(float x) const;
    void SetActiveZone(int first, int last);
    static int NoteOfValue(float value);

    int GetZoneFirst() const { return mZoneFirst; }
    int GetZoneLast() const { return mZoneLast; }
    int GetRoot() const { return mRoot; }
    int GetMode() const { return mMode; }
    int GetHeldNote() const { return mHeldNote; }
    bool IsPressed(int note) const { return note >= 0 && note < 128 && mPressed.test(static_cast<size_t>(note)); }
    const juce::Rectangle<int>& GetKeyRectangle(int note) const { return mKeyRectangles[static_cast<size_t>(note)]; }
    const juce::Rectangle<int>& GetRootMarker() const { return mRootMarker; }

private:
    bool Has(int role) const { return mParamIds[static_cast<size_t>(role)] != -1; }
    std::int32_t Id(int role) const { return mParamIds[static_cast<size_t>(role)]; }
    int RoleNote(int role);
    void WriteRole(int role, float value, bool notify);
    void Apply(std::int32_t paramId);
    void MouseStep(const juce::MouseEvent& e, bool drag);
    void ChooseMode(const juce::MouseEvent& e);
    // Writes a zone parameter and emits its signal; false when nothing was to be done.
    void WriteZoneParameter(int role, int note, bool drag);
    void PlayNote(int note);
    void ReleaseHeldNote();
    void EmitZone(int first, int last);
    void EmitRoot(int root);
    int LastKey() const { return mFirstKey + mKeyCount - 1; }
    bool OnKeyboard(int note) const { return note >= mFirstKey && note <= LastKey(); }
    int WhiteIndex(int note) const;
    float WhiteWidth() const;

    int mZoneFirst = 0;
    int mZoneLast = 127;
    int mLowFadingEnd = 0;
    int mHighFadingStart = 127;
    int mRoot = 255;
    int mWhiteKeyCount = 0;
    float mFadingBarRatio = 0.0f;
    int mMode = 0;
    bool mZoneMoveArmed = false;
    int mLastMoveNote = 0;
    int mHeldNote = 255;
    std::bitset<128> mPressed;
    std::array<juce::Rectangle<int>, 128> mKeyRectangles {};
    juce::Rectangle<int> mRootMarker;
    std::int32_t mUpdatingParam = -1;
    bool mReadingState = false;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t, std::int32_t)>> mZoneDragged;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mRootDragged;
};
} // namespace JuceVelmoraLib
