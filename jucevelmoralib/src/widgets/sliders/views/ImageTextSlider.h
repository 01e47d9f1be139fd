#pragma once

// The image-text view: the value as a row of digit glyphs from one strip (frames 1-10 the digits, 11 the minus
// sign, 12 a blank position, 13 the decimal point), right-aligned with blanks in front.

#include "jucevelmoralib/src/widgets/sliders/views/ImageSlider.h"

#include <cstdint>
#include <vector>

namespace JuceVelmoraLib
{
class ImageTextSlider : public ImageSlider
{
public:
    using ImageSlider::ImageSlider;

    // The glyph row of the displayed value: one frame number per position (left to right), and the frame of
    // the decimal point with the point position, when a point shows.
    struct Row
    {
        std::vector<std::uint64_t> mFrames;
        bool mPoint = false;
        std::int64_t mPointPosition = 0;
    };
    Row ComputeRow();

    void enablementChanged() override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    float mDigitHeightRatio = 1.0f;
    float mImageHorizontalSpacing = 0.85f;
    bool mSignedDigits = true;
    bool mDisplayZeroWithMinusSign = true;
    std::int32_t mFloatPrecision = 0;
    std::uint64_t mNbDigits = 3;
    std::uint64_t mMinusImageIndex = 11;
    std::uint64_t mBlankImageIndex = 12;
    std::uint64_t mDotImageIndex = 13;

private:
    void UpdateCursor();
};

template <>
struct SliderViewKey<ImageTextSlider>
{
    static constexpr std::string_view kKey = "imagetextslider";
};
} // namespace JuceVelmoraLib
