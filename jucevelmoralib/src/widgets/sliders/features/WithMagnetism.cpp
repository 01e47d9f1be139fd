/*
 * Builds a sorted list of zones from markup and uses it to make a slider stick at chosen values.
 * ReadAttributes walks the element and then its style, settles which declarations count, and
 * leaves the sorted, optionally scaled result in mZones. A drag then goes from value to axis
 * position, adds the offset and comes back to a value in OffsetValue, while the wheel and the
 * tooltip look up the current zone by value. HandleMouseEvent keeps the drag-start flags that
 * OffsetValue reads, so a press must reach it before the drags that follow.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithMagnetism.h"

#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/sliders/SliderNumbers.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/xml_tools.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <exception>
#include <optional>
#include <string_view>

namespace JuceVelmoraLib
{
namespace
{
using Node = ISlider::Node;

// The zones and magnet values one element (or its style) declares, read where the walk meets them so loop
// variables apply. A reading error is kept and thrown only when that list is used.
struct DeclaredZones
{
    std::vector<MagnetZone> mZones;
    std::vector<MagnetValue> mMagnets;
    // Presence is recorded apart from the lists, so an element that failed to read, or a magnet
    // list with no values, still counts when ReadAttributes picks between the two kinds.
    bool mHasZones = false;
    bool mHasMagnets = false;
    std::exception_ptr mZoneError;
    std::exception_ptr mMagnetError;
};

// The end and the value of the zone read before, shared by the element's zones and then the style's.
struct PreviousZone
{
    // Both start at 0, so a first zone that gives no start of its own begins at axis position 0
    // and value 0.
    float mEnd = 0.0f;
    float mValue = 0.0f;
};

// Reads single elements for one ReadAttributes call. It holds references to the name, the shared
// state and the mapper, so it must not outlive them.
class ZoneReader
{
public:
    ZoneReader(const std::string& name, DeclarativeUI::SShared& shared, const MappingTools::PotardMapper& mapper)
        : mName(name), mShared(shared), mMapper(mapper)
    {
    }

    std::optional<float> Number(const Node* element, std::string_view attribute) const
    {
        return XMLUtils::GetOptionalValueWithMax<float>(attribute, element, nullptr, mShared.mDoubleConstants, FLT_MAX);
    }

    // Converts a value in the parameter's mapped units to a normalized one. An absent attribute
    // stays nullopt rather than 0, which lets ReadZone fall through to its next choice.
    std::optional<float> Mapped(const Node* element, std::string_view attribute) const
    {
        const std::optional<float> plain = Number(element, attribute);
        if (!plain)
            return std::nullopt;
        return mMapper.ValueToNormalized(*plain);
    }

    bool Bool(const Node* element, std::string_view attribute, bool absent) const
    {
        const XMLUtils::Attribute* found = XMLUtils::FindAttribute(attribute, element, nullptr);
        if (found == nullptr)
            return absent;
        return xml_tools::AttributeToBool(found, std::string(element->name(), element->name_size()),
                                          mShared.mDoubleConstants, mShared.mStringConstants, mShared.mDollarSyntax);
    }

    [[noreturn]] void Fail(const std::string& reason) const
    {
        THROW_CEXCEPTION("(" + mName + ") WithMagnetism: " + reason);
    }

    // Settles the value range first, then the axis range, because the axis range may be derived
    // from the values. The first attribute found wins in each group, and gaps are filled from the
    // previous zone. That zone is the one read before in document order, not the neighbour after
    // sorting.
    MagnetZone ReadZone(const Node* element, PreviousZone& previous) const
    {
        MagnetZone zone;
        if (const auto val = Number(element, "val"))
            zone.mValueFrom = zone.mValueTo = *val;
        else if (const auto mapped = Mapped(element, "mapped-val"))
            zone.mValueFrom = zone.mValueTo = *mapped;
        else if (const auto to = Number(element, "val-to"))
        {
            zone.mValueTo = *to;
            zone.mValueFrom = Number(element, "val-from").value_or(previous.mValue);
        }
        else if (const auto mappedTo = Mapped(element, "mapped-val-to"))
        {
            zone.mValueTo = *mappedTo;
            // The fallback is already normalized, since PreviousZone stores the converted value,
            // so it must not go through the mapper again.
            zone.mValueFrom = Mapped(element, "mapped-val-from").value_or(previous.mValue);
        }
        else
            zone.mValueFrom = zone.mValueTo = previous.mValue;

        // A size takes precedence over to and from, and places the zone directly after the
        // previous one.
        if (const auto size = Number(element, "size"))
        {
            zone.mFrom = previous.mEnd;
            zone.mTo = zone.mFrom + *size;
        }
        else if (const auto to = Number(element, "to"))
        {
            zone.mTo = *to;
            zone.mFrom = Number(element, "from").value_or(previous.mEnd);
        }
        else if (zone.IsLinear())
        {
            // Without an extent, a linear zone gets as much axis as it covers in value. After a
            // zone ending at axis 0.3 with value 0.2, a val-to of 0.5 gives axis 0.3 to 0.6. A
            // falling range would end before it starts and is rejected below, so it needs an
            // explicit size or to.
            zone.mFrom = previous.mEnd;
            zone.mTo = zone.mFrom + (zone.mValueTo - zone.mValueFrom);
        }
        else
            Fail("zones with val or mapped-val must have a size or from/to attributes");

        zone.mSkipAtDragStart = Bool(element, "skip-at-drag-start", false);
        zone.mTooltip = XMLUtils::GetOptionalStringAttribute(mShared, "tooltip", element, nullptr, "");
        // A linear zone of no length has no axis to spread its values over, and the interpolation
        // in OffsetValue divides by that length. A punctual zone with a single value is accepted,
        // as equal ends also pass the next check.
        if (zone.IsPunctual() && zone.IsLinear())
            Fail("punctual zone can't have a val-from and a val-to");
        if (zone.mTo < zone.mFrom)
            Fail("zone attribute 'to' must be greater than attribute 'from'.");
        if (zone.IsLinear() && zone.mSkipAtDragStart)
            Fail(std::string("skip-at-drag-start") + " is only for zones with a single 'val'.");
        // Updated only once the zone has passed its checks, so a rejected zone leaves the previous
        // end and value as they were.
        previous.mEnd = zone.mTo;
        previous.mValue = zone.mValueTo;
        return zone;
    }

    void ReadMagnetValues(const Node* element, std::vector<MagnetValue>& out) const
    {
        const XMLUtils::Attribute* norm = XMLUtils::FindAttribute("norm-values", element, nullptr);
        const XMLUtils::Attribute* mapped = XMLUtils::FindAttribute("mapped-values", element, nullptr);
        // The two null tests are equal when both attributes are present or both are missing, so
        // this demands exactly one of them.
        if ((norm == nullptr) == (mapped == nullptr))
            THROW_CEXCEPTION("(" + mName + ") magnet-values: needs either norm-values or mapped-values attribute.");
        // One entry is reused for the whole list: the values of an element share its dead zone
        // size and tooltip settings, and only mValue changes between copies.
        MagnetValue entry;
        entry.mDeadZoneSize = XMLUtils::GetOptionalAttributeWithMax<float>("dead-zone-size", element, nullptr, 0.1f,
                                                                           FLT_MAX);
        entry.mTooltip = XMLUtils::GetOptionalStringAttribute(mShared, "tooltip", element, nullptr, "");
        entry.mUseTooltipAfter = Bool(element, "use-tooltip-after", false);
        const XMLUtils::Attribute* list = norm != nullptr ? norm : mapped;
        const std::string_view text(list->value(), list->value_size());
        std::size_t start = 0;
        while (start < text.size())
        {
            // The last item has no comma, so find gives npos and min turns it into the text's
            // length. For "0.25,0.5" the cuts are at 4 and 8, and start goes 0, 5, 9, which ends
            // the loop. A single trailing comma adds no empty item.
            const std::size_t comma = std::min(text.find(',', start), text.size());
            const double value = ArithmeticExpression::Evaluate(text.substr(start, comma - start),
                                                                mShared.mDoubleConstants);
            entry.mValue = norm != nullptr ? static_cast<float>(value)
                                           : mMapper.ValueToNormalized(static_cast<float>(value));
            out.push_back(entry);
            start = comma + 1;
        }
    }

    // One walk over the element's children (loops, conditions and arrays expanded).
    DeclaredZones Walk(const Node* element, PreviousZone& previous) const
    {
        DeclaredZones declared;
        if (element == nullptr)
            return declared;
        // The previous zone is passed by reference and outlives the walk, so zones of the style
        // carry on from the element's last zone instead of starting again at 0.
        DeclarativeUI::UIBuilderUtils::BuildArrayNode(
            element, mShared,
            [&](const Node* child) {
                const std::string_view tag(child->name(), child->name_size());
                if (tag == "zone")
                {
                    declared.mHasZones = true;
                    // Later zones may depend on the end and value of the failed one, so reading
                    // stops at the first error and that error is the one reported.
                    if (declared.mZoneError)
                        return;
                    try
                    {
                        declared.mZones.push_back(ReadZone(child, previous));
                    }
                    catch (...)
                    {
                        declared.mZoneError = std::current_exception();
                    }
                }
                else if (tag == "magnet-values")
                {
                    declared.mHasMagnets = true;
                    if (declared.mMagnetError)
                        return;
                    try
                    {
                        ReadMagnetValues(child, declared.mMagnets);
                    }
                    catch (...)
                    {
                        declared.mMagnetError = std::current_exception();
                    }
                }
            },
            DeclarativeUI::UIBuilderUtils::kDefineDoubles);
        return declared;
    }

private:
    const std::string& mName;
    DeclarativeUI::SShared& mShared;
    const MappingTools::PotardMapper& mMapper;
};

// Looks at the error of the requested kind only. A faulty declaration that ReadAttributes passes
// over therefore doesn't stop the slider from loading.
std::vector<MagnetZone> Checked(const DeclaredZones& declared, bool magnets)
{
    if (magnets)
    {
        if (declared.mMagnetError)
            std::rethrow_exception(declared.mMagnetError);
        return WithMagnetism::ZonesFromMagnetValues(declared.mMagnets);
    }
    if (declared.mZoneError)
        std::rethrow_exception(declared.mZoneError);
    return declared.mZones;
}

// The integer after ":" in a tooltip field, read whole.
int ParseDecimals(std::string_view text)
{
    int decimals = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), decimals);
    // The end check rejects trailing characters such as "2x", which from_chars alone would read as
    // 2. Empty text and leading spaces fail as well.
    if (error != std::errc() || end != text.data() + text.size())
        THROW_CEXCEPTION("Bad decimals \"" + std::string(text) + "\" in tooltip field. ");
    return decimals;
}
} // namespace

// Alternates a linear stretch with a magnet. One value of 0.5 with a dead zone of 0.1 gives axis 0
// to 0.5 for values 0 to 0.5, axis 0.5 to 0.6 held at 0.5, and axis 0.6 to 1.1 for values 0.5 to
// 1. The axis thus grows by each dead zone. An empty list gives one linear zone from 0 to 1.
std::vector<MagnetZone> WithMagnetism::ZonesFromMagnetValues(std::vector<MagnetValue> values)
{
    std::vector<MagnetZone> zones;
    std::stable_sort(values.begin(), values.end(),
                     [](const MagnetValue& a, const MagnetValue& b) { return a.mValue < b.mValue; });
    // No magnet follows the last one to lend its tooltip to the final stretch, so the last one's
    // own text is used there.
    if (!values.empty())
        values.back().mUseTooltipAfter = true;
    float cursor = 0.0f;
    float previous = 0.0f;
    bool afterActive = false;
    std::string afterText;
    for (const MagnetValue& entry : values)
    {
        const float v = entry.mValue;
        // Skips repeated values, a magnet at 0 (previous starts at 0) and one at 1. The stretch
        // leading to such a value would otherwise be empty at 0 or for duplicates, and 1 is left
        // to the closing zone.
        if (v == previous || v == 1.0f)
            continue;
        const float e = cursor + (v - previous);
        // A stretch shows the text of the magnet it leads to, unless the magnet before it asked to
        // keep its own text afterwards.
        zones.push_back({cursor, e, previous, v, false, afterActive ? afterText : entry.mTooltip});
        zones.push_back({e, e + entry.mDeadZoneSize, v, v, true, entry.mTooltip});
        cursor = e + entry.mDeadZoneSize;
        previous = v;
        afterActive = entry.mUseTooltipAfter;
        if (afterActive)
            afterText = entry.mTooltip;
    }
    if (previous < 1.0f)
        zones.push_back({cursor, cursor + (1.0f - previous), previous, 1.0f, false,
                         afterActive || values.empty() ? afterText : values.back().mTooltip});
    return zones;
}

// Magnets on the element win over anything in the style. Zones on the element set aside the
// style's magnets but are joined by the style's zones. Mixing both kinds is an error only within
// the source whose magnets would be used.
void WithMagnetism::ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                                   const DeclarativeUI::ParametersAttributes&)
{
    ISlider& slider = GetSlider();
    const Node* style = shared.GetPredefinedStyleNode(node);
    const std::int32_t main = MainId();
    const MappingTools::PotardMapper mapper = main != -1 ? slider.GetParamController(main).GetMapper()
                                                         : MappingTools::PotardMapper();
    const ZoneReader reader(name, shared, mapper);
    PreviousZone previous;
    const DeclaredZones own = reader.Walk(node, previous);
    const DeclaredZones styled = reader.Walk(style, previous);
    const auto exclusive = [&name] {
        THROW_CEXCEPTION("(" + name + ") WithMagnetism: <zone> and <magnet-values> are exclusive.");
    };
    if (own.mHasMagnets)
    {
        if (own.mHasZones)
            exclusive();
        mZones = Checked(own, true);
    }
    else if (styled.mHasMagnets && !own.mHasZones)
    {
        if (styled.mHasZones)
            exclusive();
        mZones = Checked(styled, true);
    }
    else
    {
        mZones = Checked(own, false);
        const std::vector<MagnetZone> more = Checked(styled, false);
        mZones.insert(mZones.end(), more.begin(), more.end());
    }
    // Zones may be declared in any order, but later code takes the last one's mTo as the axis
    // length and the first match in a scan as the answer.
    std::stable_sort(mZones.begin(), mZones.end(), [](const MagnetZone& a, const MagnetZone& b) {
        return a.mFrom < b.mFrom || (a.mFrom == b.mFrom && a.mTo < b.mTo);
    });
    if (mZones.empty())
        THROW_CEXCEPTION("(" + name + ") WithMagnetism: need at least one <zone>.");

    const float normalize = XMLUtils::GetOptionalAttributeWithMax<float>("normalize-drag", node, style, 0.0f, FLT_MAX);
    const float end = mZones.back().mTo;
    // An axis ending at 0 has nothing to scale.
    if (normalize != 0.0f && !std::isnan(normalize) && end != 0.0f && std::isfinite(end))
    {
        // Stretches the axis only, leaving values alone. With an end of 2 and normalize-drag of 1
        // the factor is 0.5, so a boundary at 1.2 moves to 0.6 and the same drag crosses more of
        // the axis.
        const float factor = normalize / end;
        for (MagnetZone& zone : mZones)
        {
            zone.mFrom *= factor;
            zone.mTo *= factor;
        }
    }
    slider.mSliderTooltip = std::all_of(mZones.begin(), mZones.end(),
                                        [](const MagnetZone& zone) { return zone.mTooltip.empty(); });
}

std::int32_t WithMagnetism::MainId() const
{
    return GetSlider().GetParamIdFromIdx(0);
}

float WithMagnetism::MainValue()
{
    return GetSlider().GetGuiValue(MainId());
}

// Needs at least one zone. The upper end of a linear range is excluded, so where a stretch meets a
// magnet at 0.5, the value 0.5 finds the magnet. The second pass handles gaps and the top end:
// between magnets at 0.2 and 0.6, 0.5 goes to 0.6. The returned reference points into mZones.
const MagnetZone& WithMagnetism::FindZoneByValue(float x) const
{
    for (const MagnetZone& zone : mZones)
        if (zone.mValueFrom == x || (zone.mValueFrom < x && x < zone.mValueTo))
            return zone;
    const MagnetZone* candidate = nullptr;
    for (const MagnetZone& zone : mZones)
    {
        if (zone.mValueFrom < x)
            candidate = &zone;
        else if (candidate == nullptr || std::fabs(zone.mValueFrom - x) < std::fabs(x - candidate->mValueTo))
            return zone;
    }
    return candidate != nullptr ? *candidate : mZones.front();
}

SliderOffsetResult WithMagnetism::OffsetValue(float base, float offset, std::int32_t paramId)
{
    if (mZones.empty() || paramId != MainId())
        return {-1.0f, false};
    const MagnetZone& z = FindZoneByValue(base);
    float p = z.mFrom;
    if (!z.IsPunctual())
    {
        // A linear zone fixes the position exactly, but a magnet's value fits its whole stretch. A
        // skipping magnet starts from the edge in the drag's direction, so the value moves at
        // once; otherwise the start is the middle, half the stretch away from either side.
        if (z.IsLinear())
            p = z.mFrom + (base - z.mValueFrom) / (z.mValueTo - z.mValueFrom) * (z.mTo - z.mFrom);
        else if (z.mSkipAtDragStart && (mAtDragStart || mLeftDragStart))
            p = offset > 0.0f ? z.mTo : z.mFrom;
        else
            p = (z.mFrom + z.mTo) * 0.5f;
    }
    p += offset;
    const float total = mZones.back().mTo;
    // An axis ending at 0 does not wrap.
    if (GetSlider().mValueWrap && total != 0.0f && std::isfinite(total))
    {
        // fmod keeps the sign of its input, so a position below 0 needs one more axis length to
        // land in range.
        p = std::fmod(p, total);
        if (p < 0.0f)
            p += total;
    }
    // A position that lies in no zone is returned unchanged.
    float value = p;
    for (const MagnetZone& zone : mZones)
        if (zone.mFrom == p || (zone.mFrom < p && p < zone.mTo))
        {
            value = zone.IsLinear() && !zone.IsPunctual()
                        ? zone.mValueFrom +
                              (p - zone.mFrom) / (zone.mTo - zone.mFrom) * (zone.mValueTo - zone.mValueFrom)
                        : zone.mValueFrom;
            break;
        }
    // The flag comes from the zone the drag started in, not the one it reached.
    return {value, z.mSkipAtDragStart && mLeftDragStart};
}

// mLeftDragStart is true for just one drag event, the first that finds the value changed since the
// press; the next drag clears it. Until then mAtDragStart stays set. The result is false on every
// path, and press and drag are the only kinds that alter the flags.
bool WithMagnetism::HandleMouseEvent(int kind, const juce::MouseEvent&, std::int32_t& paramId)
{
    if (paramId != MainId())
    {
        mValueAtMouseDown = -1.0f;
        return false;
    }
    const float v = MainValue();
    if (kind == SliderMousePress)
    {
        mValueAtMouseDown = v;
        mAtDragStart = true;
        mLeftDragStart = false;
    }
    else if (kind == SliderMouseDrag)
    {
        // An unordered comparison counts as equal.
        if (mAtDragStart && !(v < mValueAtMouseDown || v > mValueAtMouseDown))
            mLeftDragStart = false;
        else
        {
            mLeftDragStart = mAtDragStart;
            mAtDragStart = false;
        }
    }
    return false;
}

// Steps to the next zone along the axis only from a magnet or from the end of a linear zone that
// the wheel pushes against. Inside a linear zone it returns false and changes nothing.
bool WithMagnetism::HandleMouseWheel(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel, std::int32_t&)
{
    if (wheel.isInertial || wheel.deltaY == 0.0f || mZones.empty() || MainId() == -1)
        return false;
    const float delta = wheel.isReversed ? -wheel.deltaY : wheel.deltaY;
    const bool up = delta > 0.0f;
    const float v = MainValue();
    const MagnetZone& z = FindZoneByValue(v);
    if (z.IsPunctual())
        return false;
    if (z.IsLinear() && !((v == z.mValueFrom && !up) || (v == z.mValueTo && up)))
        return false;
    const MagnetZone* candidate = nullptr;
    float best = 0.0f;
    for (const MagnetZone& zone : mZones)
    {
        if (&zone == &z)
            continue;
        if (up ? zone.mFrom >= z.mTo : zone.mTo <= z.mFrom)
        {
            const float distance = up ? zone.mFrom - z.mTo : z.mFrom - zone.mTo;
            if (candidate == nullptr || distance < best)
            {
                candidate = &zone;
                best = distance;
            }
        }
    }
    // There is no zone left in this direction, so it returns true without changing the value.
    if (candidate == nullptr)
        return true;
    // Enters the new zone at its near end. With adjoining magnets at 0, 0.5 and 1, a step up from
    // 0.5 sets 1. Beside a linear zone that starts at 0.5 the target equals the current value, so
    // the check below returns false.
    const float target = up ? candidate->mValueFrom : candidate->mValueTo;
    if (up ? !(target > v) : !(target < v))
        return false;
    GetSlider().SetDisplayedValue(target);
    return true;
}

// In "{mval:2} dB" the field is mval and the decimals are 2; without a colon, -1 is passed. An
// opening brace that is never closed ends the loop and stays in the text.
std::string WithMagnetism::ExpandTooltip(const std::string& text, float nval, float zval, float mval)
{
    const ArithmeticExpression::OrderedConstants variables {{"nval", nval}, {"zval", zval}, {"mval", mval}};
    std::string result = text;
    std::size_t scan = 0;
    while (true)
    {
        const std::size_t open = result.find('{', scan);
        if (open == std::string::npos)
            break;
        const std::size_t close = result.find('}', open + 1);
        if (close == std::string::npos)
            break;
        const std::size_t colon = result.find(':', open + 1);
        // A colon beyond the closing brace belongs to later text and is ignored.
        const std::size_t stop = colon < close ? colon : close;
        const std::string_view field(result.data() + open + 1, stop - open - 1);
        const int decimals = colon < close
                                 ? ParseDecimals(std::string_view(result.data() + colon + 1, close - colon - 1))
                                 : -1;
        // The field is a view into result, so it must be evaluated before replace changes that
        // string.
        const double value = ArithmeticExpression::Evaluate(field, variables);
        const std::string shown = SliderNumbers::FixedText(static_cast<float>(value), decimals);
        result.replace(open, close - open + 1, shown);
        // Resumes after the inserted text, so the replacement is not itself scanned for fields.
        scan = open + shown.size();
    }
    return result;
}

void WithMagnetism::GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    const std::int32_t main = MainId();
    if (mZones.empty() || main == -1)
        return;
    ISlider& slider = GetSlider();
    const float v = MainValue();
    const MagnetZone& z = FindZoneByValue(v);
    // Without a text of its own the zone keeps the standard list the view has just built (empty when the
    // slider's own tooltip is off).
    if (z.mTooltip.empty())
        return;
    // How far the value is through the zone's value range: 0.75 in a zone from 0.5 to 1 gives 0.5.
    // A magnet has no range to divide by and uses 1.
    const float zval = z.mValueFrom != z.mValueTo ? (v - z.mValueFrom) / (z.mValueTo - z.mValueFrom) : 1.0f;
    try
    {
        DeclarativeUI::ParamDisplayInfo info;
        // Expanded before the push, so a template that raises a CException is logged and adds no
        // entry to the list.
        info.mValueText = ExpandTooltip(z.mTooltip, v, zval, slider.GetMappedValue(main));
        info.mParamId = main;
        info.mDisplayName = slider.GetParamName(main);
        info.mColour = juce::Colour(0x00FFFFFFu);
        infos.push_back(std::move(info));
    }
    catch (const Velmora::CException& e)
    {
        CLOG("gui", LogLevel::Error, e.what(), "Failed to evaluate expression ", z.mTooltip);
    }
}
} // namespace JuceVelmoraLib
