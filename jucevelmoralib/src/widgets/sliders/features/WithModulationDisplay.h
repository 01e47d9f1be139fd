#pragma once

// The modulation routed to the slider's parameter: while the modulation manager has a source selected, the
// amount (the entry titled "mod-amount", optionally switched by "mod-activated") is drawn as a span from the
// slider's value and pointer edits go to it, held at the zero amount and where the modulated range reaches an
// end. The engine's modulated result is drawn as feedback.

#include "jucevelmoralib/src/widgets/sliders/features/ModulationManagerDest.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithFeedback.h"

namespace JuceVelmoraLib
{
class WithModulationDisplay : public WithFeedback, public ModulationManagerDest
{
public:
    // The value the amount span starts from: the slider's GUI value of its current entry.
    virtual float GetModulationBase();
    virtual float ScaleModulationAmount(float amount);

    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    void PaintFeature(juce::Graphics& g);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId);
    float GetDragSensitivity(const juce::MouseEvent& e, std::int32_t paramId);
    SliderOffsetResult OffsetValue(float base, float offset, std::int32_t paramId);
    void GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos);
    void UpdateViewFromModel(std::int32_t paramId);
    void SetAmountBipolar(bool bipolar);

    int GetAmountParamIndex() override { return mAmountIndex; }
    int GetActivationParamIndex() override { return mActivationIndex; }
    int GetAssignedParamIndex() override { return mAssignedIndex; }
    void SetDestinationIndex(std::uint64_t index) override;
    float GetNeutralAmount() override { return 0.5f; }
    void SetModulationActive(bool active) override;

    std::int32_t GetAmountId() const;
    std::int32_t GetActivationId() const;
    // The amount entry's value in GUI orientation; 0.5 (none) without a bound amount.
    float GetAmount();
    // 2a - 1, negated with "mod-reverse".
    float GetSignedAmount();
    bool IsActivated();

    juce::Colour mModColour {0xFFE88723u};
    juce::Colour mInactiveColour {0xFFA0A0A0u};
    juce::Colour mNoAmountColour {0xFFA0A0A0u};
    juce::Colour mHoverColour {0x00FFFFFFu};
    int mAmountClick = 0;
    int mBaseClick = 1;
    bool mModReverse = false;
    bool mShowEmptyAmount = false;
    bool mUseDestIndexAsFeedbackOffset = false;
    float mRangeMultiplier = 1.0f;
    float mDeadZone = 0.075f;
    int mAmountIndex = 0;
    int mActivationIndex = 0;
    bool mActive = false;
    bool mBipolarAmount = false;
    bool mAssignAlwaysOn = false;
    DeclarativeUI::Signal<void(int)> mHasModulation;
    float mLastAmount = 0.5f;
    bool mLastActivated = false;
    bool mShowSliderWhenAssigning = false;

private:
    void EmitHasModulation(bool withActivation);
};
} // namespace JuceVelmoraLib
