/*
 * Combines two fills, a stroke and a text into one widget drawable and turns attributes into what
 * gets painted. Setup calls run the base class first and then fan out to the members, so sizes,
 * parents, scale and repaint requests reach the parts through this object. Attributes come in
 * either through the accessor table or through the XML reader, and both end in the same optional
 * fields and members. Painting reads the effective values, own or inherited, each time and builds
 * its outlines from them, so no path is cached that a setter would have to invalidate.
 */
#include "jucevelmoralib/src/graphics/ADrawable.h"

#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/graphics/DrawableFlags.h"

#include "basictools/CException.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// The place recorded with the side-flag errors.
constexpr const char* kSidesLocation = "Velmora::JuceVelmoraLib::ADrawable::GetSidesFromAttribute";

// The four values of a text member's bounds, each writable on its own; a negative size becomes 0.
void AddTextBoundsEntry(AttributeTable& table, std::string name, int index)
{
    // The index is captured by value because the accessors outlive this call. The setter reads the
    // whole rectangle, replaces one value and writes all four back, so the other three survive.
    // With bounds (2, 3, 40, 10), writing -5 at index 2 gives (2, 3, 0, 10), while -5 at index 0
    // is kept as a position.
    table.AddAccessors<ADrawable, float>(
        std::move(name),
        [index](const ADrawable& d) {
            const DrawableRect b = d.TextElement().GetBounds();
            const float values[4] = {b.getX(), b.getY(), b.getWidth(), b.getHeight()};
            return values[index];
        },
        [index](ADrawable& d, float value) {
            float values[4];
            const DrawableRect b = d.TextElement().GetBounds();
            values[0] = b.getX();
            values[1] = b.getY();
            values[2] = b.getWidth();
            values[3] = b.getHeight();
            values[index] = index >= 2 ? std::max(0.0f, value) : value;
            d.TextElement().SetBounds({values[0], values[1], values[2], values[3]});
        },
        0.0f);
}

bool HasAlpha(juce::Colour colour)
{
    return colour.getAlpha() != 0;
}
} // namespace

const AttributeTable& ADrawable::Table()
{
    // Built once, on the first call, and shared by every drawable; the accessors therefore take
    // the object as a parameter and must not capture one.
    static const AttributeTable table = [] {
        using D = ADrawable;
        AttributeTable t("drawable");
        t.AddSubTable("bg-", &D::mBackground, FilledDrawable::Table());
        t.AddSubTable("fg-", &D::mForeground, FilledDrawable::Table());
        t.AddSubTable("", &D::mText, TextDrawable::Table());
        t.AddSubTable("border-", &D::mBorder, StrokeDrawable::Table());

        t.AddAccessors<D, std::string>("title", &D::GetTitle, &D::SetTitle, "");
        t["title"].mFlags = AttributeFlags::NotCopied;
        t.AddAccessors<D, bool>("border", &D::GetBorder, &D::SetBorder, false);
        t.AddAccessors<D, int>("border-style", &D::GetBorderStyle, &D::SetBorderStyle, AllSides);
        t.AddAccessors<D, int>("rounded-corners", &D::GetRoundedCorners, &D::SetRoundedCorners, 0);
        // Reads letters as well as numbers, with the same two-letter limit as InitFromXML. The
        // owner goes in as the title, so an error text names the drawable concerned.
        t["rounded-corners"].mParser = [](std::string_view text, std::string_view owner) {
            return AttributeValue(GetSidesFromAttribute(std::string(text), std::string(owner), 2));
        };
        t.AddAccessors<D, float>("rounded-corners-size", &D::GetRoundedCornersSize, &D::SetRoundedCornersSize, 0.0f);
        t.AddAccessors<D, float>("border-offset", &D::GetBorderOffset, &D::SetBorderOffset, 0.0f);
        t.AddAccessors<D, std::string>("text", &D::GetText, &D::SetText, "");
        t.AddAccessors<D, bool>(
            "ellipsize", [](const D& d) { return d.mText.GetEllipsize(); },
            [](D& d, bool on) { d.mText.SetEllipsize(on); }, false);
        AddTextBoundsEntry(t, "text-x", 0);
        AddTextBoundsEntry(t, "text-y", 1);
        AddTextBoundsEntry(t, "text-w", 2);
        AddTextBoundsEntry(t, "text-h", 3);
        t.AddAccessors<D, juce::Colour>("text-color", &D::GetTextColour, &D::SetTextColour, juce::Colour(0xFF000000u));
        t.AddAccessors<D, int>(
            "text-justify", [](const D& d) { return d.mText.GetJustification(); },
            [](D& d, int flags) { d.mText.SetJustification(flags); }, 36);
        t["text-justify"].mParser = TextDrawable::JustificationParser();
        t.AddAccessors<D, bool>("text-display", &D::GetTextDisplay, &D::SetTextDisplay, true);
        t.AddAccessors<D, int>(
            "fitted-max-lines", [](const D& d) { return d.mText.GetFittedMaxLines(); },
            [](D& d, int lines) { d.mText.SetFittedMaxLines(lines); }, 1000);
        t.AddAccessors<D, float>(
            "fitted-horizontal-squeeze", [](const D& d) { return d.mText.GetFittedMaxAmount(); },
            [](D& d, float amount) { d.mText.SetFittedMaxAmount(amount); }, 0.0f);
        t.AddAccessors<D, float>(
            "fontsize", [](const D& d) { return d.mText.GetFontSize(); },
            [](D& d, float size) { d.mText.SetFontSize(size); }, 14.0f);
        // The table deals in font names: reading and writing both go through the font manager,
        // which maps between name and font.
        t.AddAccessors<D, std::string>(
            "font", &D::GetFontName,
            [](D& d, const std::string& name) { d.mText.SetFont(AFont::GetInstance()->GetFont(name)); },
            juce::Font::getDefaultSansSerifFontName().toStdString());
        t.AddAccessors<D, bool>(
            "underline", [](const D& d) { return d.mText.GetUnderline(); },
            [](D& d, bool on) { d.mText.SetUnderline(on); }, false);
        // Reads true only for UpperCase. Switching it off writes AsWritten whatever the text case
        // was before.
        t.AddAccessors<D, bool>(
            "uppercase", [](const D& d) { return d.mText.GetTextCase() == TextDrawable::UpperCase; },
            [](D& d, bool on) { d.mText.SetTextCase(on ? TextDrawable::UpperCase : TextDrawable::AsWritten); }, false);
        return t;
    }();
    return table;
}

