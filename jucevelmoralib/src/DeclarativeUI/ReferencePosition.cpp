/*
 * Places a component relative to a reference component and ends with a position given as fractions
 * of the parent's size. ParseReferenceAttributes reads either explicit coordinates or an alignment
 * with padding, ResolveReferences then binds the reference names to components, and
 * InitRefPosition computes, checks and scales the result. These steps have to run in that order,
 * once the component, its parent and the reference have their sizes. mX and mY hold pixels until
 * the final division, and -1 in them stands for "not given".
 */
#include "jucevelmoralib/src/DeclarativeUI/ReferencePosition.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
using Attribute = rapidxml::xml_attribute<char>;
using Node = rapidxml::xml_node<char>;

std::string Text(const Attribute* attribute)
{
    return std::string(attribute->value(), attribute->value_size());
}

std::string Six(float value)
{
    return XMLUtils::FixedText(static_cast<double>(value));
}

void LogOldName(const std::string& component, const std::string& oldName, const std::string& replacement)
{
    CLOG("gui", LogLevel::Warning, "Old xml parameter used for component ", component, ": replace ", oldName, " by ",
         replacement);
}

// The new name's attribute, else the old one's with a warning.
const Attribute* FindAttributeOrOldName(const Node* element, const Node* style, const char* name, const char* oldName,
                                        const std::string& component)
{
    if (const Attribute* found = XMLUtils::FindAttribute(name, element, style))
        return found;
    // Reached only when the new name is on neither node, so a description that holds both names
    // uses the new one and logs nothing.
    const Attribute* old = XMLUtils::FindAttribute(oldName, element, style);
    if (old != nullptr)
        LogOldName(component, oldName, name);
    return old;
}

// A pixel padding rounded half away from zero; refused when it does not fit.
std::int32_t RoundedPadding(double value, const char* name)
{
    const double rounded = std::round(value);
    // The range has to be tested before the cast, which is undefined for values that do not fit.
    // NaN needs its own test because every comparison with it is false.
    if (std::isnan(rounded) || rounded < INT_MIN || rounded > INT_MAX)
        THROW_CEXCEPTION(std::string("attribute ") + name + " too big: " + Six(static_cast<float>(value)));
    return static_cast<std::int32_t>(rounded);
}

juce::Point<float> ReferenceCorner(const SmartComponent& reference, const juce::Component& parent)
{
    const juce::Component* referenceParent = reference.getParentComponent();
    const juce::Point<int> corner = reference.getPosition();
    // Without a parent there is no coordinate space to convert from, so the reference's position
    // is taken as it is.
    if (referenceParent == nullptr)
        return corner.toFloat();
    // The two components may sit under different parents; this brings the corner into the space in
    // which the component itself will be placed.
    return parent.getLocalPoint(referenceParent, corner).toFloat();
}
} // namespace

// Vertical codes (1 to 4) use the low three bits and horizontal ones (8 to 32) the next three, so
// one of each can be combined in a single number and masked apart again.
std::int32_t ReferencePosition::ParseAlignmentCode(char side, char placement)
{
    // Any placement letter other than 'O' takes the second value; only an unknown side is refused.
    const bool outside = placement == 'O';
    switch (side)
    {
    case 'T': return outside ? 1 : 2;
    case 'B': return outside ? 3 : 4;
    case 'L': return outside ? 8 : 16;
    case 'R': return outside ? 32 : 24;
    default: break;
    }
    THROW_CEXCEPTION(std::string("bad alignment syntax for reference position: \"") + side + placement + "\"");
}

std::int32_t ReferencePosition::ParseAlignment(const std::string& text)
{
    const auto bad = [&] { THROW_CEXCEPTION("bad alignment syntax for reference position: \"" + text + "\""); };
    const size_t n = text.size();
    if (n == 0)
        bad();
    if (n == 1)
    {
        // "0" switches alignment off, whereas "C" gives code 0, an active alignment centred on
        // both axes.
        if (text == "0")
            return kNoAlignment;
        if (text == "C")
            return 0;
        bad();
    }
    size_t at = 0;
    std::int32_t first = 0;
    // A leading 'C' takes one character and leaves its axis at 0; any other start takes two. The
    // text has at least two characters here, so text[1] exists.
    if (text[0] == 'C')
        at = 1;
    else
    {
        first = ParseAlignmentCode(text[0], text[1]);
        at = 2;
    }
    const size_t rest = n - at;
    // Nothing more, or a 'C' for the second axis, adds no bits: "TO" and "TOC" both give 1.
    if (rest == 0 || text[at] == 'C')
        return first;
    if (rest == 1)
        bad();
    // "TOLI" gives 1 | 16 = 17, and "CLO" gives 0 | 8 = 8.
    return first | ParseAlignmentCode(text[at], text[at + 1]);
}

