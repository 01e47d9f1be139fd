#pragma once

// The classic knob and fader: one component bound to one parameter and drawn in one of nine styles (a knob
// from an image strip, vertical and horizontal faders and bars, a draggable value text, a draggable icon).
// A press opens the host gesture and the release closes it; drags move the value with fine tune, discrete
// steps and wrapping; a double click resets; a released slider may glide back to its default; the value text
// can be typed.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/PotardMapper.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class Slider;

// Moves a released slider to its parameter's default in 10 ms steps.
class TimerReset : public juce::Timer
{
public:
    explicit TimerReset(Slider& slider) : mSlider(slider) {}
    void timerCallback() override;

    Slider& mSlider;
    std::int32_t mResetMs = -1;
    std::int32_t mStepsLeft = 0;
    float mTarget = 0.0f;
    // The parameter the glide started for.
    std::int32_t mParamId = -1;
};

struct SliderSettings
{
    std::int32_t mStyle = 0;
    float mInnerWidth = 1.0f;
    std::int32_t mShiftPx = 0;
    bool mReverse = false;
    bool mCircular = false;
    bool mFineTune = true;
    bool mFollowMouse = false;
    bool mUnboundedDrag = true;
    std::string mImage;
    std::int32_t mImageNb = 0;
    bool mShowGhost = false;
    bool mHasMapping = false;
    MappingTools::PotardMapper mMapper;
    std::int32_t mPrecision = -1;
    std::int32_t mFineTunePrecision = -1;
    std::int32_t mResetMs = -1;
    std::int32_t mFaderCursorSize = 0;
    std::int32_t mDiscreteValueOffset = 0;
    float mOrigin = 0.0f;
    std::int32_t mCroppingMin = 0;
    std::int32_t mCroppingMax = 0;
};

