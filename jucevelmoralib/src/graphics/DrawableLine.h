#pragma once

// A stroked straight line between two points given in pixels of the owner and kept as fractions of the
// reference size, so that the line follows the owner's size.

#include "jucevelmoralib/src/graphics/StrokeDrawable.h"

#include <optional>

namespace JuceVelmoraLib
{
class DrawableLine : public StrokeDrawable
{
public:
    struct Points
    {
        float x1 = 0.0f;
        float y1 = 0.0f;
        float x2 = 0.0f;
        float y2 = 0.0f;
    };

    using StrokeDrawable::StrokeDrawable;

    void Draw(juce::Graphics& g) override;
    // The stroke attributes with the prefix "line-", then "x1", "y1", "x2", "y2"; the prefix and the bounds
    // flag are ignored.
    void InitFromXML(const Node* node, const Node* style, const BasicShared& context, std::string_view prefix,
                     bool readBounds) override;

    // Own points, else the parent line's, else all 0; as fractions of the reference size.
    Points GetPoints() const;
    // Pixels; stored as fractions of the reference size, or all 0 when it has no positive width and height.
    void SetPoints(const Points& pixels);
    float GetStartX() const;

private:
    std::optional<Points> mPoints;
};
} // namespace JuceVelmoraLib
