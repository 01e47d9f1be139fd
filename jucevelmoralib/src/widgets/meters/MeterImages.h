#pragma once

// The images of the image meters: a foreground image cut to the level or a strip with a frame per level
// step, and a peak image or a strip of peak frames laid along the meter; loading and painting.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
struct MeterImages
{
    struct PeakFrame
    {
        juce::Image mImage;
        float mOffset = 0.0f;
        float mSize = 0.0f;
    };

    // What a paint needs of the meter.
    struct Look
    {
        bool mVertical = true;
        bool mInvert = false;
        bool mShowPeak = false;
        float mLevel = 0.0f;
        float mPeak = 0.0f;
        float mCursorFraction = 0.1f;
    };

    // Registers the images under "fg-image" and "peak-image"; throws CException when one cannot be found.
    void Load(DeclarativeUI::SmartComponent& owner, bool vertical, const std::string& foreground, int count,
              const std::string& peak, int overlap);
    // Takes every peak frame from the strip again, keeping offsets and sizes.
    void ReloadPeakFrames(DeclarativeUI::SmartComponent& owner);
    int LevelFrame(float value) const;
    int PeakFrameOf(float value) const;
    // The foreground image of the current frame is there.
    bool HasForeground(const DeclarativeUI::SmartComponent& owner) const;
    // The level rectangle of a meter without a strip, in pixels.
    juce::Rectangle<int> LevelBounds(const DeclarativeUI::SmartComponent& owner, const Look& look) const;
    // Paints the foreground and the peak. Without a foreground image nothing is drawn and the answer is false.
    // The peak without an image is filled with the fallback colour when one is given.
    bool Paint(juce::Graphics& g, DeclarativeUI::SmartComponent& owner, const Look& look,
               const juce::Colour* peakFallback) const;

    int mImageCount = 0;
    int mFrameIndex = 1;
    std::vector<PeakFrame> mPeakFrames;
    int mPeakFrameIndex = -1;
};
} // namespace JuceVelmoraLib
