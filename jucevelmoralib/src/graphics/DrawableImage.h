#pragma once

// A component drawable that paints an image of the image manager stretched over its bounds, between its
// background and its border; its text is painted over the border.

#include "jucevelmoralib/src/graphics/ADrawable.h"

#include <string>

namespace JuceVelmoraLib
{
class DrawableImage : public ADrawable
{
public:
    using ADrawable::ADrawable;

    void Draw(juce::Graphics& g) override;
    // The component drawable's attributes, then "bg-image", resolved by the image manager.
    void InitFromXML(const Node* node, const Node* style, const BasicShared& context, std::string_view prefix,
                     bool readBounds) override;

    // The image stretched over the bounds, clipped to the rounded shape when corners are rounded.
    void DrawImage(juce::Graphics& g) const;

    const std::string& GetImageName() const { return mImageName; }
    void SetImageName(std::string name) { mImageName = std::move(name); }

private:
    std::string mImageName;
};
} // namespace JuceVelmoraLib
