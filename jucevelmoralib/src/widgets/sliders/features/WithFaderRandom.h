#pragma once

// Random faders: the fader box with a randomised companion value computed from the entries titled
// "rand-amount", "deviation" and "rand-lock". WithFaderRandom draws the random band and a marker at the random
// value; WithFaderRandomAndTooltip draws the box at the random value, colours it per item, resets the
// deviation when touched and says what was generated in the tooltip.

#include "jucevelmoralib/src/widgets/sliders/features/WithFader.h"

#include <vector>

namespace JuceVelmoraLib
{
class WithFaderRandom : public WithFader
{
public:
    // The fader's entries are not published for the random faders (the tooltip variant included).
    static void AddAttributes(AttributeTable&) {}
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    void UpdateViewFromModel(std::int32_t paramId);
    void PaintFeature(juce::Graphics& g);

    // The random offset for the value v: the deviation, or the triangular sample of it over
    // [-amount * v, amount * (1 - v)] with its mode at 0.
    float RandomOffset(float v) const;
    // The value snapped to the main parameter's items when it has some.
    float SnapToItems(float value);

    int mRandAmountIndex = -1;
    int mDeviationIndex = -1;
    int mRandLockIndex = -1;
    float mAmount = 0.0f;
    float mDeviation = 0.0f;
    bool mLocked = false;
    bool mTriangleRandom = false;
    bool mShowRandomBackground = true;
    bool mScaledRandAmount = true;
    juce::Colour mRandColour {0x00000000u};
    juce::Colour mRandFaderColour {0x00000000u};

protected:
    std::int32_t IdAt(int index) const;
    float MainValue();
};

class WithFaderRandomAndTooltip : public WithFaderRandom
{
public:
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    void PaintFeature(juce::Graphics& g);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId);

    // The random value before snapping: the value moved by the amount times the deviation or its sample.
    float RandomValue(float v) const;
    void ResetDeviation();
    // The random value on octave steps 0, 0.25 ... 1, rounded towards the middle.
    static float OctaveStep(float value);

    bool mIsOctave = false;
    bool mOff = false;
    std::vector<juce::Colour> mDiscreteColours;
    juce::Colour mOffColour {0x00FFFFFFu};

private:
    juce::Colour ColourOf(float value, juce::Colour base);
    std::string GeneratedText();
};
} // namespace JuceVelmoraLib
