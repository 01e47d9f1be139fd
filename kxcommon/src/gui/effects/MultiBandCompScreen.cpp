/*
 * Shows three frequency bands side by side, each with a lower and an upper threshold handle and a
 * level grid that is stretched by the ratio beyond each handle. LayoutChildren turns the model
 * values into handle rectangles, and both painting and hit testing work from those rectangles.
 * HoverAt picks the role under the pointer and keeps it in mHovered; press, drag, double click and
 * read-out all act on that role without testing the position again. Edits go to the parameter
 * controllers, and UpdateViewFromModel brings changed values back into the layout. An open edit is
 * tracked in mEditing until Release ends it.
 */
#include "kxcommon/src/gui/effects/MultiBandCompScreen.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/DeclarativeUI/MidiLearnHooks.h"

#include "basictools/CException.h"
#include "basictools/FloatToString.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace JuceVelmoraLib::KxCommon
{
namespace
{
// Pixels of vertical travel that take a ratio through its whole normalised range; a threshold drag
// divides by the component height instead.
constexpr float kThresholdDivisorRatio = 600.0f;
// Used for a ratio while the right button is down, which makes the drag ten times finer.
constexpr float kFineRatioDivisor = 6000.0f;
// More grid lines than this come from a degenerate range.
constexpr std::size_t kMaxGridLines = 1000;

// A band switched off hides both its threshold handles; the mode on hides each band's lower one (side 0).
bool HandleHidden(bool bandOn, int side, bool modeOn)
{
    return !bandOn || (side == 0 && modeOn);
}
} // namespace

const std::vector<std::string>& MultiBandCompScreen::Roles()
{
    // The nesting order fixes the numbering that the other methods decode: role = 4 x band + 2 x
    // side + kind, so "mid-above-ratio" is 4 + 2 + 1 = 7. The three switches follow from 12 on.
    // Reordering the loops or names would break that arithmetic.
    static const std::vector<std::string> roles = [] {
        std::vector<std::string> names;
        for (const char* band : {"low-", "mid-", "high-"})
            for (const char* side : {"below-", "above-"})
                for (const char* kind : {"thresh", "ratio"})
                    names.push_back(std::string(band) + side + kind);
        names.insert(names.end(), {"low-onoff", "high-onoff", "mode"});
        return names;
    }();
    return roles;
}

MultiBandCompScreen* MultiBandCompScreen::Create(const Node* node, const std::string& name,
                                                 DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    // The unique_ptr frees the screen if reading an attribute throws; on success release() hands
    // ownership to the caller.
    auto screen = std::make_unique<MultiBandCompScreen>(name, parameters);
    DeclarativeUI::ApplyParametersAttributes(*screen, *screen, context.mParamTooltipManager, parameters);
    const Node* style = context.GetPredefinedStyleNode(node);
    if (const auto* attribute = XMLUtils::FindAttribute("alpha-color", node, style))
        screen->mAlphaColour = AColour::GetColourFromAttribute(attribute, context);
    return screen.release();
}

MultiBandCompScreen::MultiBandCompScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters)
    : SmartComponent(name), IViewControlledWithParamList(parameters.mGenerator, this, static_cast<int>(Roles().size()),
                                                         Roles(), parameters.mParamIds, parameters.mParamNames)
{
    // The hovered handle's value pops up beside the screen unless the element's parameter attributes say not.
    mTooltipPopup = true;
    // The low band's mappings serve all three bands: role 1 is its below ratio, 3 its above ratio
    // and 0 its below threshold.
    mBelowRatioMapping = MappingOf(1);
    mAboveRatioMapping = MappingOf(3);
    mThresholdMapping = MappingOf(0);
    mDisplayMapping = mThresholdMapping;
    // The shown range is 5 units wider at each end, so a handle at an extreme threshold keeps some
    // distance from the edge. A range of -60 to 0 is drawn as -65 to 5.
    mDisplayMapping.SetRange(mThresholdMapping.GetMin() - 5.0f, mThresholdMapping.GetMax() + 5.0f);
    RegisterSlot<void(const std::string&)>(
        "SetAlphaColor", std::function<void(const std::string&)>([this](const std::string& text) {
            // Text that is no hexadecimal number leaves the colour.
            const juce::Colour colour = AColour::FromHexString(text);
            if (colour.getARGB() == SmartComponent::kUnsetColour &&
                text.find_first_of("0123456789abcdefABCDEF") == std::string::npos)
            {
                CLOG("gui", LogLevel::Warning, GetNameUtf8(), ": SetAlphaColor ignores ", text);
                return;
            }
            mAlphaColour = colour;
            repaint();
        }));
}

