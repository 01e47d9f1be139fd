#pragma once

// A value the slider shows but does not edit: the entry titled "feedback", a plain parameter drawn as a marker
// or a span, or a byte string of samples kept as a history and drawn as a range with its mean. The entry titled
// "assigned" shows or hides it.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

#include <cstddef>
#include <vector>

namespace JuceVelmoraLib
{
enum class FeedbackDataType : int
{
    Float = 0,
    Byte = 1
};

class WithFeedback : public SliderFeature
{
public:
    static void AddAttributes(AttributeTable& table);
    static FeedbackDataType ParseDataType(const std::string& text, const std::string& name);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    void SetVisible(bool visible);
    void PaintFeature(juce::Graphics& g);
    void UpdateViewFromModel(std::int32_t paramId);
    void DrawValue(juce::Graphics& g, float value);

    std::int32_t GetFeedbackId() const;
    std::int32_t GetAssignedId() const;
    // The plain feedback value in drawing orientation.
    float GetFeedbackValue();
    // The samples of the feedback parameter's current window; false when it holds no byte string.
    bool ReadWindow(std::vector<float>& samples);
    void ResetStatistics();

    bool mFeedbackReverse = false;
    bool mHideMainParam = false;
    unsigned mSmoothWindow = 0;
    bool mOverModulation = false;
    FeedbackDataType mDataType = FeedbackDataType::Float;
    std::uint64_t mDataOffset = 0;
    std::uint64_t mCurrentDataOffset = 0;
    std::uint64_t mDataSize = 0;
    std::uint64_t mHistorySize = 0;
    juce::Colour mFeedbackColour {0xFFFF0000u};
    bool mHideSliderIfNotAssigned = false;
    bool mVisible = true;
    bool mDisplaySpan = false;
    bool mSmoothSpan = false;
    int mFeedbackIndex = -1;
    int mAssignedIndex = -1;
    SliderSegment mFeedbackStats {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<float> mHistory;
    bool mUseAssignParamAsData = false;
    std::uint64_t mDestinationIndex = 0;

protected:
    float Origin() const;
};
} // namespace JuceVelmoraLib
