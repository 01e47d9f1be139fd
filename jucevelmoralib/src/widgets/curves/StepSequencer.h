#pragma once

// The step sequencer ("step-sequencer"): one child slider per step, each bound to its own step parameter.
// The sequencer lays them out, paints the grid, the step backgrounds, the playing-step trail, the axis and the
// inactive steps, colours each slider (normal, accent, playing), widens linked steps, and turns strokes
// across the sliders into edits of several steps (draw, line, reset). Its own parameters are the length, the
// playing position, one link and one accent flag per step and two grid choices.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class StepSequencer : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    struct Attributes
    {
        juce::Colour mAccentColour {0x00000000u};
        juce::Colour mCurrentColour {0x00000000u};
        juce::Colour mAxisColour {0x00000000u};
        bool mDrawGradient = true;
        float mGradientAlpha = 0.3f;
        float mResetValue = 0.5f;
        float mStepMargin = 4.0f;
        bool mGlowOnAxis = false;
        unsigned mMaxStep = 0;
        unsigned mMinStep = 0;
        bool mLink = true;
        bool mAccent = true;
        bool mAutoLayout = false;
        bool mUniformStepsColour = false;
        juce::Colour mGridColour {0x00000000u};
        unsigned mHorizontalGrid = 1;
        unsigned mVerticalGrid = 1;
    };
    enum Tool
    {
        kDrawTool = 0,
        kLineTool = 1,
        kResetTool = 2,
        kSliderTool = 3
    };

    static StepSequencer* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                 DeclarativeUI::SShared& context);
    static Attributes ReadAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);
    // Throws CException for fewer than 2 steps, too few flags or choice items that are not integers.
    StepSequencer(const std::string& name, const Attributes& attributes,
                  DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& ids);
    ~StepSequencer() override;

    // Throws CException when the children are not one per step.
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOverlay(juce::Graphics& g) override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // The slot bodies.
    void SelectCurrentTool(int tool);
    void EraseAll();
    void Randomize();
    void Shift(bool left);
    // Sets a step's normalised value (clamped), beginning the slider's gesture the first time.
    void SetStep(int step, float value);
    // The step under an x of the sequencer.
    int StepAt(int x) const;
    // The value of a step as the shift reads it.
    float StepValue(int step);
    // Ends the gestures of every touched slider.
    void EndTouchedGestures();
    // Values in [0, 1) for "Randomize"; the toolkit's random generator by default.
    void SetRandomSource(std::function<float()> source) { mRandom = std::move(source); }

    // The column colour for column i of count columns.
    static juce::Colour ColumnColour(juce::Colour grid, unsigned count, unsigned i);

    int GetSteps() const { return mSteps; }
    int GetLength() const { return mLength; }
    int GetPlayingStep() const { return mPlayingStep; }
    int GetTool() const { return mTool; }
    unsigned GetColumnCount() const { return mColumns; }
    unsigned GetRowCount() const { return mRows; }
    const std::vector<std::uint8_t>& GetColumnChoices() const { return mColumnChoices; }
    DeclarativeUI::SmartComponent* GetStepComponent(int step) const;
    size_t GetTouchedCount() const { return mTouched.size(); }

private:
    void RefreshFromModel();
    void Recolour();
    void ApplyStroke(int x, int y);
    void SetSliderDragging(bool on);
    static std::vector<std::uint8_t> ChoiceList(IParameterController& controller, const std::string& name);

    Attributes mAttributes;
    std::vector<std::int32_t> mIds;
    int mSteps = 0;
    int mLinkIndex = 2;
    int mAccentIndex = 0;
    int mChoiceIndex = 0;
    std::vector<float> mLinks;
    std::vector<float> mAccents;
    std::vector<int> mNaturalWidths;
    int mLength = 0;
    int mPlayingStep = 0;
    unsigned mColumns = 1;
    unsigned mRows = 1;
    std::vector<std::uint8_t> mColumnChoices;
    std::vector<std::uint8_t> mRowChoices;
    juce::Colour mStepBackground;
    juce::Colour mStepFill;
    juce::Colour mStepDisabled;
    int mTool = kDrawTool;
    int mSelectedTool = kDrawTool;
    int mStartStep = 0;
    float mStartValue = 0.0f;
    int mCurrentStep = 0;
    float mCurrentValue = 0.0f;
    // The sliders a stroke or slot wrote, with whether the sequencer began their gesture.
    std::vector<std::pair<DeclarativeUI::SmartComponent*, bool>> mTouched;
    std::vector<DeclarativeUI::SmartComponent*> mSliders;
    std::function<float()> mRandom;
};
} // namespace JuceVelmoraLib
