#pragma once

// A level meter drawn from a foreground image (cut to the level) or an image strip (one frame per level
// step), with a peak image or a peak image strip whose frames sit along the meter.

#include "jucevelmoralib/src/widgets/meters/IVuMeter.h"

#include <vector>

namespace JuceVelmoraLib
{
class ImageVuMeter : public IVuMeter
{
public:
    struct PeakFrame
    {
        juce::Image mImage;
        float mOffset = 0.0f;
        float mSize = 0.0f;
    };

    using IVuMeter::IVuMeter;
    ~ImageVuMeter() override;

    static ImageVuMeter* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                DeclarativeUI::SShared& context)
    {
        return IVuMeter::Create<ImageVuMeter>(element, name, context);
    }

    void ReadAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context) override;
    // Throws CException for an image that cannot be found.
    void LoadImages(const std::string& foreground, int count, const std::string& peak, int overlap);
    bool NeedsRepaint(float oldValue, float newValue, bool isPeak) override;
    void OnLevelChanged() override;
    void OnPeakChanged() override;
    void PaintComponent(juce::Graphics& g) override;

    int GetFrameIndex() const { return mFrameIndex; }
    int GetPeakFrameIndex() const { return mPeakFrameIndex; }
    const std::vector<PeakFrame>& GetPeakFrames() const { return mPeakFrames; }

private:
    int LevelFrame(float value) const;
    int PeakFrameOf(float value) const;

    int mImageCount = 0;
    int mFrameIndex = 1;
    std::vector<PeakFrame> mPeakFrames;
    int mPeakFrameIndex = -1;
};
} // namespace JuceVelmoraLib