class Slider : public DeclarativeUI::SmartComponent,
               public DeclarativeUI::IViewControlled,
               public juce::TextEditor::Listener
{
public:
    enum Style : std::int32_t
    {
        kRotaryKnob = 0,
        kVerticalFader = 1,
        kVerticalBar = 2,
        kVerticalFaderAndBar = 3,
        kHorizontalFader = 4,
        kHorizontalBar = 5,
        kHorizontalFaderAndBar = 6,
        kDraggableText = 7,
        kDraggableIcon = 8,
    };

    Slider(const std::string& name, const SliderSettings& settings,
           DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    Slider(const std::string& name, const SliderSettings& settings,
           DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds);
    ~Slider() override;

    // The "knob" and "fader" elements. Throws CException on a bad description.
    static Slider* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                          DeclarativeUI::SShared& context);
    // A knob without an image draws the image-less bar; one with an image needs a frame count unless it is
    // drawn by its own code (knobNeedsImage false).
    static SliderSettings ReadSettings(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context,
                                       bool knobNeedsImage = true);
    // Loads the settings' image or image strip; throws CException when it is not found.
    void LoadSettingsImage(const SliderSettings& settings, const std::string& title);

    // The displayed value of a parameter value: snapped to the discrete steps, mirrored when reversed.
    float DiscretizeValue(float value) const;
    float GetDisplayedValue();
    // Writes a displayed value to the parameter and emits the value signals.
    virtual void SetValue(float displayed);
    virtual float GetDragSensitivity(const juce::MouseEvent& e);
    // The digits only the fine-tune precision shows.
    float RoundToPrecision(float plainValue) const;
    float PlainValue(float normalised) const { return mMapper.NormalizedToMapped(normalised); }

    void UpdateViewFromModel(std::int32_t paramId) override;
    void SetGhostValue(std::int32_t paramId, float value);
    std::string GetParamValueText(std::int32_t paramId) override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void inputAttemptWhenModal() override;
    bool hitTest(int x, int y) override;

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void SetSizeFromImage(const std::string& role) override;

    using DeclarativeUI::IViewControlled::CreateSignal;
    bool CreateSignal(const std::string& name) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;
    void SetValueEditorVisible(bool visible);

    // The rectangle of the fader cursor image for the value.
    juce::Rectangle<int> FaderCursorBounds(int imageWidth, int imageHeight, float value) const;

    std::int32_t GetStyle() const { return mStyle; }
    // The frames of the image strip; 0 for a single image.
    std::int32_t GetImageNb() const { return mImageNb; }
    std::int32_t GetCurrentFrame() const { return mCurrentFrame; }
    bool IsGestureOpen() const { return mGestureOpen; }
    juce::TextEditor* GetValueEditor() const { return mValueEditor.get(); }
    const MappingTools::PotardMapper& GetMapper() const { return mMapper; }
    TimerReset& GetResetTimer() { return mResetTimer; }

    // Set by other components; the slider honours them.
    bool mDragLocked = false;
    bool mClickJumpsOutsideCursorOnly = true;
    void SetUnboundedDrag(bool on) { mUnboundedDrag = on; }

    // The id of the entry the slider edits.
    std::int32_t ActiveParamId() const;
    // The binding of one of the slider's ids; null when it has none.
    IParameterController* ControllerOf(std::int32_t paramId) const;

protected:
    // MIDI-learn overlay colour when the overlay applies.
    std::optional<juce::Colour> MidiLearnOverlay(juce::Graphics& g);

    std::int32_t mDiscreteValueCount = -1;
    std::int32_t mDiscreteValueOffset = 0;
    bool mFineTuneActive = false;

private:
    friend class TimerReset;
    void Init(const SliderSettings& settings);
    bool IsAssigning();
    void EndGesture();
    bool IsVertical() const;
    bool IsHorizontal() const { return mStyle >= kHorizontalFader && mStyle <= kHorizontalFaderAndBar; }
    int FrameOf(float displayed) const;
    void PaintVerticalBar(juce::Graphics& g, float value);
    void PaintHorizontalBar(juce::Graphics& g, float value);
    void PaintDraggableText(juce::Graphics& g);
    void PaintDraggableIcon(juce::Graphics& g, float value);
    void PaintStripFrame(juce::Graphics& g, float value);
    void PaintFaderCursor(juce::Graphics& g, float value);
    juce::Colour GhostColour(juce::Colour base) const;

    bool mDragged = false;
    std::int32_t mImageNb = 0;
    std::int32_t mNbDiscretizationSteps = -1;
    float mGuiOldValueNormalized = 0.0f;
    float mLastScreenX = 0.0f;
    float mLastScreenY = 0.0f;
    std::int32_t mStyle = kRotaryKnob;
    bool mReverse = false;
    bool mCircular = false;
    std::int32_t mFaderCursorSize = 0;
    MappingTools::PotardMapper mMapper;
    float mFineTuneRemainder = 0.0f;
    bool mFineTuneEnabled = true;
    bool mFollowMouse = false;
    TimerReset mResetTimer {*this};
    float mOrigin = 0.0f;
    std::int32_t mCurrentFrame = 1;
    std::int32_t mCroppingMin = 0;
    std::int32_t mCroppingMax = 0;
    std::unique_ptr<DeclarativeUI::Signal<void(double, double)>> mValueScaledChanged;
    std::unique_ptr<juce::TextEditor> mValueEditor;
    juce::Colour mFocusedBgColour {kUnsetColour};
    juce::Colour mFocusedBorderColour {kUnsetColour};
    bool mTypeValue = false;
    bool mShowGhost = false;
    float mGhostValue = -1.0f;
    std::int32_t mGhostFrame = 1;
    float mInnerWidth = 1.0f;
    std::int32_t mShiftPx = 0;
    std::int32_t mReferenceHeight = 0;
    bool mUnboundedDrag = true;
    bool mGestureOpen = false;
    // The parameter the open gesture began on.
    std::int32_t mGestureParamId = -1;
};
} // namespace JuceVelmoraLib
