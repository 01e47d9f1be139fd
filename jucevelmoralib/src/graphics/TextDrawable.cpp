/*
 * Draws a piece of text and works out the font, size, colour and placement it is drawn with.
 * InitFromXML stores the drawable's own settings as optionals; font and size left unset are looked
 * up along the chain of parents, and GetFont joins them with spacing and underline into one font.
 * Draw and MeasureText both lay the text out through LayoutText. Table exposes the settings by
 * attribute name and reads justifications with the same function as InitFromXML.
 */
#include "jucevelmoralib/src/graphics/TextDrawable.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/DrawableFlags.h"

#include "basictools/CException.h"

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// The place recorded with the attribute errors.
constexpr const char* kInitLocation = "Velmora::JuceVelmoraLib::TextDrawable::InitFromXML";
constexpr const char* kJustifyLocation = "Velmora::JuceVelmoraLib::TextDrawable::GetJustificationFromAttribute";

// The line comes from the caller's __LINE__, so the exception carries the place of the check that
// failed rather than this throw.
[[noreturn]] void ThrowJustificationError(const std::string& message, int line)
{
    throw Velmora::CException(message, kJustifyLocation, line);
}

// A boolean view of one value of a mode: reads true for that value, writes it or 0.
template <int Value, int (TextDrawable::*Get)() const, void (TextDrawable::*Set)(int)>
void AddModeView(AttributeTable& table, std::string name)
{
    // Views of one mode share a single stored number, so they exclude each other: switching
    // text-fitted on makes text-multiline read false. The template arguments let the two lambdas
    // work without captures.
    table.AddAccessors<TextDrawable, bool>(
        std::move(name), [](const TextDrawable& d) { return (d.*Get)() == Value; },
        [](TextDrawable& d, bool on) { (d.*Set)(on ? Value : 0); }, false);
}
} // namespace

const AttributeTable& TextDrawable::Table()
{
    static const AttributeTable table = [] {
        using T = TextDrawable;
        AttributeTable t("text-drawable");
        t.AddAccessors<T, std::string>("text", &T::GetText, &T::SetText, "");
        t.AddAccessors<T, bool>("text-ellipsize", &T::GetEllipsize, &T::SetEllipsize, false);
        t.AddAccessors<T, std::string>(
            "text-font", [](const T& d) { return AFont::GetInstance()->GetFontName(d.GetFont()); },
            [](T& d, const std::string& name) { d.SetFont(AFont::GetInstance()->GetFont(name)); },
            juce::Font::getDefaultSansSerifFontName().toStdString());
        t.AddAccessors<T, float>("text-fontsize", &T::GetFontSize, &T::SetFontSize, 14.0f);
        // This default has alpha 0, a colour that HasNothingToDraw counts as nothing to draw.
        t.AddAccessors<T, juce::Colour>("text-color", &T::GetTextColour, &T::SetTextColour, juce::Colour(0x00FFFFFFu));
        // 36 is horizontallyCentred (4) plus verticallyCentred (32), the same value the letter "c"
        // gives.
        t.AddAccessors<T, int>("text-justify", &T::GetJustification, &T::SetJustification, 36);
        // The value is held as an int but may be written in letters such as "tl", so the attribute
        // gets a parser of its own.
        t["text-justify"].mParser = JustificationParser();
        t.AddAccessors<T, float>("text-rotate", &T::GetRotation, &T::SetRotation, 0.0f);
        t.AddAccessors<T, int>("text-rotate-style", &T::GetRotationStyle, &T::SetRotationStyle, 0);
        AddModeView<MultiLine, &T::GetLayoutMode, &T::SetLayoutMode>(t, "text-multiline");
        AddModeView<Fitted, &T::GetLayoutMode, &T::SetLayoutMode>(t, "text-fitted");
        t.AddAccessors<T, int>("text-fitted-max-lines", &T::GetFittedMaxLines, &T::SetFittedMaxLines, 1000);
        t.AddAccessors<T, float>("text-fitted-max-amount", &T::GetFittedMaxAmount, &T::SetFittedMaxAmount, 0.0f);
        t.AddAccessors<T, bool>("text-auto-reduce-fontsize", &T::GetAutoReduceFontSize, &T::SetAutoReduceFontSize,
                                false);
        AddModeView<UpperCase, &T::GetTextCase, &T::SetTextCase>(t, "text-uppercase");
        AddModeView<LowerCase, &T::GetTextCase, &T::SetTextCase>(t, "text-lowercase");
        AddModeView<TitleCase, &T::GetTextCase, &T::SetTextCase>(t, "text-titlecase");
        t.AddAccessors<T, float>("text-char-spacing", &T::GetCharSpacing, &T::SetCharSpacing, 0.0f);
        t.AddAccessors<T, bool>("text-glow", &T::GetGlow, &T::SetGlow, false);
        t.AddAccessors<T, bool>("text-underline", &T::GetUnderline, &T::SetUnderline, false);
        t.AddAccessors<T, bool>("text-flip-horizontally", &T::GetFlipHorizontally, &T::SetFlipHorizontally, false);
        return t;
    }();
    return table;
}