MultiBandCompScreen::~MultiBandCompScreen()
{
    // Ends an edit left open by a drag that got no mouse up, so that its BeginEdit still gets an
    // EndEdit.
    Release();
    DisconnectAll();
}

std::int32_t MultiBandCompScreen::RoleId(int role) const
{
    // A role past the end of the id list reads as -1, just like an unbound one, so callers need a
    // single test.
    return role >= 0 && static_cast<std::size_t>(role) < mParamIds.size() ? mParamIds[static_cast<std::size_t>(role)]
                                                                          : -1;
}

MappingTools::PotardMapper MultiBandCompScreen::MappingOf(int role)
{
    // An unbound role takes the first bound parameter's mapping; with none bound this throws.
    std::int32_t id = RoleId(role);
    if (id == -1)
        for (const std::int32_t bound : mParamIds)
            if (bound != -1)
            {
                id = bound;
                break;
            }
    if (id == -1)
        THROW_CEXCEPTION("An IViewControlled does not have its IParameterController param_id -1");
    return GetParamController(id).GetMapper();
}

float MultiBandCompScreen::RoleValue(int role)
{
    const std::int32_t id = RoleId(role);
    if (id == -1)
        return 0.0f;
    const float value = GetParamController(id).GetValue();
    return std::isfinite(value) ? value : 0.0f;
}

// The middle band has no switch and is always on. An unbound low or high switch reads as 0, which
// counts as off and hides that band's handles.
bool MultiBandCompScreen::IsBandOn(int band)
{
    if (band == 0)
        return RoleValue(kLowOnOff) > 0.0f;
    if (band == 2)
        return RoleValue(kHighOnOff) > 0.0f;
    return true;
}

bool MultiBandCompScreen::IsModeOn()
{
    return RoleValue(kMode) > 0.0f;
}

// Valid for the twelve band roles only: role 6 gives band 1 and side 1, while a switch role such
// as 12 would give a band 3 that does not exist.
bool MultiBandCompScreen::Hidden(int role)
{
    const int band = role / 4;
    return HandleHidden(IsBandOn(band), (role / 2) % 2, IsModeOn());
}

// Splits the width into thirds and places each visible handle centred on its threshold level. With
// a width of 300 and a height of 200, the low handles span x 10 to 90 and are 16 high. Switch
// states and thresholds are read afresh, so a handle that was hidden comes back at its current
// level.
void MultiBandCompScreen::LayoutChildren()
{
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    const float f = w / 3.0f;
    const float margin = f * 0.2f;
    const float k = h * 0.08f;
    float starts[3] = {0.0f, f, 2.0f * f};
    float ends[3] = {f, 2.0f * f, 3.0f * f};
    // Read once for the six handles.
    const bool bandOn[3] = {IsBandOn(0), true, IsBandOn(2)};
    const bool modeOn = IsModeOn();
    // The middle band takes over the space of a neighbour that is off: with the low band off at
    // width 300 it covers 0 to 200.
    if (!bandOn[0])
        starts[1] = 0.0f;
    if (!bandOn[2])
        ends[1] = 3.0f * f;
    for (int band = 0; band < 3; ++band)
        for (int side = 0; side < 2; ++side)
        {
            auto& handle = mHandles[static_cast<std::size_t>(band)][static_cast<std::size_t>(side)];
            if (HandleHidden(bandOn[band], side, modeOn) || RoleId(ThresholdRole(band, side)) == -1)
            {
                // An empty rectangle marks a handle as absent; HoverAt and PaintComponent skip it.
                handle = {};
                continue;
            }
            // The stored value is normalised to the threshold range but the picture uses the wider
            // display range, so it has to pass through the real level.
            const float level = mThresholdMapping.NormalizedToMapped(RoleValue(ThresholdRole(band, side)));
            const float t = mDisplayMapping.ValueToNormalized(level);
            // y grows downwards, hence 1 - t: t = 0.75 at a height of 200 puts the centre at y =
            // 50 and the handle from 42 to 58.
            handle = {starts[band] + margin * 0.5f, (1.0f - t) * h - k * 0.5f, ends[band] - starts[band] - margin, k};
        }
    repaint();
}

void MultiBandCompScreen::UpdateViewFromModel(std::int32_t paramId)
{
    const int role = GetParamIdxFromId(paramId);
    if (role >= 0 && role < 12)
    {
        // Nothing visible changes for a hidden handle; the switch that shows it again triggers a
        // full layout.
        if (Hidden(role))
            return;
        // Odd roles are ratios, which change the grid but move no handle, so a repaint is enough.
        // Thresholds, switches and unknown ids go on to the layout.
        if (role % 2 == 1)
        {
            repaint();
            return;
        }
    }
    LayoutChildren();
}

