#pragma once

// A row of bars, one per bound parameter, drawn with the mouse: a harmonic spectrum editor with pencil, line,
// reset and scale tools, restrictions that lock groups of harmonics, waveform presets and an eased animation
// towards new values. A shift turns it into a phase editor whose bars show the values rotated.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class Histogram : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    enum Tool : int
    {
        kPencil = 0,
        kLine = 1,
        kReset = 2,
        kScale = 3,
        kByModifiers = 4,
    };
    static constexpr int kTickMs = 50;

    // Throws CException on a bar count below 1, a count that differs from the parameters, or a "shift" that is
    // not a finite number.
    static Histogram* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                             DeclarativeUI::SShared& context);
    Histogram(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
              const std::vector<std::int32_t>& paramIds, int barCount, bool isSigned, float shift, bool feedbackMode);
    ~Histogram() override;

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void SwitchRestriction(int mode);
    void Animate();
    // Writes the presets' values to every bar, ignoring restrictions and the shift.
    void ApplyPreset(const std::vector<float>& values);
    // Bar n (from 1) of each preset.
    static std::vector<float> PresetValues(const std::string& preset, int barCount);
    static bool IsRestricted(int mode, int harmonic);
    void SetBar(int bar, float level);
    // False at a zero size.
    bool PositionToBar(juce::Point<float> position, int& bar, float& level) const;
    void UpdateTooltip(float x);
    // One animation step; false once every bar reached its target.
    bool AnimationStep();
    bool IsAnimating() const { return isTimerRunning(); }

    std::vector<std::int32_t> mParamIds;
    int mBarCount = 0;
    bool mSigned = false;
    float mShift = 0.0f;
    bool mFeedbackMode = false;
    std::string mTooltipName;
    float mDefaultValue = 0.0f;
    std::vector<float> mValues;
    std::vector<float> mSnapshot;
    std::vector<float> mTargets;
    std::vector<bool> mRestricted;
    int mTool = kPencil;
    int mRestriction = 0;
    bool mPressed = false;
    bool mDragged = false;
    int mDownBar = -1;
    float mDownLevel = 0.0f;
    int mCurrentBar = -1;
    float mCurrentLevel = 0.0f;
    float mPreviousY = 0.0f;
    int mAnimationStep = 0;

    DeclarativeUI::Signal<void()> mAnimationTriggered;

private:
    void timerCallback() override;
    void EditAt(juce::Point<float> position, const juce::MouseEvent& e);
    // The normalised value of a discrete bar at a step, rotated by half its steps, within 0..1.
    static float RotatedStep(int step, int count, bool addOddStep);
    // A shifted display value of 0 shows as 1 when the bar stood above the default.
    float CorrectShifted(int bar, float displayed) const;
    void Write(int bar, float value, bool notify);
    void EndGestures();

    std::set<int> mOpenGestures;
};
} // namespace JuceVelmoraLib
