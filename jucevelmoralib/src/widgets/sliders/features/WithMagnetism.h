#pragma once

// Sticky values: dragging moves a position along a drag axis cut into zones, linear zones mapping their
// stretch onto a value range and magnets holding one value over theirs. The zones also step the wheel from
// zone to zone and may carry a tooltip template whose "{expression:decimals}" fields show the value.

#include "jucevelmoralib/src/widgets/sliders/SliderFeature.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
struct MagnetZone
{
    float mFrom = 0.0f;
    float mTo = 0.0f;
    float mValueFrom = 0.0f;
    float mValueTo = 0.0f;
    bool mSkipAtDragStart = false;
    std::string mTooltip;

    bool IsLinear() const { return mValueFrom != mValueTo; }
    bool IsPunctual() const { return mFrom == mTo; }
};

struct MagnetValue
{
    float mValue = 0.0f;
    float mDeadZoneSize = 0.1f;
    std::string mTooltip;
    bool mUseTooltipAfter = false;
};

class WithMagnetism : public SliderFeature
{
public:
    void ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                        const DeclarativeUI::ParametersAttributes& parameters);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId);
    bool HandleMouseWheel(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel, std::int32_t& paramId);
    SliderOffsetResult OffsetValue(float base, float offset, std::int32_t paramId);
    void GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos);

    // The zone a value belongs to: the one holding it, else the nearer neighbour (the lower on a tie).
    const MagnetZone& FindZoneByValue(float value) const;
    // The zones laid end to end from magnet values sorted by value.
    static std::vector<MagnetZone> ZonesFromMagnetValues(std::vector<MagnetValue> values);
    // The template with each "{expression}" or "{expression:decimals}" field replaced by its value.
    static std::string ExpandTooltip(const std::string& text, float nval, float zval, float mval);

    std::vector<MagnetZone> mZones;
    bool mAtDragStart = false;
    bool mLeftDragStart = false;
    float mValueAtMouseDown = -1.0f;

private:
    std::int32_t MainId() const;
    float MainValue();
};
} // namespace JuceVelmoraLib