// The base class takes the reference first and the bounds are read after that, so the members get
// the bounds that belong to the new reference and not the old ones.
void ADrawable::SetReferenceSize(const DrawableRect& reference)
{
    IDrawable::SetReferenceSize(reference);
    const DrawableRect bounds = GetBounds();
    for (IDrawable* member : Members())
        member->SetReferenceSize(bounds);
}

void ADrawable::SetBounds(const DrawableRect& bounds)
{
    IDrawable::SetBounds(bounds);
    for (IDrawable* member : Members())
        member->SetReferenceSize(bounds);
}

// A null parent, or one that is not an ADrawable, clears the members' parents too, so they stop
// inheriting from an earlier parent. The roles are paired by hand because background and
// foreground share a type and would be easy to swap.
void ADrawable::SetParent(IDrawable* parent)
{
    IDrawable::SetParent(parent);
    auto* composite = dynamic_cast<ADrawable*>(parent);
    mBackground.SetParent(composite != nullptr ? &composite->mBackground : nullptr);
    mBorder.SetParent(composite != nullptr ? &composite->mBorder : nullptr);
    mText.SetParent(composite != nullptr ? &composite->mText : nullptr);
    mForeground.SetParent(composite != nullptr ? &composite->mForeground : nullptr);
}

void ADrawable::SetScaleContext(ScaleContext* context)
{
    IDrawable::SetScaleContext(context);
    for (IDrawable* member : Members())
        member->SetScaleContext(context);
}

void ADrawable::SetRepaintHandler(RepaintHandler* handler)
{
    IDrawable::SetRepaintHandler(handler);
    for (IDrawable* member : Members())
        member->SetRepaintHandler(handler);
}

// The one list behind the reference size, scale context and repaint handler loops. A new member
// has to be added here and also, by name, to SetParent and Draw. The order here is not the paint
// order.
std::array<IDrawable*, 4> ADrawable::Members()
{
    return {&mBackground, &mBorder, &mText, &mForeground};
}

void ADrawable::SetText(const std::string& text)
{
    mText.SetText(text);
}

std::string ADrawable::GetText() const
{
    return mText.GetText();
}