AttributeDescription::Parser TextDrawable::JustificationParser()
{
    return [](std::string_view text, std::string_view owner) {
        return AttributeValue(GetJustificationFromAttribute(std::string(text), std::string(owner)));
    };
}

// Gives the stored font without the size, spacing and underline settings; GetFont applies those on
// top.
juce::Font TextDrawable::GetRawFont() const
{
    if (const juce::Font* stored = FindStoredFont())
        return *stored;
    return juce::Font(14.0f, juce::Font::plain);
}

// Points into the optional of the drawable that holds the font, so the pointer is good only while
// that drawable lives and its font is not reset. Null means that no font was found.
const juce::Font* TextDrawable::FindStoredFont() const
{
    const TextDrawable* holder = FindHolder(*this, &TextDrawable::mFont);
    return holder != nullptr ? &*holder->mFont : nullptr;
}

// The size is scaled by the factor of the drawable that holds it, not of the one asking: 12 held
// by a parent whose factor is 2 gives 24, whatever this drawable's own factor is.
float TextDrawable::GetFontSize() const
{
    if (const TextDrawable* holder = FindHolder(*this, &TextDrawable::mFontSize))
        return *holder->mFontSize * holder->FindScaleFactor();
    // With no size found there is no holder to take a factor from, so the root's is used: at a
    // root factor of 1.5 the default 14 becomes 21.
    const IDrawable* root = this;
    while (root->GetParent() != nullptr)
        root = root->GetParent();
    return 14.0f * root->FindScaleFactor();
}

// The height of the stored font is replaced by GetFontSize, so a size carried by the font itself
// has no effect.
juce::Font TextDrawable::GetFont() const
{
    juce::Font font = GetRawFont().withHeight(GetFontSize());
    const float spacing = GetCharSpacing();
    // Zero spacing leaves the stored font's own kerning alone, and below, an underline is only
    // switched on, never off. The factor is a proportion of the font height, not a number of
    // pixels.
    if (spacing != 0.0f)
        font.setExtraKerningFactor(spacing);
    if (GetUnderline())
        font.setUnderline(true);
    return font;
}

// Changes ASCII letters only. Bytes from 128 up, which make up the other characters in UTF-8, are
// copied as they are, so the length in bytes stays the same and no character is split. A mode
// other than the three cases returns the text unchanged.
std::string TextDrawable::ApplyCase(const std::string& text, int mode)
{
    std::string result = text;
    bool wordStart = true;
    for (char& c : result)
    {
        // The ctype functions need a value in the range of unsigned char; a plain char can be
        // negative here.
        const auto byte = static_cast<unsigned char>(c);
        const bool letter = byte < 128 && std::isalpha(byte) != 0;
        if (letter && mode == UpperCase)
            c = static_cast<char>(std::toupper(byte));
        else if (letter && mode == LowerCase)
            c = static_cast<char>(std::tolower(byte));
        else if (letter && mode == TitleCase)
            c = static_cast<char>(wordStart ? std::toupper(byte) : std::tolower(byte));
        // Only ASCII white space starts a new word, so in title case "rock-AND rOLL" becomes
        // "Rock-and Roll" and "3RD" becomes "3rd": the hyphen and the digit both clear the flag.
        wordStart = byte < 128 && std::isspace(byte) != 0;
    }
    return result;
}

// The case is applied on reading, so the stored text keeps its own letters and a change of mode
// loses nothing.
std::string TextDrawable::GetDisplayText() const
{
    return ApplyCase(GetText(), GetTextCase());
}

// Draw leaves on this test before it saves the graphics state or lays out any glyph.
bool TextDrawable::HasNothingToDraw() const
{
    return GetText().empty() || GetFontSize() <= 0.0f || GetTextColour().getAlpha() == 0;
}

DrawableRect TextDrawable::MeasureText(const std::string& text, bool ellipsis) const
{
    if (text.empty())
        return {};
    juce::GlyphArrangement arrangement;
    LayoutText(arrangement, text, ellipsis);
    // From glyph 0, with -1 for all the glyphs, and white space included, so that trailing spaces
    // count towards the width.
    return arrangement.getBoundingBox(0, -1, true);
}