void ReferencePosition::ParseReferenceAttributes(const Node* element, const Node* style,
                                                 const std::string& componentName, BasicShared& context)
{
    const auto evaluate = [&](const Attribute* attribute) {
        return ArithmeticExpression::Evaluate(Text(attribute), context.mDoubleConstants);
    };

    if (const Attribute* relative = XMLUtils::FindAttribute("custom-comp-x-rel", element, style))
    {
        // A relative offset is stored as padding on a centred alignment: 2.6 becomes a padding of
        // 3 with alignment code 0.
        mPaddingX = RoundedPadding(evaluate(relative), "custom-comp-x-rel");
        LogOldName(componentName, "custom-comp-x-rel", "alignment and padding.");
        mAlignment = 0;
    }
    if (const Attribute* x = FindAttributeOrOldName(element, style, "rf-x", "custom-comp-x", componentName))
        mX = static_cast<float>(evaluate(x));
    if (const Attribute* relative = XMLUtils::FindAttribute("custom-comp-y-rel", element, style))
    {
        mPaddingY = RoundedPadding(evaluate(relative), "custom-comp-y-rel");
        LogOldName(componentName, "custom-comp-y-rel", "alignment and padding.");
        mAlignment = 0;
    }
    if (const Attribute* y = FindAttributeOrOldName(element, style, "rf-y", "custom-comp-y", componentName))
        mY = static_cast<float>(evaluate(y));
    if (const Attribute* alignment = FindAttributeOrOldName(element, style, "rf-alignment", "custom-comp-placement",
                                                            componentName))
    {
        mAlignment = ParseAlignment(context.SubstituteConstants(Text(alignment)));
        // Explicit coordinates and an active alignment exclude each other, though "0" may
        // accompany them. Since -1 marks an absent coordinate, an rf-x of exactly -1 passes as not
        // given.
        if (mAlignment != kNoAlignment && (mX != -1.0f || mY != -1.0f))
            THROW_CEXCEPTION(componentName + " : rf-alignment is not compatible with rf-{x|y}[-rel]");
        const char* paddingName = XMLUtils::FindAttribute("rf-padding-alignment", element, style) == nullptr &&
                                          XMLUtils::FindAttribute("padding-around-comp", element, style) != nullptr
                                      ? "padding-around-comp"
                                      : "rf-padding-alignment";
        if (std::string(paddingName) == "padding-around-comp")
            LogOldName(componentName, "padding-around-comp", "rf-padding-alignment");
        const int padding = XMLUtils::GetOptionalAttributeWithMax<int>(paddingName, element, style, 0,
                                                                       context.mDoubleConstants, INT_MAX);
        // Overwrites both paddings, even with the default 0, so an rf-alignment discards offsets
        // read from the relative attributes above.
        mPaddingX = padding;
        mPaddingY = padding;
    }
    if (const Attribute* change = FindAttributeOrOldName(element, style, "rf-change-comp-pos", "change-comp-pos",
                                                         componentName))
        mChangeComponentPosition = xml_tools::AttributeToBool(change, componentName, context.mDoubleConstants,
                                                              context.mStringConstants, context.mDollarSyntax);
    else
        mChangeComponentPosition = true;
}

void ReferencePosition::ResolveReferences(SmartComponent& root)
{
    for (const std::string& name : mReferenceNames)
    {
        mReferences[name] = root.GetRequiredChild(name, true, "");
        // Each pass replaces the current name, so the last one listed becomes the current
        // reference.
        mReferenceName = name;
    }
}

SmartComponent* ReferencePosition::CurrentReference() const
{
    // Searches with find, since operator[] would insert an entry for an unknown name. Null makes
    // both positioning methods return without a change.
    const auto found = mReferences.find(mReferenceName);
    return found == mReferences.end() ? nullptr : found->second;
}

