#pragma once

// Outlines an area with a solid or dashed line of a colour or a gradient; every property is inherited from the
// parent stroke when unset. Thickness and dash length are pixel sizes, stored unscaled.

#include "jucevelmoralib/src/graphics/DrawablePaint.h"

namespace JuceVelmoraLib
{
class StrokeDrawable : public DrawablePaint<StrokeDrawable>
{
public:
    using DrawablePaint::DrawablePaint;

    static const AttributeTable& Table();
    const AttributeTable& GetAttributeTable() const override { return Table(); }
    // Strokes the area, else the bounds.
    void Draw(juce::Graphics& g) override;
    void InitFromXML(const Node* node, const Node* style, const BasicShared& context, std::string_view prefix,
                     bool readBounds) override;

    void SetThickness(float thickness) { SetOwnScaled(*this, &StrokeDrawable::mThickness, thickness); }
    // Scaled; 0 when no stroke of the chain sets it.
    float GetThickness() const { return EffectiveScaled(*this, &StrokeDrawable::mThickness, 0.0f); }
    // The thickness a stroke is drawn with: a positive thickness below 0.1 counts as 0.1.
    float GetDrawnThickness() const;
    void SetDashLength(float length) { SetOwnScaled(*this, &StrokeDrawable::mDashLength, length); }
    float GetDashLength() const { return EffectiveScaled(*this, &StrokeDrawable::mDashLength, 0.0f); }

    // Strokes the outline of the area with mitered joints and butt ends, dashed with a positive dash length.
    void StrokeArea(juce::Graphics& g, const DrawableArea& area) const;

private:
    std::optional<float> mThickness;
    std::optional<float> mDashLength;
};
} // namespace JuceVelmoraLib
