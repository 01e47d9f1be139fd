#pragma once

// The image-strip view: one frame of a film strip follows the value (frame 1 at the bottom of the range, frame N
// at the top), optionally bent by a mapping table; a hover strip replaces it under the pointer, and a marker
// strip inside a fixed rectangle shows a second value for the features.

#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/SliderComposer.h"

#include "basictools/PotardMappingTable.h"

#include <memory>

namespace JuceVelmoraLib
{
class ImageSlider : public ISlider
{
public:
    ImageSlider(const std::string& name, const ISliderAttribute& attributes,
                DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds);
    ~ImageSlider() override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    bool hitTest(int x, int y) override;
    void PaintComponent(juce::Graphics& g) override;
    void SetSizeFromImage(const std::string& role) override;
    void SetParamIdxToPaint(std::uint64_t index) override;
    void DrawMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                    std::int32_t paramId) override;
    void RepaintRange(float a, float b) override;
    void ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    const AttributeTable& GetAttributeTable() const override;

    // The frame (from 1) of the displayed parameter's value.
    int ComputeImageIndex();
    // The frame count after the last "_" of the file name (extension dropped); throws when there is none.
    int ImageNbFromFileName(const std::string& fileName, const std::string& attribute) const;
    // The marker rectangle at the current zoom.
    juce::Rectangle<int> GetMarkerRect() const;

    std::int32_t mImageNb = 1;
    std::int32_t mCurrentImage = 0;
    bool mHasHoverImage = false;
    bool mIsHovered = false;
    std::int32_t mMarkerImageNb = 0;
    std::int32_t mMarkerX = 0;
    std::int32_t mMarkerY = 0;
    std::int32_t mMarkerW = 0;
    std::int32_t mMarkerH = 0;
    std::unique_ptr<MappingTools::TablePotardMapping> mImageMapping;

protected:
    // Draws the whole image scaled into the rectangle, then its tint passes: overlay, hover colour, foreground
    // colour and, while disabled, the disabled colour, each only when its alpha is not 0.
    void DrawImageWithOverlays(juce::Graphics& g, const juce::Image& image, juce::Rectangle<int> area,
                               juce::Colour overlay);
};

template <>
struct SliderViewKey<ImageSlider>
{
    static constexpr std::string_view kKey = "imageslider";
};
} // namespace JuceVelmoraLib
