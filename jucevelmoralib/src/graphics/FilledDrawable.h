#pragma once

// Fills an area with a colour or a gradient; every property is inherited from the parent fill when unset.

#include "jucevelmoralib/src/graphics/DrawablePaint.h"

namespace JuceVelmoraLib
{
class FilledDrawable : public DrawablePaint<FilledDrawable>
{
public:
    using DrawablePaint::DrawablePaint;

    static const AttributeTable& Table();
    const AttributeTable& GetAttributeTable() const override { return Table(); }
    // Fills the area, else the bounds.
    void Draw(juce::Graphics& g) override;
    void InitFromXML(const Node* node, const Node* style, const BasicShared& context, std::string_view prefix,
                     bool readBounds) override;

    // Paints the area with the effective colour or gradient; nothing for an empty area.
    void FillArea(juce::Graphics& g, const DrawableArea& area) const;
};
} // namespace JuceVelmoraLib