void MultiBandCompScreen::mouseMove(const juce::MouseEvent& event)
{
    Guarded("mouseMove", [&] { HoverAt(event.position.x, event.position.y); });
    // The listeners (the parameter read-outs) then ask for the newly hovered parameter.
    SmartComponent::mouseMove(event);
}

std::string MultiBandCompScreen::GetParamValueText(std::int32_t paramId)
{
    IParameterController& controller = GetParamController(paramId);
    const MappingTools::PotardMapper mapping = controller.GetMapper();
    return WrapperLib::FloatToString(mapping.NormalizedToMapped(controller.GetValue()), mapping.GetMinDecimals());
}

void MultiBandCompScreen::GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    // Only the hovered role is reported; with no hover or an unbound role the list is left as it
    // came.
    const std::int32_t id = mHovered == kNone ? -1 : RoleId(mHovered);
    if (id == -1)
        return;
    DeclarativeUI::ParamDisplayInfo info;
    info.mParamId = id;
    info.mDisplayName = GetParamTooltipName(id);
    // The read-out as the message bar shows any other control's: the value, then its unit.
    const std::string unit = GetParamController(id).GetUnit();
    info.mValueText = unit.empty() ? GetParamValueText(id) : GetParamValueText(id) + " " + unit;
    info.mColour = mTooltipColour;
    info.mNormalisedValueText = GetParamValueString(id);
    info.mParamName = GetParamName(id);
    infos.push_back(std::move(info));
}

// A point on a handle selects its threshold; a point beyond it, below the lower handle or above
// the upper one, selects the ratio of that side. The space between the two handles and the margins
// beside them select nothing. The lower handle is tested first, so it wins when both lie at the
// same spot.
void MultiBandCompScreen::HoverAt(float x, float y)
{
    for (int band = 0; band < 3; ++band)
        for (int side = 0; side < 2; ++side)
        {
            const auto& r = mHandles[static_cast<std::size_t>(band)][static_cast<std::size_t>(side)];
            if (r.isEmpty())
                continue;
            const bool inSpan = x >= r.getX() && x < r.getRight();
            if (inSpan && y >= r.getY() && y < r.getBottom())
            {
                setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
                mHovered = ThresholdRole(band, side);
                mShowsTooltip = true;
                return;
            }
            if (inSpan && (side == 0 ? y > r.getBottom() : y < r.getY()))
            {
                setMouseCursor(juce::MouseCursor::DraggingHandCursor);
                mHovered = RatioRole(band, side);
                mShowsTooltip = true;
                return;
            }
        }
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mHovered = kNone;
    mShowsTooltip = false;
}

void MultiBandCompScreen::mouseDown(const juce::MouseEvent& event)
{
    Guarded("mouseDown", [&] {
        if (mHovered == kNone || MidiLearnHooks::PressTakenByParameter(*this, event))
            return;
        // A full ratio sweep takes 600 pixels or more, so the pointer may leave the screen;
        // mouseUp puts it back.
        if (mHovered % 2 == 1)
            event.source.enableUnboundedMouseMovement(true);
        PressAt(event.position.x, event.position.y);
    });
}

void MultiBandCompScreen::PressAt(float x, float y)
{
    if (mHovered == kNone || RoleId(mHovered) == -1)
        return;
    // DragTo measures from this point and value. No edit is opened yet, so a click without
    // movement leaves the parameter alone.
    mPress = {x, y};
    mPressValue = RoleValue(mHovered);
}

void MultiBandCompScreen::mouseDrag(const juce::MouseEvent& event)
{
    Guarded("mouseDrag", [&] { DragTo(event.getPosition().x, event.getPosition().y, event.mods.isRightButtonDown()); });
}

void MultiBandCompScreen::SetRole(int role, float value)
{
    const std::int32_t id = RoleId(role);
    if (id == -1)
        return;
    // The first change of a drag opens the edit and later ones reuse it. If another role is being
    // edited, that edit is closed first, so at most one is open.
    if (mEditing != id)
    {
        if (mEditing != -1)
            GetParamController(mEditing).EndEdit();
        GetParamController(id).BeginEdit();
        mEditing = id;
    }
    SetValueOf(id, value, true);
}

