#pragma once

// The drawable of every declared widget: a background fill ("bg-"), a border stroke ("border-"), a text and a
// foreground fill ("fg-"), with rounded corners, per-side borders and a fill inset. Its members inherit from
// the same members of the parent drawable, role by role.

#include "jucevelmoralib/src/graphics/FilledDrawable.h"
#include "jucevelmoralib/src/graphics/StrokeDrawable.h"
#include "jucevelmoralib/src/graphics/TextDrawable.h"

#include <array>
#include <optional>
#include <string>

namespace JuceVelmoraLib
{
class ADrawable : public IDrawable
{
public:
    // Side flags; a corner is rounded when either of its two sides is in the set.
    enum Sides : int
    {
        Top = 1,
        Bottom = 2,
        Left = 4,
        Right = 8,
        AllSides = 15,
    };
    static constexpr int kTopLeft = Top | Left;
    static constexpr int kTopRight = Top | Right;
    static constexpr int kBottomLeft = Bottom | Left;
    static constexpr int kBottomRight = Bottom | Right;

    ADrawable() = default;
    explicit ADrawable(std::string title) : IDrawable(std::move(title)) {}

    // The "drawable" table: the members' tables under "bg-", "fg-", "" and "border-", then the own entries.
    static const AttributeTable& Table();
    const AttributeTable& GetAttributeTable() const override { return Table(); }
    void Draw(juce::Graphics& g) override;
    void InitFromXML(const Node* node, const Node* style, const BasicShared& context, std::string_view prefix,
                     bool readBounds) override;
    // Then gives the bounds to every member as its reference size.
    void SetReferenceSize(const DrawableRect& reference) override;
    // Then gives the rectangle to every member as its reference size.
    void SetBounds(const DrawableRect& bounds) override;
    // Parents every member to the parent's member of the same role.
    void SetParent(IDrawable* parent) override;
    void SetScaleContext(ScaleContext* context) override;
    void SetRepaintHandler(RepaintHandler* handler) override;

    // The outline the fills use, over the own bounds.
    virtual DrawableArea GetShapePath() const;
    // The shape inset by the border's thickness.
    virtual DrawableArea GetBorderPath() const;
    virtual void SetText(const std::string& text);
    virtual std::string GetText() const;
    // GetText() == text, copying nothing: a class that answers GetText itself answers this too.
    virtual bool HasText(const std::string& text) const;
    virtual void SetTextColour(juce::Colour colour);
    // With withSize, also the font size: the font's point size.
    virtual void SetFont(const juce::Font& font, bool withSize);

    juce::Colour GetTextColour() const { return mText.GetTextColour(); }
    // The name of the text's font at the font manager.
    std::string GetFontName() const;
    void SetBgColour(juce::Colour colour) { mBackground.SetColour(colour); }
    void SetBorderColour(juce::Colour colour) { mBorder.SetColour(colour); }

    // The fill outline over the rectangle (the bounds without one): inset by the border offset, rounded.
    DrawableArea BuildShapePath(std::optional<DrawableRect> rect = std::nullopt) const;
    // The line the border follows: the rectangle inset by half the thickness, all sides or some of them.
    DrawableArea BuildBorderOutline(std::optional<DrawableRect> rect = std::nullopt,
                                    std::optional<float> thickness = std::nullopt) const;
    bool IsBorderVisible() const;

    void DrawBackground(juce::Graphics& g) const;
    // Whole pixels the background fill sets to an opaque colour whatever lies below: the shape's rectangle less
    // a pixel on each side and, when rounded, less the corners' squares. Empty for a gradient or a translucent
    // colour.
    juce::RectangleList<int> OpaqueBackgroundArea() const;
    void DrawText(juce::Graphics& g);
    void DrawBorder(juce::Graphics& g) const;
    void DrawForeground(juce::Graphics& g) const;
    // Fills the shape in a colour (hover and disabled overlays); nothing for a transparent colour.
    void FillShape(juce::Graphics& g, juce::Colour colour) const;
    // Outlines the drawable in a colour and thickness through a stroke that inherits the border's other
    // properties.
    // An empty rectangle outlines the bounds.
    void FillWithColour(juce::Graphics& g, juce::Colour colour, float thickness, const DrawableRect& rect = {}) const;

    // "1" all, another number none, or up to maxLetters of a, t, b, l, r (any case); bad texts throw.
    static int GetSidesFromAttribute(const std::string& value, const std::string& title, int maxLetters);

    int GetRoundedCorners() const { return Effective(*this, &ADrawable::mRoundedCorners, 0); }
    void SetRoundedCorners(int corners) { SetOwn(*this, &ADrawable::mRoundedCorners, corners); }
    float GetRoundedCornersSize() const { return EffectiveScaled(*this, &ADrawable::mRoundedCornersSize, 0.0f); }
    void SetRoundedCornersSize(float size) { SetOwnScaled(*this, &ADrawable::mRoundedCornersSize, size); }
    bool GetBorder() const { return Effective(*this, &ADrawable::mBorderSwitch, false); }
    void SetBorder(bool on) { SetOwn(*this, &ADrawable::mBorderSwitch, on); }
    int GetBorderStyle() const { return Effective(*this, &ADrawable::mBorderStyle, static_cast<int>(AllSides)); }
    void SetBorderStyle(int sides) { SetOwn(*this, &ADrawable::mBorderStyle, sides); }
    float GetBorderOffset() const { return EffectiveScaled(*this, &ADrawable::mBorderOffset, 0.0f); }
    void SetBorderOffset(float offset) { SetOwnScaled(*this, &ADrawable::mBorderOffset, offset); }
    bool GetTextDisplay() const { return Effective(*this, &ADrawable::mTextDisplay, true); }
    void SetTextDisplay(bool on) { SetOwn(*this, &ADrawable::mTextDisplay, on); }

    FilledDrawable& Background() { return mBackground; }
    const FilledDrawable& Background() const { return mBackground; }
    StrokeDrawable& BorderStroke() { return mBorder; }
    const StrokeDrawable& BorderStroke() const { return mBorder; }
    TextDrawable& TextElement() { return mText; }
    const TextDrawable& TextElement() const { return mText; }
    FilledDrawable& Foreground() { return mForeground; }
    const FilledDrawable& Foreground() const { return mForeground; }

private:
    std::array<IDrawable*, 4> Members();

    FilledDrawable mBackground;
    StrokeDrawable mBorder;
    TextDrawable mText;
    FilledDrawable mForeground;
    std::optional<float> mRoundedCornersSize;
    std::optional<int> mRoundedCorners;
    std::optional<bool> mBorderSwitch;
    std::optional<bool> mTextDisplay;
    std::optional<float> mBorderOffset;
    std::optional<int> mBorderStyle;
};
} // namespace JuceVelmoraLib