// Reads a justification either as a number of flags or as one or two letters in any order and
// either case. An axis that no letter names is centred: "tl" is 8 + 1 = 9, "r" is 2 + 32 = 34 and
// "c" is 4 + 32 = 36. Everything else throws, with the drawable's name and the value in the
// message.
int TextDrawable::GetJustificationFromAttribute(const std::string& value, const std::string& drawableName)
{
    // A number is taken as it stands, without the checks below, so it may combine flags that
    // letters cannot.
    if (const std::optional<long> number = ReadLeadingInteger(value))
        return static_cast<int>(*number);
    const std::string where = drawableName + ": " + QuotedValue(value);
    if (value.empty() || value.size() > 2)
        ThrowJustificationError("Bad justification type for drawable " + where, __LINE__);
    // The counters record how many letters named each axis; flags alone could not tell "ll" from
    // "l".
    int flags = 0;
    int horizontal = 0;
    int vertical = 0;
    for (const char c : value)
    {
        switch (std::tolower(static_cast<unsigned char>(c)))
        {
        case 'l':
            flags |= juce::Justification::left;
            ++horizontal;
            break;
        case 'r':
            flags |= juce::Justification::right;
            ++horizontal;
            break;
        case 'j':
            flags |= juce::Justification::horizontallyJustified;
            ++horizontal;
            break;
        case 't':
            flags |= juce::Justification::top;
            ++vertical;
            break;
        case 'b':
            flags |= juce::Justification::bottom;
            ++vertical;
            break;
        // Counts for neither axis, since "c" may mean either: the centring below fills in
        // whichever axis is left. "cl" is therefore the same as "l", 1 + 32 = 33.
        case 'c': break;
        default:
            ThrowJustificationError("Unknown justification flag '" + std::string(1, c) + "' for drawable " + where,
                                    __LINE__);
        }
    }
    // Two letters of one axis are refused even when they are equal, so "ll" throws just as "lr"
    // does.
    if (horizontal > 1)
        ThrowJustificationError("2 horizontal flags in justification type for drawable " + where, __LINE__);
    if (vertical > 1)
        ThrowJustificationError("2 vertical flags in justification type for drawable " + where, __LINE__);
    if (horizontal == 0)
        flags |= juce::Justification::horizontallyCentred;
    if (vertical == 0)
        flags |= juce::Justification::verticallyCentred;
    return flags;
}