bool ADrawable::HasText(const std::string& text) const
{
    return mText.HasText(text);
}

void ADrawable::SetTextColour(juce::Colour colour)
{
    mText.SetTextColour(colour);
}

// Without withSize no size is passed on from here. With it, the size is set after the font and in
// points, not as the font's pixel height.
void ADrawable::SetFont(const juce::Font& font, bool withSize)
{
    mText.SetFont(font);
    if (withSize)
        mText.SetFontSize(font.getHeightInPoints());
}

std::string ADrawable::GetFontName() const
{
    return AFont::GetInstance()->GetFontName(mText.GetFont());
}

// Letters are combined with OR, so order and repeats do not matter: "tl" gives 1 | 4 = 5. Read as
// corners, 5 rounds three of them, since top right contains Top and bottom left contains Left;
// only bottom right (10) shares no bit with it. Read as border sides, 5 draws just the top and the
// left.
int ADrawable::GetSidesFromAttribute(const std::string& value, const std::string& title, int maxLetters)
{
    // Numbers are tried before the length check, so a number longer than maxLetters does not
    // throw.
    if (const std::optional<long> number = ReadLeadingInteger(value))
        return *number == 1 ? AllSides : 0;
    const std::string where = title + ": " + QuotedValue(value);
    if (value.empty() || static_cast<int>(value.size()) > maxLetters)
        throw Velmora::CException("Bad corner flag for drawable " + where, kSidesLocation, __LINE__);
    int sides = 0;
    for (const char c : value)
    {
        // The cast matters: std::tolower is undefined for a negative char other than EOF, which a
        // non-ASCII byte can be.
        switch (std::tolower(static_cast<unsigned char>(c)))
        {
        case 'a': sides |= AllSides; break;
        case 't': sides |= Top; break;
        case 'b': sides |= Bottom; break;
        case 'l': sides |= Left; break;
        case 'r': sides |= Right; break;
        default:
            throw Velmora::CException("Unknown Corner flag '" + std::string(1, c) + "' for drawable " + where,
                                      kSidesLocation, __LINE__);
        }
    }
    return sides;
}

