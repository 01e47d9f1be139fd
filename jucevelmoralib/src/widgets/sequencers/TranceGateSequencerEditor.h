#pragma once

// The "trance-gate-sequencer-editor" element: a gate pattern of 2 to 32 steps drawn as the segments of a ring,
// clockwise from twelve o'clock. A step is on or off, and an on step may be tied to the next so both sound as one
// gate. Clicks and sweeps along the ring paint, tie and erase steps; the pattern lives in three parameters (on
// bytes, tie bytes, step count), and the playing step is highlighted.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class TranceGateSequencerEditor : public DeclarativeUI::SmartComponent,
                                  public DeclarativeUI::IViewControlledWithParamList
{
public:
    static constexpr std::uint32_t kMaxSteps = 32;
    enum Role
    {
        kSteps = 0,
        kTies,
        kStepCount,
        kCurrentStep,
        kRotateLeft,
        kRotateRight,
        kRoleCount
    };
    struct Pattern
    {
        std::uint32_t count = kMaxSteps;
        std::array<std::uint8_t, kMaxSteps> on {};
        std::array<std::uint8_t, kMaxSteps> tie {};
    };

    static const std::vector<std::string>& RoleNames();
    static DeclarativeUI::SmartComponent* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                                 DeclarativeUI::SShared& context);
    // Throws CException when "steps", "ties" or "nb-steps" is unbound.
    TranceGateSequencerEditor(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                              const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames);
    ~TranceGateSequencerEditor() override;

    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;
    void LayoutChildren() override;
    void PaintComponent(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Rotates the first count steps, ties with them.
    void Rotate(bool left);
    void DuplicateSequence();
    // Lays the segments out again (with the geometry) and the runs of tied steps.
    void Layout(bool geometry);
    void WritePattern();
    // The step whose segment holds the point; -1 for none.
    int StepAt(juce::Point<float> point) const;
    // The step under the angle of the point around the centre.
    int StepAtAngle(juce::Point<float> point) const;

    const Pattern& GetPattern() const { return mPattern; }
    std::uint32_t GetStepCount() const { return mStepCount; }
    std::uint32_t GetCurrentStep() const { return mCurrentStep; }
    int GetDragMode() const { return mDragMode; }
    const juce::Path& GetRunShape(std::uint32_t i) const { return mSteps[i].runShape; }
    juce::Colour GetStepOnColour() const { return mStepOn; }

private:
    struct Step
    {
        float endAngle = 0.0f;
        juce::Path stepShape;
        juce::Path runShape;
    };
    bool HasRole(int role) const
    {
        return mParamIds.size() > static_cast<size_t>(role) && mParamIds[static_cast<size_t>(role)] != -1;
    }
    std::int32_t RoleId(int role) const { return mParamIds[static_cast<size_t>(role)]; }
    juce::Path Segment(float from, float to) const;
    void ClearTiesAround(std::uint32_t i);
    void FillExcluding(juce::Graphics& g, const juce::Path& shape, juce::Colour colour) const;

    Pattern mPattern;
    std::uint32_t mStepCount = kMaxSteps;
    std::uint32_t mCurrentStep = 0;
    std::array<Step, kMaxSteps> mSteps;
    int mDragMode = 0;
    bool mDragBackward = false;
    bool mRestoring = false;
    std::uint32_t mHoverIndex = 0;
    bool mHoverValid = false;
    std::uint32_t mDownIndex = 0;
    bool mDownValid = false;
    bool mDownWasOn = false;
    bool mDownWithLeft = false;
    Pattern mSnapshot;
    juce::Colour mStepOff {0xFF000000u};
    juce::Colour mStepOn {0xFF0000FFu};
    juce::Colour mHover {0xFF00FFFFu};
    juce::Colour mHoverOn {0xFF00FFFFu};
    juce::Colour mCurrentOn {0xFFFFC0CBu};
    juce::Colour mCurrentOff {0xFFFFC0CBu};
    juce::Rectangle<float> mRing;
};
} // namespace JuceVelmoraLib