// Absent attributes act in two ways. Font, justification, rotation style, layout mode and case
// keep the value they had, while the other members are overwritten with an empty optional, so a
// second reading clears them. The node must not be null: its name is read for booleans even when
// the style supplied the attribute.
void TextDrawable::InitFromXML(const Node* node, const Node* style, const BasicShared& context, std::string_view prefix,
                               bool readBounds)
{
    const auto find = [&](std::string_view name) { return XMLUtils::FindPrefixedAttribute(name, prefix, node, style); };
    // Tells an absent attribute (no value) from an empty one (an empty string); the callers that
    // need a real word test for both.
    const auto text = [&](std::string_view name) -> std::optional<std::string> {
        const auto* attribute = find(name);
        if (attribute == nullptr)
            return std::nullopt;
        return context.SubstituteConstants(std::string(attribute->value(), attribute->value_size()));
    };
    // An explicit false is a value of its own, distinct from absent. The mode attributes below
    // depend on the difference.
    const auto boolean = [&](std::string_view name) -> std::optional<bool> {
        const auto* attribute = find(name);
        if (attribute == nullptr)
            return std::nullopt;
        return xml_tools::AttributeToBool(attribute, std::string_view(node->name(), node->name_size()),
                                          context.mDoubleConstants, context.mStringConstants, context.mDollarSyntax);
    };
    const auto number = [&](std::string_view name) {
        return XMLUtils::GetPrefixedOptionalValueWithMax<float>(name, prefix, node, style, context.mDoubleConstants,
                                                                FLT_MAX);
    };

    mText = text("text");
    mEllipsize = boolean("text-ellipsize");
    if (const auto font = text("text-font"); font && !font->empty())
        mFont = AFont::GetInstance()->GetFont(*font);
    mFontSize = number("text-fontsize");
    if (const auto* colour = find("text-color"))
        mTextColour = AColour::GetColourFromAttribute(colour, context);
    else
        mTextColour.reset();
    if (const auto justify = text("text-justify"); justify && !justify->empty())
        mJustification = GetJustificationFromAttribute(*justify, "");
    const std::optional<float> degrees = number("text-rotate");
    // Written in degrees and kept in radians, as the rotation transform in Draw expects: 90 x
    // 0.017453294 is about 1.5708.
    mRotation = degrees ? std::optional<float>(*degrees * 0.017453294f) : std::nullopt;
    if (const auto rotation = text("text-rotate-style"); rotation && !rotation->empty())
    {
        // The match is exact, including case; any word other than these two throws.
        if (*rotation == "left")
            mRotationStyle = AboutTopLeft;
        else if (*rotation == "center")
            mRotationStyle = AboutCentre;
        else
            throw Velmora::CException("[TextDrawable] Invalid rotation type attribute: " + *rotation, kInitLocation,
                                      __LINE__);
    }

    const std::optional<bool> multiLine = boolean("text-multiline");
    const std::optional<bool> fitted = boolean("text-fitted");
    if (multiLine.value_or(false) && fitted.value_or(false))
        throw Velmora::CException("[TextDrawable] Attributes text-multiline and text-fitted are exclusive.",
                                  kInitLocation, __LINE__);
    // One attribute present is enough to store a mode, so text-fitted="false" alone stores
    // SingleLine, whereas leaving both out does not touch the member. Both being true was refused
    // above.
    if (multiLine || fitted)
        mLayoutMode = multiLine.value_or(false) ? MultiLine : (fitted.value_or(false) ? Fitted : SingleLine);

    mFittedMaxLines = XMLUtils::GetPrefixedOptionalValueWithMax<int>("text-fitted-max-lines", prefix, node, style,
                                                                     context.mDoubleConstants, INT_MAX);
    mFittedMaxAmount = number("text-fitted-max-amount");
    mAutoReduceFontSize = boolean("text-auto-reduce-fontsize");

    const std::optional<bool> upper = boolean("text-uppercase");
    const std::optional<bool> lower = boolean("text-lowercase");
    const std::optional<bool> title = boolean("text-titlecase");
    // The booleans add up as integers, so two or three set to true give more than 1; any number of
    // explicit false values passes.
    if (upper.value_or(false) + lower.value_or(false) + title.value_or(false) > 1)
        throw Velmora::CException(
            "[TextDrawable] Attributes text-uppercase and text-lowercase and text-titlecase are exclusive.",
            kInitLocation, __LINE__);
    // As with the layout mode, a lone false stores AsWritten, and the member is left alone only
    // when all three are absent.
    if (upper || lower || title)
        mCaseMode = upper.value_or(false)   ? UpperCase
                    : lower.value_or(false) ? LowerCase
                    : title.value_or(false) ? TitleCase
                                            : AsWritten;

    mCharSpacing = number("text-char-spacing");
    mGlow = boolean("text-glow");
    mUnderline = boolean("text-underline");
    mFlipHorizontally = boolean("text-flip-horizontally");

    // The names above carry "text-" themselves, while the bounds get it through the prefix:
    // "label-" becomes "label-text-", which keeps the text's bounds apart from others read under
    // "label-".
    if (readBounds)
        InitBoundsFromXML(node, style, context, std::string(prefix) + "text-");
}

// The saved state puts back the transforms and the colour set here on every way out, so the
// caller's context is unchanged afterwards.
void TextDrawable::Draw(juce::Graphics& g)
{
    if (HasNothingToDraw())
        return;
    const juce::Graphics::ScopedSaveState saved(g);
    const std::string text = GetText();
    const juce::Colour colour = GetTextColour();
    const DrawableRect bounds = GetBounds();

    // The rotation turns about a point of the bounds, and any style but AboutTopLeft takes the
    // centre. A transform added later acts on the drawing first, so with both set the text is
    // flipped and then rotated.
    if (const float rotation = GetRotation(); rotation != 0.0f)
    {
        const juce::Point<float> pivot = GetRotationStyle() == AboutTopLeft ? bounds.getTopLeft() : bounds.getCentre();
        g.addTransform(juce::AffineTransform::rotation(rotation, pivot.x, pivot.y));
    }
    if (GetFlipHorizontally())
        g.addTransform(juce::AffineTransform(-1.0f, 0.0f, bounds.getWidth(), 0.0f, 1.0f, 0.0f));

    juce::GlyphArrangement arrangement;
    // Laid out once, for both the glow and the text, so that the two line up glyph for glyph.
    LayoutText(arrangement, text, true);

    if (GetGlow())
    {
        juce::Path outline;
        arrangement.createPath(outline);
        // A tenth of the text's alpha: 200 gives 20, and an alpha of 4 rounds down to 0. The blur
        // radius is half the height of the bounds in whole pixels, so a height of 25 gives 12.
        const int alpha = std::min(255, static_cast<int>(std::lround(colour.getAlpha() * 0.1)));
        const juce::DropShadow glow(colour.withAlpha(static_cast<juce::uint8>(alpha)),
                                    static_cast<int>(bounds.getHeight()) / 2, {0, 0});
        glow.drawForPath(g, outline);
    }
    // Set after the glow, whose drawing sets a colour of its own, and the glyphs come last so that
    // they lie on top of it.
    g.setColour(colour);
    arrangement.draw(g);
}
} // namespace JuceVelmoraLib