// Reads the members first, then the own fields, then, for an empty prefix only, the unprefixed
// attributes. The order counts: the border switch below depends on the thickness that the border
// member has just read.
void ADrawable::InitFromXML(const Node* node, const Node* style, const BasicShared& context, std::string_view prefix,
                            bool readBounds)
{
    const std::string p(prefix);
    const auto text = [&](const std::string& name) -> std::optional<std::string> {
        const auto* attribute = XMLUtils::FindAttribute(name, node, style);
        if (attribute == nullptr)
            return std::nullopt;
        // Built with the explicit size, so the value need not be null-terminated.
        return context.SubstituteConstants(std::string(attribute->value(), attribute->value_size()));
    };
    const auto number = [&](const std::string& name) {
        return XMLUtils::GetOptionalValueWithMax<float>(name, node, style, context.mDoubleConstants, FLT_MAX);
    };
    const auto boolean = [&](const std::string& name) -> std::optional<bool> {
        const auto* attribute = XMLUtils::FindAttribute(name, node, style);
        if (attribute == nullptr)
            return std::nullopt;
        // The element name is taken from node even when the attribute was found in the style, so
        // node must not be null here.
        return xml_tools::AttributeToBool(attribute, std::string_view(node->name(), node->name_size()),
                                          context.mDoubleConstants, context.mStringConstants, context.mDollarSyntax);
    };

    // A member is only read when an attribute with its prefix is present; otherwise it keeps its
    // state and goes on inheriting. The fills and the border read no bounds of their own.
    if (XMLUtils::HasAttributeWithPrefix(p + "bg-", node, style))
        mBackground.InitFromXML(node, style, context, p + "bg-", false);
    if (XMLUtils::HasAttributeWithPrefix(p + "border-", node, style))
        mBorder.InitFromXML(node, style, context, p + "border-", false);
    // The test uses "text" without a dash so that the plain text attribute counts as well. The
    // member gets the bare prefix, since its attribute names already contain "text", and it does
    // read bounds.
    if (XMLUtils::HasAttributeWithPrefix(p + "text", node, style))
        mText.InitFromXML(node, style, context, p, true);
    if (XMLUtils::HasAttributeWithPrefix(p + "fg-", node, style))
        mForeground.InitFromXML(node, style, context, p + "fg-", false);

    // A missing or empty attribute leaves the corners set earlier untouched, and it also keeps the
    // empty text from reaching the parser, which would throw.
    if (const auto corners = text(p + "rounded-corners"); corners && !corners->empty())
        mRoundedCorners = GetSidesFromAttribute(*corners, GetTitle(), 2);
    mRoundedCornersSize = number(p + "rounded-corners-size");
    // A size alone is enough to get rounded corners: with a size of 6 and no corners, own or
    // inherited, all four are rounded. The test is on the effective value, so corners given as 0
    // beside a positive size also become all sides.
    if (mRoundedCornersSize && *mRoundedCornersSize > 0.0f && GetRoundedCorners() == 0)
        mRoundedCorners = AllSides;
    mBorderOffset = number(p + "border-offset");
    if (const auto sides = text(p + "border-style"); sides && !sides->empty())
        mBorderStyle = GetSidesFromAttribute(*sides, GetTitle(), 3);
    // Assigned even when the attribute is missing, which clears an own switch set earlier and
    // makes the value inherited again.
    mBorderSwitch = boolean(p + "border");
    // A border with a thickness switches itself on unless the XML says otherwise. When the
    // parent's border is already on, the switch stays unset and is inherited, so a later change at
    // the parent still reaches this drawable. An explicit false is a value and is left alone.
    if (mBorder.GetDrawnThickness() > 0.0f && !mBorderSwitch)
    {
        const auto* parent = dynamic_cast<const ADrawable*>(GetParent());
        if (parent == nullptr || !parent->GetBorder())
            mBorderSwitch = true;
    }
    mTextDisplay = boolean(p + "text-display");
    if (readBounds)
        InitBoundsFromXML(node, style, context, prefix);
    // Everything below has unprefixed names, so reading it again for a prefixed set would
    // overwrite the plain settings.
    if (!p.empty())
        return;

    // Unprefixed gradient attributes belong to the background. An equal own gradient is neither
    // stored nor repainted again, but an equal inherited one is still stored as own, so it no
    // longer follows the parent.
    if (Gradient::AnyAttributePresent(node, style, ""))
    {
        Gradient gradient;
        Gradient::ParseGradientType(gradient, node, style, context, GetTitle(), "");
        if (!mBackground.HasOwnGradient() || mBackground.GetGradient() != gradient)
        {
            mBackground.SetOwnGradient(gradient);
            mBackground.RequestRepaint();
        }
    }
    if (const auto font = text("font"); font && !font->empty())
        mText.SetFont(AFont::GetInstance()->GetFont(*font));
    if (const auto size = number("fontsize"))
        mText.SetFontSize(*size);
    if (const auto ellipsize = boolean("ellipsize"))
        mText.SetEllipsize(*ellipsize);
    // The fitting limits are looked up only if the text is in Fitted mode at this point, after the
    // text member has been read; in another mode the attributes are ignored.
    if (mText.GetLayoutMode() == TextDrawable::Fitted)
    {
        if (const auto lines = XMLUtils::GetOptionalValueWithMax<int>("fitted-max-lines", node, style,
                                                                      context.mDoubleConstants, INT_MAX))
            mText.SetFittedMaxLines(*lines);
        if (const auto squeeze = number("fitted-horizontal-squeeze"))
            mText.SetFittedMaxAmount(*squeeze);
    }
    // Read as a number, so any non-zero value switches it on; a missing attribute changes nothing.
    // The text case below works the same way.
    if (const auto underline = number("underline"))
        mText.SetUnderline(*underline != 0.0f);
    if (const auto upper = number("uppercase"))
        mText.SetTextCase(*upper != 0.0f ? TextDrawable::UpperCase : TextDrawable::AsWritten);
    if (const auto spacing = number("text-spacing"))
        mText.SetCharSpacing(*spacing);
}

// Needs the switch, at least one side and a positive thickness, and then something that is not
// fully transparent. BuildShapePath and OpaqueBackgroundArea also ask this, so the answer changes
// the fill's corner radius and not just whether a line is drawn.
bool ADrawable::IsBorderVisible() const
{
    if (!GetBorder() || GetBorderStyle() == 0 || mBorder.GetThickness() <= 0.0f)
        return false;
    const bool colour = HasAlpha(mBorder.GetColour());
    if (!mBorder.GetUseGradient())
        return colour;
    // With a gradient, the plain colour counts only beside a single stop. Otherwise one stop with
    // a non-zero top byte, the alpha, is enough: 0x80FF0000 >> 24 is 0x80. A gradient without
    // stops makes the border invisible.
    const std::vector<Gradient::ColourStop> stops = mBorder.GetGradient().mStops;
    if (stops.size() == 1 && colour)
        return true;
    return std::any_of(stops.begin(), stops.end(),
                       [](const Gradient::ColourStop& stop) { return (stop.mColour >> 24) != 0; });
}

