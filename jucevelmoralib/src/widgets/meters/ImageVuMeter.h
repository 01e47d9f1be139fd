#pragma once

// A level meter drawn from a foreground image (cut to the level) or an image strip (one frame per level
// step), with a peak image or a peak image strip whose frames sit along the meter.

#include "jucevelmoralib/src/widgets/meters/IVuMeter.h"
#include "jucevelmoralib/src/widgets/meters/MeterImages.h"

namespace JuceVelmoraLib
{
class ImageVuMeter : public IVuMeter
{
public:
    using PeakFrame = MeterImages::PeakFrame;

    using IVuMeter::IVuMeter;
    ~ImageVuMeter() override;

    static ImageVuMeter* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                DeclarativeUI::SShared& context)
    {
        return IVuMeter::Create<ImageVuMeter>(element, name, context);
    }

    void ReadAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context) override;
    bool NeedsRepaint(float oldValue, float newValue, bool isPeak) override;
    void OnLevelChanged() override;
    void OnPeakChanged() override;
    void PaintComponent(juce::Graphics& g) override;

    int GetFrameIndex() const { return mImages.mFrameIndex; }
    int GetPeakFrameIndex() const { return mImages.mPeakFrameIndex; }
    const std::vector<PeakFrame>& GetPeakFrames() const { return mImages.mPeakFrames; }

private:
    MeterImages mImages;
};
} // namespace JuceVelmoraLib