void MultiBandCompScreen::DragTo(int x, int y, bool rightButton)
{
    if (mHovered == kNone || RoleId(mHovered) == -1)
        return;
    const bool ratio = mHovered % 2 == 1;
    // The lower bound of 1 prevents a division by zero when the component has no height.
    const float divisor = ratio ? (rightButton ? kFineRatioDivisor : kThresholdDivisorRatio)
                                : static_cast<float>(std::max(getHeight(), 1));
    // Moving up raises the value: 50 pixels up at a height of 200 add 0.25 to a threshold, and 60
    // pixels up add 0.1 to a ratio, or 0.01 with the right button.
    const float value = std::clamp(mPressValue - (static_cast<float>(y) - mPress.y) / divisor, 0.0f, 1.0f);
    SetRole(mHovered, value);
    if (ratio)
    {
        // A ratio drag is measured afresh from each event, so changing between coarse and fine
        // midway causes no jump and turning back at a limit takes effect at once. A threshold drag
        // keeps its anchor from the press.
        mPressValue = value;
        mPress = {static_cast<float>(x), static_cast<float>(y)};
        return;
    }
    ApplyPairRule(mHovered, value);
}

// Keeps a band's lower threshold at or under its upper one by pushing the partner along. Moving
// role 4 to 0.6 while role 6 is at 0.5 sets role 6 to 0.6 as well. The partner stays where it was
// pushed when the drag turns back. Normalised values are compared.
void MultiBandCompScreen::ApplyPairRule(int thresholdRole, float value)
{
    const int band = thresholdRole / 4;
    const bool below = (thresholdRole / 2) % 2 == 0;
    const int other = below ? 4 * band + 2 : 4 * band;
    const std::int32_t id = RoleId(other);
    if (id == -1)
        return;
    const float current = RoleValue(other);
    if ((below && current < value) || (!below && current > value))
        SetValueOf(id, value, true);
}

void MultiBandCompScreen::mouseUp(const juce::MouseEvent& event)
{
    Guarded("mouseUp", [&] {
        const bool ratio = mHovered != kNone && mHovered % 2 == 1;
        Release();
        if (ratio)
            RestoreMousePosition(event);
    });
}

void MultiBandCompScreen::Release()
{
    if (mEditing != -1)
    {
        const std::int32_t id = mEditing;
        // Cleared before EndEdit, so a nested or repeated Release finds nothing left to end.
        mEditing = -1;
        GetParamController(id).EndEdit();
    }
}

void MultiBandCompScreen::mouseDoubleClick(const juce::MouseEvent&)
{
    Guarded("mouseDoubleClick", [&] { ResetHovered(); });
}

void MultiBandCompScreen::ResetHovered()
{
    if (mHovered == kNone || RoleId(mHovered) == -1)
        return;
    const float value = GetParamController(RoleId(mHovered)).GetDefaultValue();
    SetValueOf(RoleId(mHovered), value, true);
    // A default can cross the partner's current value, so a threshold reset pushes the partner
    // just as a drag does.
    if (mHovered % 2 == 0)
        ApplyPairRule(mHovered, value);
}

std::vector<float> MultiBandCompScreen::GridLevels(float minimum, float maximum)
{
    std::vector<float> levels;
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return levels;
    // Yields the multiples of 10 inside the range: -65 to 5 gives -60, -50 and so on up to 0,
    // seven levels. The count limit also ends the loop for huge values, where adding 10 no longer
    // changes a float.
    for (float level = std::ceil(minimum / 10.0f) * 10.0f; level <= maximum && levels.size() < kMaxGridLines;
         level += 10.0f)
        levels.push_back(level);
    return levels;
}

juce::Colour MultiBandCompScreen::BlendColour() const
{
    return mAlphaColour.getARGB() != SmartComponent::kUnsetColour ? mAlphaColour
                                                                  : GetCurrentDrawable().Foreground().GetColour();
}

juce::Colour MultiBandCompScreen::BorderColour() const
{
    return GetCurrentDrawable().BorderStroke().GetColour();
}

void MultiBandCompScreen::DrawGrid(juce::Graphics& g, const MappingTools::PotardMapper& mapping,
                                   juce::Rectangle<float> area, float thickness) const
{
    const float lo = mapping.GetMin();
    const float hi = mapping.GetMax();
    // The approximate number of lines, one for every 10 units. It is negative for a reversed
    // range, which then takes the line-drawing path with its ends swapped.
    const float span = (hi - lo) * 0.1f;
    if (!(area.getHeight() > 0.0f) || !(thickness > 0.0f))
        return;
    if (span >= area.getHeight() / thickness)
    {
        // More lines than fit: the area in a blend of the border colour.
        const float e = (area.getHeight() / thickness) / span;
        // At the point where the lines just fill the area e is 1 and the fill is the plain border
        // colour, so the change from lines to fill is not abrupt. Twice as many lines give e = 0.5
        // and an amount of 0.5^5, about 0.03; denser grids move further towards the blend colour.
        const float amount = std::pow(std::clamp(1.0f - e, 0.0f, 1.0f), 5.0f);
        g.setColour(BorderColour().interpolatedWith(BlendColour(), amount));
        g.fillRect(area);
        return;
    }
    g.setColour(BorderColour());
    for (const float level : GridLevels(std::min(lo, hi), std::max(lo, hi)))
    {
        const float y = (1.0f - mapping.ValueToNormalized(level)) * area.getHeight() + area.getY();
        g.fillRect(area.getX(), y, area.getWidth(), thickness);
    }
}