DrawableArea ADrawable::BuildShapePath(std::optional<DrawableRect> rect) const
{
    const DrawableRect area = rect.value_or(GetBounds());
    float radius = GetRoundedCornersSize();
    const int corners = GetRoundedCorners();
    const float offset = GetBorderOffset();
    // The offset is taken from each side, and a size never drops below 0: 100 by 40 at the origin
    // with an offset of 3 becomes 94 by 34 at (3, 3). A negative offset enlarges the shape.
    const DrawableRect inner(area.getX() + offset, area.getY() + offset, std::max(0.0f, area.getWidth() - 2 * offset),
                             std::max(0.0f, area.getHeight() - 2 * offset));
    if (corners == 0 || radius <= 0.0f)
        return DrawableArea::OfRectangle(inner);
    // With a visible border the radius grows by the thickness and shrinks by the inset: thickness
    // 2, size 8 and offset 3 give 7. The limit at 0 keeps a large offset from producing a negative
    // radius.
    if (IsBorderVisible())
        radius = std::max(0.0f, mBorder.GetDrawnThickness() + radius - offset);
    juce::Path path;
    path.addRoundedRectangle(inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight(), radius, radius,
                             (corners & kTopLeft) != 0, (corners & kTopRight) != 0, (corners & kBottomLeft) != 0,
                             (corners & kBottomRight) != 0);
    return DrawableArea::OfPath(path, area);
}

DrawableArea ADrawable::GetShapePath() const
{
    return BuildShapePath();
}

DrawableArea ADrawable::GetBorderPath() const
{
    DrawableArea shape = GetShapePath();
    const float d = mBorder.GetDrawnThickness();
    if (!GetBorder() || d == 0.0f)
        return shape;
    // Rectangles and ellipses are both described by mRect, so shrinking it is enough; a path has
    // to be transformed instead.
    if (shape.mKind != DrawableArea::Path)
    {
        shape.mRect = {shape.mRect.getX() + d, shape.mRect.getY() + d, std::max(0.0f, shape.mRect.getWidth() - 2 * d),
                       std::max(0.0f, shape.mRect.getHeight() - 2 * d)};
        return shape;
    }
    const DrawableRect bounds = shape.mPath.getBounds();
    // Scales about the origin and then shifts by the thickness: a path from 0 to 100 with d = 2 is
    // scaled by 0.96 to 0..96 and moved to 2..98. The lower limit of 1 prevents a division by zero
    // for an empty path.
    shape.mPath.applyTransform(juce::AffineTransform::scale(1.0f - 2 * d / std::max(bounds.getWidth(), 1.0f),
                                                            1.0f - 2 * d / std::max(bounds.getHeight(), 1.0f))
                                   .translated(d, d));
    shape.mRect = shape.mPath.getBounds();
    return shape;
}

