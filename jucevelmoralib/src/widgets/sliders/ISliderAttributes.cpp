/*
 * Turns the attributes of a slider's element and its predefined style into an ISliderAttribute
 * record, and offers many of the same fields by name through an attribute table. ReadAttributes
 * takes values by different routes: booleans and most numbers are resolved with the shared
 * constants, keywords and tooltip text have constants substituted, and the mapping and precision
 * entries are parsed from the text as written. The Parse functions throw on a word they don't
 * know, so a misspelt keyword is never quietly replaced by a default.
 */
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/SliderNumbers.h"

#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/KnobMappingByName.h"

#include <cfloat>
#include <climits>
#include <cstdlib>

namespace JuceVelmoraLib
{
namespace
{
// The default comes back only when no attribute is found; one that is present is always converted,
// with the shared constants available to it.
bool ReadBool(std::string_view name, const ISlider::Node* node, const ISlider::Node* style, bool defaultValue,
              DeclarativeUI::SShared& shared)
{
    const XMLUtils::Attribute* attribute = XMLUtils::FindAttribute(name, node, style);
    if (attribute == nullptr)
        return defaultValue;
    return xml_tools::AttributeToBool(attribute, std::string_view(node->name(), node->name_size()),
                                      shared.mDoubleConstants, shared.mStringConstants, shared.mDollarSyntax);
}

// Constants are substituted in the attribute's text but not in defaultValue, which is returned as
// given.
std::string ReadText(std::string_view name, const ISlider::Node* node, const ISlider::Node* style,
                     const std::string& defaultValue, DeclarativeUI::SShared& shared)
{
    const XMLUtils::Attribute* attribute = XMLUtils::FindAttribute(name, node, style);
    if (attribute == nullptr)
        return defaultValue;
    return shared.SubstituteConstants(std::string(attribute->value(), attribute->value_size()));
}

// An attribute's text as written.
std::string_view RawText(const XMLUtils::Attribute& attribute)
{
    return {attribute.value(), attribute.value_size()};
}

// Hands out the attribute itself, so that a caller can tell a missing one (nullptr) from one that
// is present. No constants are substituted in its text.
const XMLUtils::Attribute* Raw(std::string_view name, const ISlider::Node* node, const ISlider::Node* style)
{
    return XMLUtils::FindAttribute(name, node, style);
}
} // namespace

// The record should hold its defaults on entry: many reads use the field's current value as the
// fallback, so a reused record would carry old settings into the next element. A throw part way
// through leaves the fields read so far changed.
void ISlider::ReadAttributes(const Node* node, DeclarativeUI::SShared& shared, ISliderAttribute& record)
{
    const Node* style = shared.GetPredefinedStyleNode(node);
    const auto& constants = shared.mDoubleConstants;
    // The fallback here is a fixed false, so a missing attribute makes the slider vertical
    // whatever the record held before.
    record.mOrientation = ReadBool("horizontal", node, style, false, shared) ? 1 : 0;
    record.mReverse = ReadBool("reverse", node, style, record.mReverse, shared);
    record.mFineTune = ReadBool("fine-tune", node, style, record.mFineTune, shared);
    record.mFollowMouse = ReadBool("follow-mouse", node, style, record.mFollowMouse, shared);
    record.mSensitivity = XMLUtils::GetOptionalAttributeWithMax<float>("sensitivity", node, style, record.mSensitivity,
                                                                       constants, FLT_MAX);
    // Must come after the sensitivity read, since its default is a sixteenth of the value just
    // stored: a sensitivity of 0.008 alone gives a fine sensitivity of 0.0005.
    record.mFineSensitivity = XMLUtils::GetOptionalAttributeWithMax<float>(
        "fine-sensitivity", node, style, record.mSensitivity * 0.0625f, constants, FLT_MAX);
    record.mDiscreteAutoSensitivity = ReadBool("discrete-auto-sensitivity", node, style,
                                               record.mDiscreteAutoSensitivity, shared);
    record.mValueWrap = ReadBool("value-wrap", node, style, record.mValueWrap, shared);
    record.mWheelItemsOffset = XMLUtils::GetOptionalAttributeWithMax<int>("wheel-nb-items-offset", node, style,
                                                                          record.mWheelItemsOffset, constants, INT_MAX);
    record.mUseWheel = ReadBool("use-wheel", node, style, record.mUseWheel, shared);
    record.mDiscreteWheel = ReadBool("discrete-wheel", node, style, record.mDiscreteWheel, shared);
    record.mStandardTooltip = ReadText("show-standard-tooltip", node, style, record.mStandardTooltip, shared);
    record.mUnboundedDrag = ReadBool("unbounded-drag", node, style, record.mUnboundedDrag, shared);
    record.mDragReleasePos = ParseDragReleasePos(ReadText("drag-release-pos", node, style, "click", shared),
                                                 std::string(node->name(), node->name_size()));
    record.mMoveInParent = ReadBool("move-in-parent", node, style, record.mMoveInParent, shared);
    record.mTrigOnMouseDown = ReadBool("istrigonmousedown", node, style, record.mTrigOnMouseDown, shared);
    record.mWheelMappedStep = static_cast<float>(XMLUtils::GetOptionalAttributeWithMax<double>(
        "discrete-wheel-step-mapped", node, style, static_cast<double>(record.mWheelMappedStep), constants, DBL_MAX));

    const XMLUtils::Attribute* mapping = Raw("mapping", node, style);
    const XMLUtils::Attribute* mappingMin = Raw("mapping-min", node, style);
    const XMLUtils::Attribute* mappingMax = Raw("mapping-max", node, style);
    // Any one of the three attributes asks for a mapping, and then both limits are required. Only
    // the name may be left out, which gives "linear"; a mapping name without limits throws.
    if (mapping != nullptr || mappingMin != nullptr || mappingMax != nullptr)
    {
        const std::string name = mapping != nullptr ? std::string(mapping->value(), mapping->value_size()) : "linear";
        if (mappingMin == nullptr)
            THROW_CEXCEPTION("Attribute (mapping-min) required not defined");
        if (mappingMax == nullptr)
            THROW_CEXCEPTION("Attribute (mapping-max) required not defined");
        // Leading numbers as the C library reads them, but with a decimal point whatever the host's locale.
        const float min = SliderNumbers::LeadingFloat(RawText(*mappingMin));
        const float max = SliderNumbers::LeadingFloat(RawText(*mappingMax));
        record.mHasMapping = true;
        record.mMapper = MappingTools::PotardMapper(min, max, MappingTools::CreatePotardMapping(name));
        record.mMapper.SetMinDecimals(-1);
        record.mMapper.SetMaxDecimals(-1);
        record.mMapper.SetReversed(false);
    }
    const XMLUtils::Attribute* precision = Raw("mapping-precision", node, style);
    const XMLUtils::Attribute* finePrecision = Raw("mapping-precision-finetune", node, style);
    // -1 is kept for a missing attribute. Text that is present but doesn't start with a number
    // becomes 0, so the two cases remain distinct.
    record.mMappingPrecision = precision != nullptr ? SliderNumbers::LeadingInt(RawText(*precision)).value_or(0) : -1;
    record.mFineTunePrecision = finePrecision != nullptr
                                    ? SliderNumbers::LeadingInt(RawText(*finePrecision)).value_or(0)
                                    : -1;
    // One of the two is enough, so the other field may still be -1 when this is true.
    record.mHasPrecision = precision != nullptr || finePrecision != nullptr;
    record.mSnapToPrecision = ParseSnapToPrecision(ReadText("snap-to-precision", node, style, "1", shared));
    record.mResetDurationMs = XMLUtils::GetOptionalAttributeWithMax<int>("automatic-reset-ms", node, style, -1,
                                                                         constants, INT_MAX);
    // Read as a number and not with ReadBool: any value other than 0 turns the animation on.
    record.mHoverAnimation = XMLUtils::GetOptionalAttributeWithMax<double>("hover-animation", node, style,
                                                                           record.mHoverAnimation ? 1.0 : 0.0,
                                                                           constants, DBL_MAX) != 0.0;
    record.mDiscreteValueOffset = XMLUtils::GetOptionalAttributeWithMax<int>(
        "discrete-value-offset", node, style, record.mDiscreteValueOffset, constants, INT_MAX);
    record.mSliderTooltip = ReadBool("slider-tooltip", node, style, record.mSliderTooltip, shared);
    // The optional stays empty unless the attribute exists, because 0 is a valid reset position
    // and can't serve as a mark for "not set". A double click falls back to the parameter's own
    // reset value when it is empty.
    if (Raw("custom-reset-value", node, style) != nullptr)
        record.mCustomResetValue = XMLUtils::GetOptionalAttributeWithMax<float>("custom-reset-value", node, style, 0.0f,
                                                                                constants, FLT_MAX);
}

// The digits in the text are not the enum's numbers: "1" selects All, whose value is 0, and "0"
// selects None, whose value is 1. Casting the parsed digit to the enum would swap the two.
SnapToPrecision ISlider::ParseSnapToPrecision(const std::string& text)
{
    if (text == "1" || text == "all")
        return SnapToPrecision::All;
    if (text == "0" || text == "none")
        return SnapToPrecision::None;
    if (text == "main")
        return SnapToPrecision::Main;
    if (text == "features")
        return SnapToPrecision::Features;
    THROW_CEXCEPTION("Unknown value for snap-to-precision: " + text);
}

// Matching is exact, including case. The element name serves only to tell the reader of the
// exception which element holds the bad word.
DragReleasePos ISlider::ParseDragReleasePos(const std::string& text, const std::string& elementName)
{
    if (text == "click")
        return DragReleasePos::Click;
    if (text == "middle")
        return DragReleasePos::Middle;
    if (text == "value")
        return DragReleasePos::Value;
    if (text == "clip-to-bounds")
        return DragReleasePos::ClipToBounds;
    THROW_CEXCEPTION(elementName + ": unknown drag-release-pos : '" + text + "'");
}

// Combines words joined by '+' into a bit set that uses the values of JUCE's modifier flags:
// "left+shift" gives 16 | 1 = 17. Unknown words throw.
int ISlider::ParseMouseModifiers(const std::string& text)
{
    int bits = 0;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('+', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(start, end - start);
        // After the last piece this becomes size() + 1, which ends the loop.
        start = end + 1;
        // Empty pieces are skipped, so a doubled or trailing '+' does no harm and empty text gives
        // 0.
        if (piece.empty())
            continue;
        // The words are applied from left to right, and "any" clears what came before it:
        // "shift+any" gives 0, while "any+shift" gives 1.
        if (piece == "left")
            bits |= 16;
        else if (piece == "right")
            bits |= 32;
        else if (piece == "middle")
            bits |= 64;
        else if (piece == "ctrl" || piece == "cmd")
            bits |= 2;
        else if (piece == "shift")
            bits |= 1;
        else if (piece == "alt")
            bits |= 4;
        else if (piece == "any")
            bits = 0;
        else
            THROW_CEXCEPTION("unknown mouse modifier '" + piece + "'");
    }
    return bits;
}

// Empty text counts as a missing attribute and keeps defaultBits. To ask for no particular
// modifier the element has to say "any", which parses to 0.
int ISlider::ReadMouseModifiers(const std::string& attribute, const Node* node, const Node* style, int defaultBits,
                                DeclarativeUI::SShared& shared)
{
    const std::string text = ReadText(attribute, node, style, {}, shared);
    return text.empty() ? defaultBits : ParseMouseModifiers(text);
}

// The table is built once, on the first call, and then shared by all sliders. The lambda uses the
// captured this only to fetch the base class's table, and the accessors work on the slider passed
// to them, so nothing in the table depends on the first slider staying alive.
const AttributeTable& ISlider::GetAttributeTable() const
{
    static const AttributeTable table = [this] {
        AttributeTable t("slider", SmartComponent::GetAttributeTable());
        // Setters of the slider's own record do not repaint.
        const auto add = [&t](std::string name, auto member, auto defaultValue) {
            using T = decltype(defaultValue);
            // T, the type seen through the table, follows from the default value and may differ
            // from the member's type, hence the casts both ways.
            t.AddAccessors<ISlider, T>(
                std::move(name), [member](const ISlider& s) -> T { return static_cast<T>(s.*member); },
                [member](ISlider& s, T value) {
                    using M = std::remove_reference_t<decltype(s.*member)>;
                    // The comparison is made in the member's own type, so a value that differs
                    // only before the conversion causes no write.
                    if (s.*member != static_cast<M>(value))
                        s.*member = static_cast<M>(value);
                },
                defaultValue);
        };
        // The default 0 makes this an int entry, with 1 for horizontal, although the element's
        // attribute is read as a boolean.
        add("horizontal", &ISliderAttribute::mOrientation, 0);
        add("reverse", &ISliderAttribute::mReverse, false);
        add("mapping-precision-finetune", &ISliderAttribute::mFineTunePrecision, -1);
        add("fine-tune", &ISliderAttribute::mFineTune, true);
        // Registered without add, so that the getter can return a reference to the string instead
        // of a copy.
        t.AddAccessors<ISlider, std::string>(
            "show-standard-tooltip", [](const ISlider& s) -> const std::string& { return s.mStandardTooltip; },
            [](ISlider& s, std::string text) { s.mStandardTooltip = std::move(text); }, std::string());
        add("follow-mouse", &ISliderAttribute::mFollowMouse, false);
        add("unbounded-drag", &ISliderAttribute::mUnboundedDrag, true);
        // The table holds this setting as a number. The clamp keeps the cast inside the enum: a
        // value of 7 is stored as 3, ClipToBounds.
        t.AddAccessors<ISlider, int>(
            "drag-release-pos", [](const ISlider& s) { return static_cast<int>(s.mDragReleasePos); },
            [](ISlider& s, int value) { s.mDragReleasePos = static_cast<DragReleasePos>(std::clamp(value, 0, 3)); }, 0);
        // Text still arrives as a keyword, so the entry gets its own parser, which yields the
        // number the setter expects and throws on an unknown word.
        t["drag-release-pos"].mParser = [](std::string_view text, std::string_view owner) {
            return AttributeValue(static_cast<int>(ParseDragReleasePos(std::string(text), std::string(owner))));
        };
        add("value-wrap", &ISliderAttribute::mValueWrap, false);
        add("discrete-value-offset", &ISliderAttribute::mDiscreteValueOffset, 0);
        add("use-wheel", &ISliderAttribute::mUseWheel, false);
        add("wheel-nb-items-offset", &ISliderAttribute::mWheelItemsOffset, 1);
        add("discrete-wheel", &ISliderAttribute::mDiscreteWheel, false);
        // The default is a double, so the entry works in double while the member stays a float.
        add("discrete-wheel-step-mapped", &ISliderAttribute::mWheelMappedStep, 0.1);
        add("slider-tooltip", &ISliderAttribute::mSliderTooltip, true);
        return t;
    }();
    return table;
}
} // namespace JuceVelmoraLib
