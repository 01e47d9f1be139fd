#include "jucevelmoralib/src/widgets/meters/ImageVuMeter.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <climits>
#include <cmath>
#include <filesystem>

namespace JuceVelmoraLib
{
ImageVuMeter::~ImageVuMeter() = default;

void ImageVuMeter::ReadAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    IVuMeter::ReadAttributes(element, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto& numbers = context.mDoubleConstants;
    const int count = XMLUtils::GetOptionalAttributeWithMax<int>("image-nb", element, style, 0, numbers, INT_MAX);
    const std::string foreground = XMLUtils::GetOptionalStringAttribute(context, "fg-image", element, style, "");
    const int overlap = XMLUtils::GetOptionalAttributeWithMax<int>("peak-image-overlap", element, style, 0, numbers, INT_MAX);
    const std::string peak = XMLUtils::GetOptionalStringAttribute(context, "peak-image", element, style, "");
    LoadImages(foreground, count, peak, overlap);
    mShowPeak = mPeakHoldTicks > 0;
}

void ImageVuMeter::LoadImages(const std::string& foreground, int count, const std::string& peak, int overlap)
{
    mImageCount = count;
    if (!foreground.empty())
    {
        if (count > 1 && !SetImagePathAndLoad("fg-image", foreground))
            THROW_CEXCEPTION("Can't find image strip " + foreground + " for vumeter " + GetNameUtf8());
        if (count <= 1 && !SetImagePath("fg-image", foreground, true))
            THROW_CEXCEPTION("Can't find image " + foreground + " for vumeter " + GetNameUtf8());
    }
    std::string peakName = peak;
    if (peakName.empty())
    {
        if (count > 1 && !foreground.empty())
        {
            const std::filesystem::path path(foreground);
            peakName = (path.parent_path() / path.stem()).string() + std::to_string(count) + path.extension().string();
        }
        else
            peakName = foreground;
    }
    if (peakName.empty())
        return;
    // A filmstrip file is never a single image.
    const bool stripFile = juce::String(peakName).endsWithIgnoreCase(".astr");
    if (!stripFile && SetImagePath("peak-image", peakName, false))
    {
        mPeakFrames.clear();
        return;
    }
    if (count <= 1 || !SetImagePathAndLoad("peak-image", peakName))
        THROW_CEXCEPTION("Can't find image " + peakName + " for vumeter " + GetNameUtf8());
    mPeakFrames.assign(static_cast<size_t>(count - 1), {});
    int sum = 0;
    for (int j = count - 2; j >= 0; --j)
    {
        const juce::Image frame = GetImageFromStrip("peak-image", j + 1);
        const int size = frame.isValid() ? (mVertical ? frame.getHeight() : frame.getWidth()) : 0;
        mPeakFrames[static_cast<size_t>(j)] = {frame, static_cast<float>(sum), static_cast<float>(size)};
        sum += size - (j > 0 ? overlap : 0);
    }
    // A strip of empty frames has nothing to place.
    const float scale = sum != 0 ? 1.0f / static_cast<float>(sum) : 0.0f;
    for (PeakFrame& frame : mPeakFrames)
    {
        frame.mOffset *= scale;
        frame.mSize *= scale;
    }
}

int ImageVuMeter::LevelFrame(float value) const
{
    return juce::jlimit(0, mImageCount - 1, static_cast<int>(static_cast<float>(mImageCount) * value)) + 1;
}

int ImageVuMeter::PeakFrameOf(float value) const
{
    return juce::jlimit(0, mImageCount - 1, static_cast<int>(static_cast<float>(mImageCount) * value)) - 1;
}

void ImageVuMeter::OnLevelChanged()
{
    if (mImageCount >= 2)
        mFrameIndex = LevelFrame(mLevel);
}

void ImageVuMeter::OnPeakChanged()
{
    if (mImageCount >= 2)
        mPeakFrameIndex = PeakFrameOf(mPeak);
}

bool ImageVuMeter::NeedsRepaint(float oldValue, float newValue, bool isPeak)
{
    if (mImageCount >= 2)
        return isPeak ? PeakFrameOf(newValue) != mPeakFrameIndex : LevelFrame(newValue) != mFrameIndex;
    return std::abs(oldValue - newValue) > 1e-5f;
}

void ImageVuMeter::PaintComponent(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const int n = mImageCount;
    const float v = juce::jlimit(0.0f, 1.0f, mLevel);
    juce::Rectangle<int> level(0, 0, w, h);
    if (n < 2)
    {
        if (mVertical)
        {
            const int lh = static_cast<int>(static_cast<float>(h) * v);
            level = {0, mInvert ? 0 : h - lh, w, lh};
        }
        else
        {
            const int lw = static_cast<int>(static_cast<float>(w) * v);
            level = {mInvert ? w - lw : 0, 0, lw, h};
        }
    }
    const juce::Image image = n >= 2 ? GetImageFromStrip("fg-image", mFrameIndex) : GetImage("fg-image");
    if (!image.isValid() || w <= 0 || h <= 0)
        return;
    SmartComponent::PaintComponent(g);
    const int iw = image.getWidth();
    const int ih = image.getHeight();
    g.drawImage(image, level.getX(), level.getY(), level.getWidth(), level.getHeight(), level.getX() * iw / w,
                level.getY() * ih / h, level.getWidth() * iw / w, level.getHeight() * ih / h);

    const float pk = juce::jlimit(0.0f, 1.0f, mPeak);
    if (!mShowPeak || !(pk > mLevel))
        return;
    const int i = mPeakFrameIndex;
    if (mPeakFrames.empty())
    {
        const juce::Image peak = GetImage("peak-image");
        if (!peak.isValid())
            return;
        juce::Rectangle<int> rect;
        if (n < 2)
        {
            const float f = mPeakCursorFraction;
            rect = mVertical ? juce::Rectangle<int>(0, static_cast<int>((1.0f - pk) * static_cast<float>(h)), w,
                                                    static_cast<int>(static_cast<float>(h) * f))
                             : juce::Rectangle<int>(static_cast<int>(static_cast<float>(w) * pk - static_cast<float>(w) * f), 0,
                                                    static_cast<int>(static_cast<float>(w) * f), h);
        }
        else
        {
            if (mFrameIndex >= i + 2 || i < 0)
                return;
            const float step = 1.0f / static_cast<float>(n - 1);
            rect = mVertical ? juce::Rectangle<int>(0, static_cast<int>(std::ceil((1.0f - (i + 1) * step) * h)), w,
                                                    static_cast<int>(std::ceil(h * step)))
                             : juce::Rectangle<int>(static_cast<int>(std::ceil((i + 1) * step * w)), 0,
                                                    static_cast<int>(std::ceil(w * step)), h);
        }
        const int pw = peak.getWidth();
        const int ph = peak.getHeight();
        g.drawImage(peak, rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight(), rect.getX() * pw / w,
                    rect.getY() * ph / h, std::max(1, rect.getWidth() * pw / w), std::max(1, rect.getHeight() * ph / h));
        return;
    }
    if (i < 0 || mFrameIndex >= i + 2 || i >= static_cast<int>(mPeakFrames.size()))
        return;
    const PeakFrame& frame = mPeakFrames[static_cast<size_t>(i)];
    if (!frame.mImage.isValid())
        return;
    const juce::Rectangle<int> rect =
        mVertical ? juce::Rectangle<int>(0, static_cast<int>(h * frame.mOffset), w, static_cast<int>(std::ceil(h * frame.mSize)))
                  : juce::Rectangle<int>(static_cast<int>(w * frame.mOffset), 0, static_cast<int>(std::ceil(w * frame.mSize)), h);
    g.drawImage(frame.mImage, rect.toFloat());
}
} // namespace JuceVelmoraLib