// A stroke is centred on its path, so the path is inset by half the thickness to keep the line
// inside the rectangle: from 0 to 100 with d = 4 the path runs from 2 to 98 and the line covers 0
// to 100. With no sides set the path stays empty.
DrawableArea ADrawable::BuildBorderOutline(std::optional<DrawableRect> rect, std::optional<float> thickness) const
{
    const DrawableRect area = rect.value_or(GetBounds());
    const float d = thickness.value_or(mBorder.GetDrawnThickness());
    const float g = d / 2;
    const float radius = GetRoundedCornersSize();
    const int corners = GetRoundedCorners();
    const int sides = GetBorderStyle();

    const float left = area.getX() + g;
    const float top = area.getY() + g;
    const float width = std::max(0.0f, area.getWidth() - d);
    const float height = std::max(0.0f, area.getHeight() - d);
    const float right = left + width;
    const float bottom = top + height;

    juce::Path path;
    if (sides == AllSides)
    {
        if (corners != 0)
            path.addRoundedRectangle(left, top, width, height, radius, radius, (corners & kTopLeft) != 0,
                                     (corners & kTopRight) != 0, (corners & kBottomLeft) != 0,
                                     (corners & kBottomRight) != 0);
        else
            path.addRectangle(left, top, width, height);
        return DrawableArea::OfPath(path, area);
    }

    // Limits the radius to half of each extent so that two corners on one side cannot overlap:
    // radius 20 on a path 30 wide gives 15.
    const float mx = std::min(radius, width / 2);
    const float my = std::min(radius, height / 2);
    // Distance of the curve's control points from the corner. That puts them 0.55 of the radius
    // from the curve's ends, close to the 0.5523 with which a cubic approximates a quarter circle.
    const float kx = 0.45f * mx;
    const float ky = 0.45f * my;
    const bool topDrawn = (sides & Top) != 0;
    const bool rightDrawn = (sides & Right) != 0;
    const bool bottomDrawn = (sides & Bottom) != 0;
    const bool leftDrawn = (sides & Left) != 0;
    const bool tl = (corners & kTopLeft) != 0;
    const bool tr = (corners & kTopRight) != 0;
    const bool bl = (corners & kBottomLeft) != 0;
    const bool br = (corners & kBottomRight) != 0;

    // The sides are visited clockwise from the top. A side after a drawn one continues the same
    // sub-path, so the corner gets a proper joint; after a gap a new sub-path starts, so no line
    // crosses the missing side.
    bool previousDrawn = false;
    const auto side = [&](bool drawn, juce::Point<float> from, juce::Point<float> to) {
        if (drawn)
        {
            if (previousDrawn)
                path.lineTo(from);
            else
                path.startNewSubPath(from);
            path.lineTo(to);
        }
        previousDrawn = drawn;
    };
    // A side stops at the curve's start for a rounded corner and at the path's corner beside a
    // drawn neighbour. Beside a missing neighbour it runs on by half the thickness to the
    // rectangle's edge: with the edge at 0 and d = 4, it starts at 0 and not at 2.
    side(topDrawn, {tl ? left + mx : (leftDrawn ? left : left - g), top},
         {tr ? right - mx : (rightDrawn ? right : right + g), top});
    // The curve needs both of its sides. With only one drawn, that side still ends short of the
    // rounded corner.
    if (topDrawn && tr && rightDrawn)
        path.cubicTo(right - kx, top, right, top + ky, right, top + my);
    side(rightDrawn, {right, tr ? top + my : (topDrawn ? top : top - g)},
         {right, br ? bottom - my : (bottomDrawn ? bottom : bottom + g)});
    if (rightDrawn && br && bottomDrawn)
        path.cubicTo(right, bottom - ky, right - kx, bottom, right - mx, bottom);
    side(bottomDrawn, {br ? right - mx : (rightDrawn ? right : right + g), bottom},
         {bl ? left + mx : (leftDrawn ? left : left - g), bottom});
    if (bottomDrawn && bl && leftDrawn)
        path.cubicTo(left + kx, bottom, left, bottom - ky, left, bottom - my);
    side(leftDrawn, {left, bl ? bottom - my : (bottomDrawn ? bottom : bottom + g)},
         {left, tl ? top + my : (topDrawn ? top : top - g)});
    // The top was drawn first, so this curve ends where the top's sub-path began, at (left + mx,
    // top); it meets that line but does not continue it.
    if (leftDrawn && tl && topDrawn)
        path.cubicTo(left, top + ky, left + kx, top, left + mx, top);
    return DrawableArea::OfPath(path, area);
}

// Later layers cover earlier ones: the border lies over the text, and the foreground over
// everything.
void ADrawable::Draw(juce::Graphics& g)
{
    DrawBackground(g);
    DrawText(g);
    DrawBorder(g);
    DrawForeground(g);
}

void ADrawable::DrawBackground(juce::Graphics& g) const
{
    if (mBackground.ShowsAnything())
        mBackground.FillArea(g, BuildShapePath());
}

