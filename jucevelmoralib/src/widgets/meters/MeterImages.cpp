/*
 * Loads a meter's foreground and peak pictures and paints them for a given level and peak. An
 * image count of two or more selects a strip, where the caller stores the results of LevelFrame
 * and PeakFrameOf in the index fields before Paint; otherwise one image is cut to the level. The
 * peak comes from a strip of separately placed frames, or from a slice of a single image. An empty
 * mPeakFrames tells Paint that the peak is not a strip.
 */
#include "jucevelmoralib/src/widgets/meters/MeterImages.h"

#include "basictools/CException.h"

#include <cmath>
#include <filesystem>

namespace JuceVelmoraLib
{
void MeterImages::Load(DeclarativeUI::SmartComponent& owner, bool vertical, const std::string& foreground, int count,
                       const std::string& peak, int overlap)
{
    mImageCount = count;
    const std::string name = owner.GetNameUtf8();
    if (!foreground.empty())
    {
        if (count > 1 && !owner.SetImagePathAndLoad("fg-image", foreground))
            THROW_CEXCEPTION("Can't find image strip " + foreground + " for vumeter " + name);
        if (count <= 1 && !owner.SetImagePath("fg-image", foreground, true))
            THROW_CEXCEPTION("Can't find image " + foreground + " for vumeter " + name);
    }
    std::string peakName = peak;
    if (peakName.empty())
    {
        // Without a peak name a strip meter derives one from the foreground and the count:
        // "meter.png" with 12 images gives "meter12.png". A derived name that cannot be loaded
        // throws just like a given one.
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
    // A single image is tried first, and only a failure leads on to the strip, which needs a count
    // above 1.
    if (!stripFile && owner.SetImagePath("peak-image", peakName, false))
    {
        mPeakFrames.clear();
        return;
    }
    if (count <= 1 || !owner.SetImagePathAndLoad("peak-image", peakName))
        THROW_CEXCEPTION("Can't find image " + peakName + " for vumeter " + name);
    mPeakFrames.assign(static_cast<size_t>(count - 1), {});
    int sum = 0;
    // Runs from the highest frame down, so that one gets offset 0, the top of a vertical meter.
    // Three frames of 20 pixels with an overlap of 5 start at 0, 15 and 30 and end at 50; scaled
    // by 1/50 the offsets are 0, 0.3 and 0.6, each with size 0.4. The last frame subtracts no
    // overlap, so the sum is the full length.
    for (int j = count - 2; j >= 0; --j)
    {
        const juce::Image frame = owner.GetImageFromStrip("peak-image", j + 1);
        const int size = frame.isValid() ? (vertical ? frame.getHeight() : frame.getWidth()) : 0;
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

// The offsets are fractions of the meter, so they stay right as long as the new frames keep their
// proportions.
void MeterImages::ReloadPeakFrames(DeclarativeUI::SmartComponent& owner)
{
    for (size_t i = 0; i < mPeakFrames.size(); ++i)
        mPeakFrames[i].mImage = owner.GetImageFromStrip("peak-image", static_cast<int>(i) + 1);
}

// Gives a strip index from 1 to mImageCount, which must be at least 1. With 10 images 0 gives 1,
// 0.42 gives 5, and 1 is limited to 10.
int MeterImages::LevelFrame(float value) const
{
    return juce::jlimit(0, mImageCount - 1, static_cast<int>(static_cast<float>(mImageCount) * value)) + 1;
}

int MeterImages::PeakFrameOf(float value) const
{
    return juce::jlimit(0, mImageCount - 1, static_cast<int>(static_cast<float>(mImageCount) * value)) - 1;
}

bool MeterImages::HasForeground(const DeclarativeUI::SmartComponent& owner) const
{
    return (mImageCount >= 2 ? owner.GetImageFromStrip("fg-image", mFrameIndex) : owner.GetImage("fg-image")).isValid();
}

juce::Rectangle<int> MeterImages::LevelBounds(const DeclarativeUI::SmartComponent& owner, const Look& look) const
{
    const int w = owner.getWidth();
    const int h = owner.getHeight();
    if (mImageCount >= 2)
        return {0, 0, w, h};
    // Example for a height of 200 and a level of 0.25: the rectangle is 50 high and starts at 150,
    // or at 0 when inverted.
    const float v = juce::jlimit(0.0f, 1.0f, look.mLevel);
    if (look.mVertical)
    {
        const int lh = static_cast<int>(static_cast<float>(h) * v);
        return {0, look.mInvert ? 0 : h - lh, w, lh};
    }
    const int lw = static_cast<int>(static_cast<float>(w) * v);
    return {look.mInvert ? w - lw : 0, 0, lw, h};
}

bool MeterImages::Paint(juce::Graphics& g, DeclarativeUI::SmartComponent& owner, const Look& look,
                        const juce::Colour* peakFallback) const
{
    const int w = owner.getWidth();
    const int h = owner.getHeight();
    const int n = mImageCount;
    if (w <= 0 || h <= 0)
        return false;
    const juce::Rectangle<int> level = LevelBounds(owner, look);
    const juce::Image image = n >= 2 ? owner.GetImageFromStrip("fg-image", mFrameIndex) : owner.GetImage("fg-image");
    const bool drawn = image.isValid();
    if (drawn)
    {
        const int iw = image.getWidth();
        const int ih = image.getHeight();
        // The source rectangle is the level rectangle scaled to image pixels, so the picture is
        // cut and not squeezed. A strip frame is drawn whole, since its level rectangle is the
        // entire component.
        g.drawImage(image, level.getX(), level.getY(), level.getWidth(), level.getHeight(), level.getX() * iw / w,
                    level.getY() * ih / h, level.getWidth() * iw / w, level.getHeight() * ih / h);
    }
    else if (peakFallback == nullptr)
        return false;

    const float pk = juce::jlimit(0.0f, 1.0f, look.mPeak);
    // A peak that does not stand above the bar is not drawn.
    if (!look.mShowPeak || !(pk > look.mLevel))
        return drawn;
    const int i = mPeakFrameIndex;
    if (!mPeakFrames.empty())
    {
        // The bar's frame for a value is the peak index plus 2, so this skips a peak in the same
        // step as the bar or below it.
        if (i < 0 || mFrameIndex >= i + 2 || i >= static_cast<int>(mPeakFrames.size()))
            return drawn;
        const PeakFrame& frame = mPeakFrames[static_cast<size_t>(i)];
        // Offsets round down and sizes round up, so a frame never gets less than its share of
        // pixels.
        const juce::Rectangle<int> rect = look.mVertical
                                              ? juce::Rectangle<int>(0, static_cast<int>(h * frame.mOffset), w,
                                                                     static_cast<int>(std::ceil(h * frame.mSize)))
                                              : juce::Rectangle<int>(static_cast<int>(w * frame.mOffset), 0,
                                                                     static_cast<int>(std::ceil(w * frame.mSize)), h);
        if (frame.mImage.isValid())
            g.drawImage(frame.mImage, rect.toFloat());
        return drawn;
    }
    juce::Rectangle<int> rect;
    if (n < 2)
    {
        // The cursor lies just below the peak value: at 0.75 on a length of 200 with a fraction of
        // 0.05, it covers 50 to 60 from the top, or 140 to 150 from the left.
        const float f = look.mCursorFraction;
        const float fw = static_cast<float>(w);
        const float fh = static_cast<float>(h);
        rect = look.mVertical
                   ? juce::Rectangle<int>(0, static_cast<int>((1.0f - pk) * fh), w, static_cast<int>(fh * f))
                   : juce::Rectangle<int>(static_cast<int>(fw * pk - fw * f), 0, static_cast<int>(fw * f), h);
    }
    else
    {
        if (mFrameIndex >= i + 2 || i < 0)
            return drawn;
        // The n images leave n - 1 peak cells, as index -1 has none. On a vertical meter 200 high
        // with 5 images, each cell is 50 high and cell 0 starts at 150.
        const float step = 1.0f / static_cast<float>(n - 1);
        rect = look.mVertical ? juce::Rectangle<int>(0, static_cast<int>(std::ceil((1.0f - (i + 1) * step) * h)), w,
                                                     static_cast<int>(std::ceil(h * step)))
                              : juce::Rectangle<int>(static_cast<int>(std::ceil((i + 1) * step * w)), 0,
                                                     static_cast<int>(std::ceil(w * step)), h);
    }
    const juce::Image peak = owner.GetImage("peak-image");
    if (peak.isValid())
    {
        const int pw = peak.getWidth();
        const int ph = peak.getHeight();
        // The slice is taken from the same relative place in the peak image. At least one source
        // pixel is kept, because a thin cursor over a smaller image would otherwise round to 0.
        g.drawImage(peak, rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight(), rect.getX() * pw / w,
                    rect.getY() * ph / h, std::max(1, rect.getWidth() * pw / w),
                    std::max(1, rect.getHeight() * ph / h));
    }
    else if (peakFallback != nullptr)
    {
        g.setColour(*peakFallback);
        g.fillRect(rect);
    }
    return drawn;
}
} // namespace JuceVelmoraLib