void ReferencePosition::ComputeAlignedPosition(SmartComponent& component)
{
    SmartComponent* reference = CurrentReference();
    juce::Component* parent = component.getParentComponent();
    if (reference == nullptr || parent == nullptr)
        return;
    const juce::Point<float> corner = ReferenceCorner(*reference, *parent);
    const float rx = corner.x;
    const float ry = corner.y;
    const auto rw = static_cast<float>(reference->getWidth());
    const auto rh = static_cast<float>(reference->getHeight());
    const auto w = static_cast<float>(component.getWidth());
    const auto h = static_cast<float>(component.getHeight());
    // Padding is written in unscaled units: 4 at a scale factor of 1.5 shifts by 6 pixels.
    const float scale = component.GetScaleFactor();
    const float px = scale * static_cast<float>(mPaddingX);
    const float py = scale * static_cast<float>(mPaddingY);

    // Centred unless a code below replaces it: a reference at 100 with height 40 and a component
    // of height 10 give 100 + 20 - 5 = 115.
    float y = ry + rh / 2.0f - h / 2.0f;
    switch (mAlignment & 7)
    {
    // With the same numbers and no padding, codes 1 to 4 give 90, 130, 140 and 100. Padding moves
    // the component down for codes 1 and 2 and up for 3 and 4.
    case 1: y = ry - h + py; break;
    case 2: y = ry + rh - h + py; break;
    case 3: y = ry + rh - py; break;
    case 4: y = ry - py; break;
    default: break;
    }
    float x = rx + rw / 2.0f - w / 2.0f;
    switch (mAlignment & 56)
    {
    // The horizontal counterpart: padding moves the component right for codes 8 and 16 and left
    // for 24 and 32.
    case 8: x = rx - w + px; break;
    case 16: x = rx + rw - w + px; break;
    case 24: x = rx - px; break;
    case 32: x = rx + rw - px; break;
    default: break;
    }
    const auto parentWidth = static_cast<float>(parent->getWidth());
    const auto parentHeight = static_cast<float>(parent->getHeight());
    // Pulls the component back inside its parent. One larger than the parent cannot fit either
    // way, and InitRefPosition then throws for it.
    y = y >= 0.0f ? std::min(parentHeight - h, y) : 0.0f;
    x = x >= 0.0f ? std::min(parentWidth - w, x) : 0.0f;
    mX = x;
    mY = y;
}

void ReferencePosition::InitRefPosition(SmartComponent& component)
{
    SmartComponent* reference = CurrentReference();
    juce::Component* parent = component.getParentComponent();
    if (reference == nullptr || parent == nullptr)
        return;
    const juce::Point<float> corner = ReferenceCorner(*reference, *parent);
    if (mAlignment == kNoAlignment)
    {
        // With nothing given, the component sits directly above the reference with left edges
        // aligned. One coordinate alone counts as explicit and leaves the other at -1, which the
        // checks below refuse.
        if (mX == -1.0f && mY == -1.0f)
        {
            mX = corner.x;
            mY = corner.y - static_cast<float>(component.getHeight());
        }
        else
            mExplicitPosition = true;
    }
    else
        ComputeAlignedPosition(component);

    // The checks compare pixels, so they have to come before the division at the end.
    const int width = component.getWidth();
    const int height = component.getHeight();
    const int parentWidth = parent->getWidth();
    const int parentHeight = parent->getHeight();
    if (mX < 0.0f)
        THROW_CEXCEPTION("Component not well positionned - x:" + Six(mX));
    if (static_cast<float>(width) + mX > static_cast<float>(parentWidth))
        THROW_CEXCEPTION("Component too large - x:" + Six(mX) + " w:" + std::to_string(width) +
                         " pw:" + std::to_string(parentWidth) + " for component " + mReferenceName);
    if (mY < 0.0f)
        THROW_CEXCEPTION("Component not well positionned - y:" + Six(mY));
    if (static_cast<float>(height) + mY > static_cast<float>(parentHeight))
        THROW_CEXCEPTION("Component too high - y:" + Six(mY) + " h:" + std::to_string(height) +
                         " ph:" + std::to_string(parentHeight) + " for component " + mReferenceName);
    // A parent without size leaves the position in pixels (nothing to divide by).
    if (parentWidth <= 0 || parentHeight <= 0)
    {
        // Along an axis where the parent has no extent, only a component of size 0 at position 0
        // gets this far; the checks above throw for the rest.
        CLOG("gui", LogLevel::Warning, "Reference position of ", component.GetNameUtf8(),
             " kept in pixels: its parent has no size");
        return;
    }
    // Pixel 50 in a parent 200 wide becomes 0.25. The fractions replace the pixels in the same
    // fields, so without an alignment mX and mY must be set anew before another call.
    mX /= static_cast<float>(parentWidth);
    mY /= static_cast<float>(parentHeight);
}
} // namespace JuceVelmoraLib