juce::RectangleList<int> ADrawable::OpaqueBackgroundArea() const
{
    juce::RectangleList<int> area;
    if (mBackground.GetUseGradient() || mBackground.GetColour().getAlpha() != 255)
        return area;
    // The rectangle BuildShapePath fills, kept a pixel away from its edges, where an edge table may blend.
    const DrawableRect bounds = GetBounds();
    const float offset = GetBorderOffset();
    // Rounds inwards and then gives up one more pixel. Bounds from 0 to 100 with an offset of 0.5
    // give 2 to 98.
    const int left = static_cast<int>(std::ceil(bounds.getX() + offset)) + 1;
    const int top = static_cast<int>(std::ceil(bounds.getY() + offset)) + 1;
    const int right = static_cast<int>(std::floor(bounds.getRight() - offset)) - 1;
    const int bottom = static_cast<int>(std::floor(bounds.getBottom() - offset)) - 1;
    if (right <= left || bottom <= top)
        return area;
    // Repeats the radius rule of BuildShapePath and must change along with it; a smaller radius
    // here would report corner pixels as opaque that the fill leaves uncovered.
    float radius = GetRoundedCornersSize();
    if (GetRoundedCorners() == 0 || radius <= 0.0f)
        radius = 0.0f;
    else if (IsBorderVisible())
        radius = std::max(0.0f, mBorder.GetDrawnThickness() + radius - offset);
    const int r = static_cast<int>(std::ceil(radius));
    if (r == 0)
    {
        area.add({left, top, right - left, bottom - top});
        return area;
    }
    // Two overlapping bands form a cross that leaves out all four corner squares, even if only
    // some corners are rounded. For 2..98 by 2..38 and r = 8 they are (10, 2, 80, 36) and (2, 10,
    // 96, 20). A band with no room between its corners is left out, so the result can be empty.
    if (right - left > 2 * r)
        area.add({left + r, top, right - left - 2 * r, bottom - top});
    if (bottom - top > 2 * r)
        area.add({left, top + r, right - left, bottom - top - 2 * r});
    return area;
}

void ADrawable::DrawText(juce::Graphics& g)
{
    if (!GetTextDisplay() || mText.HasNothingToDraw())
        return;
    const DrawableRect bounds = GetBounds();
    // The text draws relative to this drawable's top left corner. At the origin no shift is
    // needed, which spares saving the graphics state; otherwise the saved state takes the
    // translation back on return.
    if (bounds.getX() == 0.0f && bounds.getY() == 0.0f)
    {
        mText.Draw(g);
        return;
    }
    const juce::Graphics::ScopedSaveState saved(g);
    g.addTransform(juce::AffineTransform::translation(bounds.getX(), bounds.getY()));
    mText.Draw(g);
}

void ADrawable::DrawBorder(juce::Graphics& g) const
{
    if (IsBorderVisible())
        mBorder.StrokeArea(g, BuildBorderOutline());
}

void ADrawable::DrawForeground(juce::Graphics& g) const
{
    if (mForeground.ShowsAnything())
        mForeground.FillArea(g, BuildShapePath());
}

// Uses the same outline as the fills, so an overlay covers exactly the widget's shape, rounded
// corners included. The colour stays set in the graphics context afterwards.
void ADrawable::FillShape(juce::Graphics& g, juce::Colour colour) const
{
    if (colour.getAlpha() == 0)
        return;
    g.setColour(colour);
    const DrawableArea shape = BuildShapePath();
    if (shape.mKind == DrawableArea::Rectangle)
        g.fillRect(shape.mRect);
    else if (shape.mKind == DrawableArea::Ellipse)
        g.fillEllipse(shape.mRect);
    else if (!g.isClipEmpty() && !shape.mPath.isEmpty())
        g.fillPath(shape.mPath);
}

// Does not ask IsBorderVisible, so the outline can be drawn while the border is switched off. The
// temporary stroke has the border as its parent and sets just colour and thickness itself; the
// cast is there because SetParent takes a non-const pointer.
void ADrawable::FillWithColour(juce::Graphics& g, juce::Colour colour, float thickness, const DrawableRect& rect) const
{
    StrokeDrawable outline;
    outline.SetParent(const_cast<StrokeDrawable*>(&mBorder));
    outline.SetColour(colour);
    outline.SetThickness(thickness);
    const bool usable = rect.getWidth() > 0.0f && rect.getHeight() > 0.0f;
    // The thickness goes to the outline as well as to the stroke, because the inset must be half
    // of the line actually drawn and not of the border's own. A rectangle without a positive width
    // and height counts as none.
    outline.StrokeArea(g, BuildBorderOutline(usable ? std::optional<DrawableRect>(rect) : std::nullopt, thickness));
}
} // namespace JuceVelmoraLib