void MultiBandCompScreen::PaintComponent(juce::Graphics& g)
{
    const float c = 2.0f * (std::isfinite(GetScaleFactor()) && GetScaleFactor() > 0.0f ? GetScaleFactor() : 1.0f);
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    if (!(w > 0.0f) || !(h > 0.0f))
        return;
    {
        // The areas beyond the handles are cut out of the plain grid because each gets its own
        // ratio grid below; the two would otherwise overlap. The saved state restores the clip
        // afterwards.
        const juce::Graphics::ScopedSaveState state(g);
        for (int side = 0; side < 2; ++side)
            for (const auto& band : mHandles)
            {
                const auto& r = band[static_cast<std::size_t>(side)];
                if (r.isEmpty())
                    continue;
                const float cy = r.getY() + r.getHeight() * 0.5f;
                const juce::Rectangle<float> beyond = side == 0 ? juce::Rectangle<float>(r.getX(), cy, r.getWidth(),
                                                                                         h - cy - c)
                                                                : juce::Rectangle<float>(r.getX(), c, r.getWidth(), cy);
                g.excludeClipRegion(beyond.getSmallestIntegerContainer());
            }
        DrawGrid(g, mDisplayMapping, {0.0f, 0.0f, w, h}, c);
    }
    const juce::Colour foreground = GetCurrentDrawable().Foreground().GetColour();
    for (int band = 0; band < 3; ++band)
        for (int side = 0; side < 2; ++side)
        {
            const auto& r = mHandles[static_cast<std::size_t>(band)][static_cast<std::size_t>(side)];
            if (r.isEmpty())
                continue;
            const float cy = r.getY() + r.getHeight() * 0.5f;
            const float ratio = (side == 0 ? mBelowRatioMapping : mAboveRatioMapping)
                                    .NormalizedToMapped(RoleValue(RatioRole(band, side)));
            // Reverses the placement in LayoutChildren to get the level at the handle's centre: cy
            // = 50 at a height of 200 reads the display range at 0.75.
            const float v0 = mDisplayMapping.NormalizedToMapped(1.0f - cy / h);
            MappingTools::PotardMapper local = mDisplayMapping;
            juce::Rectangle<float> area;
            if (side == 0)
            {
                // The range is scaled around the handle's level, which stays fixed. With v0 at -30
                // and a display minimum of -65, a ratio of 1 keeps -65 to -30 and a ratio of 2
                // gives -100 to -30, so twice the range is squeezed into the same height.
                local.SetRange(v0 - (v0 - mDisplayMapping.GetMin()) * ratio, v0);
                area = {r.getX(), cy, r.getWidth(), h - cy};
            }
            else
            {
                local.SetRange(v0, v0 + (mDisplayMapping.GetMax() - v0) * ratio);
                area = {r.getX(), 0.0f, r.getWidth(), cy};
            }
            // An empty local range has no grid.
            if (local.GetMax() - local.GetMin() > 0.0f)
                DrawGrid(g, local, area, c);
            g.setColour(foreground);
            // The frame reaches one line thickness past the top or bottom of the component, which
            // pushes its outer edge out of view and leaves the line at the handle and the two
            // sides.
            if (side == 0)
                g.drawRect(juce::Rectangle<float>(r.getX(), cy, r.getWidth(), h - cy + c), c);
            else
                g.drawRect(juce::Rectangle<float>(r.getX(), -c, r.getWidth(), cy), c);
        }
    g.setColour(BorderColour());
    // Lines of thickness c centred on y = c / 2 and y = h - c / 2.
    g.fillRect(0.0f, 0.0f, w, c);
    g.fillRect(0.0f, h - c, w, c);
    // Comes last so that the overlay lies on top of the grids and frames.
    MidiLearnHooks::PaintOverlay(*this, g, juce::Image(), getLocalBounds().toFloat());
}
} // namespace JuceVelmoraLib::KxCommon
