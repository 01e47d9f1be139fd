/*
 * Connects the meter ballistics of the base class to the images that MeterImages loads and paints.
 * The level and peak hooks turn each new value into a frame index when there is a strip, and
 * painting reads those stored indices. With fewer than two images the indices are left alone and
 * the level itself cuts the picture.
 */
#include "jucevelmoralib/src/widgets/meters/ImageVuMeter.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
ImageVuMeter::~ImageVuMeter() = default;

void ImageVuMeter::ReadAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    // The base goes first: Load measures the peak frames along mVertical, and the line after it
    // needs mPeakHoldTicks.
    IVuMeter::ReadAttributes(element, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto& numbers = context.mDoubleConstants;
    const int count = XMLUtils::GetOptionalAttributeWithMax<int>("image-nb", element, style, 0, numbers, INT_MAX);
    const std::string foreground = XMLUtils::GetOptionalStringAttribute(context, "fg-image", element, style, "");
    const int overlap = XMLUtils::GetOptionalAttributeWithMax<int>("peak-image-overlap", element, style, 0, numbers,
                                                                   INT_MAX);
    const std::string peak = XMLUtils::GetOptionalStringAttribute(context, "peak-image", element, style, "");
    mImages.Load(*this, mVertical, foreground, count, peak, overlap);
    // Replaces the base's rule, which also asks for a cursor size; with a strip the images decide
    // the size of the peak.
    mShowPeak = mPeakHoldTicks > 0;
}

void ImageVuMeter::OnLevelChanged()
{
    if (mImages.mImageCount >= 2)
        mImages.mFrameIndex = mImages.LevelFrame(mLevel);
}

void ImageVuMeter::OnPeakChanged()
{
    if (mImages.mImageCount >= 2)
        mImages.mPeakFrameIndex = mImages.PeakFrameOf(mPeak);
}

bool ImageVuMeter::NeedsRepaint(float oldValue, float newValue, bool isPeak)
{
    // Compares with the stored frame, so it has to run before the hooks. With 10 images, 0.42 and
    // 0.47 both give frame 5 and cause no repaint.
    if (mImages.mImageCount >= 2)
        return isPeak ? mImages.PeakFrameOf(newValue) != mImages.mPeakFrameIndex
                      : mImages.LevelFrame(newValue) != mImages.mFrameIndex;
    return std::abs(oldValue - newValue) > 1e-5f;
}

void ImageVuMeter::PaintComponent(juce::Graphics& g)
{
    if (!mImages.HasForeground(*this))
        return;
    SmartComponent::PaintComponent(g);
    mImages.Paint(g, *this, {mVertical, mInvert, mShowPeak, mLevel, mPeak, mPeakCursorFraction}, nullptr);
}
} // namespace JuceVelmoraLib
