#pragma once

// Draws a text inside its bounds: font, size, colour, justification, rotation, mirroring, glow, case, and a
// single-line, multi-line or fitted layout with ellipsis and automatic font reduction. Every property is
// inherited from the parent text drawable when unset.

#include "jucevelmoralib/src/graphics/IDrawable.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <string>

namespace JuceVelmoraLib
{
class TextDrawable : public IDrawable
{
public:
    enum CaseMode : int
    {
        AsWritten = 0,
        UpperCase = 1,
        LowerCase = 2,
        TitleCase = 3,
    };
    enum LayoutMode : int
    {
        SingleLine = 0,
        MultiLine = 1,
        Fitted = 2,
    };
    enum RotationStyle : int
    {
        AboutCentre = 0,
        AboutTopLeft = 1,
    };

    TextDrawable() = default;

    static const AttributeTable& Table();
    const AttributeTable& GetAttributeTable() const override { return Table(); }
    void Draw(juce::Graphics& g) override;
    void InitFromXML(const Node* node, const Node* style, const BasicShared& context, std::string_view prefix,
                     bool readBounds) override;

    void SetText(const std::string& text) { SetOwn(*this, &TextDrawable::mText, text); }
    std::string GetText() const { return Effective(*this, &TextDrawable::mText, std::string()); }
    // GetText() == text, copying nothing.
    bool HasText(const std::string& text) const
    {
        const TextDrawable* holder = FindHolder(*this, &TextDrawable::mText);
        return holder != nullptr ? *holder->mText == text : text.empty();
    }
    void SetEllipsize(bool on) { SetOwn(*this, &TextDrawable::mEllipsize, on); }
    bool GetEllipsize() const { return Effective(*this, &TextDrawable::mEllipsize, false); }
    void SetFont(const juce::Font& font) { SetOwn(*this, &TextDrawable::mFont, font); }
    // The effective font as stored, without the size, spacing and underline of GetFont.
    juce::Font GetRawFont() const;
    // The font a drawable of the chain stores, or null when the default of GetRawFont applies: builds no font.
    const juce::Font* FindStoredFont() const;
    void SetFontSize(float size) { SetOwnScaled(*this, &TextDrawable::mFontSize, size); }
    // Scaled; 14 times the scale factor of the chain's root when no drawable of the chain sets it.
    float GetFontSize() const;
    void SetUnderline(bool on) { SetOwn(*this, &TextDrawable::mUnderline, on); }
    bool GetUnderline() const { return Effective(*this, &TextDrawable::mUnderline, false); }
    void SetFlipHorizontally(bool on) { SetOwn(*this, &TextDrawable::mFlipHorizontally, on); }
    bool GetFlipHorizontally() const { return Effective(*this, &TextDrawable::mFlipHorizontally, false); }
    void SetCharSpacing(float spacing) { SetOwn(*this, &TextDrawable::mCharSpacing, spacing); }
    float GetCharSpacing() const { return Effective(*this, &TextDrawable::mCharSpacing, 0.0f); }
    void SetTextColour(juce::Colour colour) { SetOwn(*this, &TextDrawable::mTextColour, colour); }
    juce::Colour GetTextColour() const { return Effective(*this, &TextDrawable::mTextColour, juce::Colour()); }
    void SetGlow(bool on) { SetOwn(*this, &TextDrawable::mGlow, on); }
    bool GetGlow() const { return Effective(*this, &TextDrawable::mGlow, false); }
    void SetJustification(int flags) { SetOwn(*this, &TextDrawable::mJustification, flags); }
    int GetJustification() const { return Effective(*this, &TextDrawable::mJustification, 36); }
    void SetTextCase(int mode) { SetOwn(*this, &TextDrawable::mCaseMode, mode); }
    int GetTextCase() const { return Effective(*this, &TextDrawable::mCaseMode, static_cast<int>(AsWritten)); }
    void SetRotation(float radians) { SetOwn(*this, &TextDrawable::mRotation, radians); }
    float GetRotation() const { return Effective(*this, &TextDrawable::mRotation, 0.0f); }
    void SetRotationStyle(int style) { SetOwn(*this, &TextDrawable::mRotationStyle, style); }
    int GetRotationStyle() const { return Effective(*this, &TextDrawable::mRotationStyle, 0); }
    void SetLayoutMode(int mode) { SetOwn(*this, &TextDrawable::mLayoutMode, mode); }
    int GetLayoutMode() const { return Effective(*this, &TextDrawable::mLayoutMode, static_cast<int>(SingleLine)); }
    void SetFittedMaxLines(int lines) { SetOwn(*this, &TextDrawable::mFittedMaxLines, lines); }
    int GetFittedMaxLines() const { return Effective(*this, &TextDrawable::mFittedMaxLines, 1000); }
    void SetFittedMaxAmount(float amount) { SetOwn(*this, &TextDrawable::mFittedMaxAmount, amount); }
    float GetFittedMaxAmount() const { return Effective(*this, &TextDrawable::mFittedMaxAmount, 0.0f); }
    void SetAutoReduceFontSize(bool on) { SetOwn(*this, &TextDrawable::mAutoReduceFontSize, on); }
    bool GetAutoReduceFontSize() const { return Effective(*this, &TextDrawable::mAutoReduceFontSize, false); }

    // The font to draw with: the effective font at the effective size, with spacing and underline.
    juce::Font GetFont() const;
    // The effective text with the case mode applied.
    std::string GetDisplayText() const;
    // Nothing to draw: an empty text, a size that is not positive or a transparent colour.
    bool HasNothingToDraw() const;
    // The bounding box of the laid-out text, white space included; empty for an empty text.
    DrawableRect MeasureText(const std::string& text, bool ellipsis) const;

    // Lays the text out inside the bounds in the effective layout mode.
    void LayoutText(juce::GlyphArrangement& arrangement, const std::string& text, bool ellipsisAllowed) const;
    // The multi-line step: justified lines, an ellipsis where the box ends, placed vertically.
    static void AddMultilineText(juce::GlyphArrangement& arrangement, const std::string& text, const juce::Font& font,
                                 const DrawableRect& r, int justification, bool ellipsis);

    // "0x24", "12", or one or two of the letters l, r, j, t, b, c (any case); bad texts throw CException.
    static int GetJustificationFromAttribute(const std::string& value, const std::string& drawableName);
    // The table parser of "text-justify" texts.
    static AttributeDescription::Parser JustificationParser();
    // Applies a case mode to the ASCII letters of the text.
    static std::string ApplyCase(const std::string& text, int mode);

private:
    std::optional<std::string> mText;
    std::optional<bool> mEllipsize;
    std::optional<juce::Font> mFont;
    std::optional<float> mFontSize;
    std::optional<bool> mUnderline;
    std::optional<bool> mFlipHorizontally;
    std::optional<float> mCharSpacing;
    std::optional<juce::Colour> mTextColour;
    std::optional<bool> mGlow;
    std::optional<int> mJustification;
    std::optional<int> mCaseMode;
    std::optional<float> mRotation;
    std::optional<int> mRotationStyle;
    std::optional<int> mLayoutMode;
    std::optional<int> mFittedMaxLines;
    std::optional<float> mFittedMaxAmount;
    std::optional<bool> mAutoReduceFontSize;
};
} // namespace JuceVelmoraLib
