#pragma once

// Shows and edits a highlighted range of the slider's travel, kept as two floats in the 8-byte data parameter
// titled "highlighted-region"; optional "highlight-on", "highlight-edit" and "highlight-hover" switches.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"
#include "jucevelmoralib/src/widgets/sliders/features/Highlightable.h"

#include <utility>

namespace JuceVelmoraLib
{
class WithHighlightedRegion : public SliderFeature, public Highlightable
{
public:
    static void AddAttributes(AttributeTable& table);
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId);
    void UpdateViewFromModel(std::int32_t paramId);
    void PaintFeature(juce::Graphics& g);

    std::int32_t GetHighlightParamId() const override;
    void AddDefaultHighlight() override;
    void RemoveHighlight() override;

    // The region held by the data parameter; (-1, -1) when it holds none or fewer than 8 bytes.
    std::pair<float, float> ReadRegion();
    void SetRegion(float minimum, float maximum);
    bool IsShown() const;
    bool IsEditEnabled() const;
    bool IsHoveredRegion() const;

    juce::Colour mHighlightColour {0xFFFFFF00u};
    bool mEditRange = true;
    int mRegionParamIdx = -1;
    int mHighlightOnIdx = -1;
    int mHighlightEditIdx = -1;
    int mHighlightHoverIdx = -1;
    float mRegionMin = -1.0f;
    float mRegionMax = -1.0f;
    bool mLowerSelected = false;
    bool mDisplayExtremities = true;
    DeclarativeUI::Signal<void(int)> mHasHighlightSignal;
    bool mHasHighlight = false;

private:
    std::int32_t IdAt(int index) const { return index < 0 ? -1 : GetSlider().GetParamIdFromIdx(index); }
    bool IsOn(int index) const;
    void UpdateSignal();
    // The length of the last short value warned about, so each is logged once.
    std::size_t mWarnedLength = 8;
};
} // namespace JuceVelmoraLib
