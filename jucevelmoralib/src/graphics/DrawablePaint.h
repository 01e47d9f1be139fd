#pragma once

// What fills and strokes share: a colour, an optional gradient with its switch, and an optional area, each
// inherited from the same drawable class D up the parent chain; the fill chosen from them; their attribute
// entries and their XML reading.

#include "jucevelmoralib/src/graphics/DrawableArea.h"
#include "jucevelmoralib/src/graphics/Fill.h"
#include "jucevelmoralib/src/graphics/Gradient.h"
#include "jucevelmoralib/src/graphics/IDrawable.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>
#include <string_view>

namespace JuceVelmoraLib
{
template <class D>
class DrawablePaint : public IDrawable
{
public:
    using IDrawable::IDrawable;

    void SetColour(juce::Colour colour) { SetOwn(Self(), &DrawablePaint::mColour, colour); }
    juce::Colour GetColour() const { return Effective(Self(), &DrawablePaint::mColour, juce::Colour()); }
    void ClearColour() { mColour.reset(); }
    bool HasOwnColour() const { return mColour.has_value(); }
    void SetUseGradient(bool use) { SetOwn(Self(), &DrawablePaint::mUseGradient, use); }
    bool GetUseGradient() const { return Effective(Self(), &DrawablePaint::mUseGradient, false); }
    // The own gradient, else the nearest up the chain, else the default gradient.
    Gradient GetGradient() const { return Effective(Self(), &DrawablePaint::mGradient, Gradient()); }
    bool HasOwnGradient() const { return mGradient.has_value(); }
    // The own gradient for modification; first made a copy of the effective one when missing.
    Gradient& GetOwnGradient()
    {
        if (!mGradient)
            mGradient = GetGradient();
        return *mGradient;
    }
    void SetOwnGradient(std::optional<Gradient> gradient) { mGradient = std::move(gradient); }
    std::string GetGradientDirectionText() const { return Gradient::DirectionToString(GetGradient().mDirection); }

    // A gradient, or a colour that is not fully transparent.
    bool ShowsAnything() const { return GetUseGradient() || GetColour().getAlpha() != 0; }

    void SetArea(const DrawableArea& area) { mArea = area; }
    // The own area, else the nearest up the chain, else the default area.
    DrawableArea GetArea() const { return Effective(Self(), &DrawablePaint::mArea, DrawableArea()); }

protected:
    // The gradient over the rectangle (angular ones as a conic fill), else the colour; empty when nothing
    // would show (no gradient and a transparent colour).
    std::optional<Fill> ChooseFill(const DrawableRect& rect) const
    {
        const juce::Colour colour = GetColour();
        if (GetUseGradient())
        {
            const Gradient gradient = GetGradient();
            const juce::ColourGradient toolkit = gradient.ToColourGradient(rect, colour);
            if (gradient.mType == Gradient::Angular)
                return Fill(AngularGradient::FromColourGradient(toolkit));
            return Fill(toolkit);
        }
        if (colour.getAlpha() == 0)
            return std::nullopt;
        return Fill(colour);
    }

    // The area to paint when drawn on its own: the area when it differs from the default, else the bounds.
    DrawableArea AreaToDraw() const
    {
        const DrawableArea area = GetArea();
        return area.DiffersFromDefault() ? area : DrawableArea::OfRectangle(GetBounds());
    }

    // "color", "gradient" and the gradient group ("gradient-size", "gradient-type", "mirror-gradient",
    // "gradient-color", "gradient-direction").
    static void AddColourAttributes(AttributeTable& table)
    {
        table.AddAccessors<D, juce::Colour>("color", &D::GetColour, &D::SetColour, juce::Colour(0x00FFFFFFu));
        table.AddAccessors<D, bool>("gradient", &D::GetUseGradient, &D::SetUseGradient, false);
    }
    // The setters write the own gradient, made from the effective one first, and ask for no repaint.
    static void AddGradientAttributes(AttributeTable& table)
    {
        table.AddAccessors<D, float>(
            "gradient-size", [](const D& d) { return d.GetGradient().mSize; },
            [](D& d, float size) { d.GetOwnGradient().mSize = size; }, 1.0f);
        table.AddAccessors<D, int>(
            "gradient-type", [](const D& d) { return d.GetGradient().mType; },
            [](D& d, int type) { d.GetOwnGradient().mType = type; }, 0);
        table.AddAccessors<D, bool>(
            "mirror-gradient", [](const D& d) { return d.GetGradient().mMirror; },
            [](D& d, bool mirror) { d.GetOwnGradient().mMirror = mirror; }, false);
        table.AddAccessors<D, std::string>(
            "gradient-color", [](const D& d) { return Gradient::ColoursToString(d.GetGradient().mStops); },
            [](D& d, const std::string& text) { d.GetOwnGradient().mStops = Gradient::ParseColours(text, nullptr); },
            "");
        table.AddAccessors<D, std::string>(
            "gradient-direction", [](const D& d) { return d.GetGradientDirectionText(); },
            [](D& d, const std::string& text) {
                d.GetOwnGradient().mDirection = Gradient::ParseDirection(text, std::string());
            },
            "down");
    }

    // prefix + "color" (absent: inherit), prefix + "gradient" (absent: inherit), then the gradient attributes.
    void ReadColourFromXML(const Node* node, const Node* style, const BasicShared& context, std::string_view prefix);
    void ReadGradientFromXML(const Node* node, const Node* style, const BasicShared& context, std::string_view prefix);

private:
    const D& Self() const { return static_cast<const D&>(*this); }
    D& Self() { return static_cast<D&>(*this); }

    std::optional<juce::Colour> mColour;
    std::optional<Gradient> mGradient;
    std::optional<bool> mUseGradient;
    std::optional<DrawableArea> mArea;
};
} // namespace JuceVelmoraLib
