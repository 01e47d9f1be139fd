/*
 * Shows a minimum and maximum pair over the slider and lets the mouse edit it. The pair lives as
 * two floats in an 8-byte data parameter, and mRegionMin and mRegionMax cache it for painting.
 * ReadAttributes must run first to find the parameters; UpdateViewFromModel then refreshes the
 * cache, and edits go through SetRegion, which updates both the cache and the parameter. A pair of
 * -1 and -1 means there is no region.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithHighlightedRegion.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace JuceVelmoraLib
{
namespace
{
// Smallest width that a drag leaves between the two edges.
constexpr float kGap = 0.05f;
constexpr float kEditStep = 0.004f;
} // namespace

void WithHighlightedRegion::AddAttributes(AttributeTable& t)
{
    t.AddMember<WithHighlightedRegion>("highlight-color", &WithHighlightedRegion::mHighlightColour,
                                       juce::Colour(0xFFFFFF00u));
    t.AddMember<WithHighlightedRegion>("highlight-edit-range", &WithHighlightedRegion::mEditRange, true);
    t.AddMember<WithHighlightedRegion>("highlight-display-extremities", &WithHighlightedRegion::mDisplayExtremities,
                                       true);
}

void WithHighlightedRegion::ReadAttributes(const ISlider::Node* node, const std::string& name,
                                           DeclarativeUI::SShared& shared,
                                           const DeclarativeUI::ParametersAttributes& parameters)
{
    const FeatureReader r(node, shared);
    mHighlightColour = r.Colour("highlight-color", mHighlightColour);
    mEditRange = r.Bool("highlight-edit-range", true);
    mDisplayExtremities = r.Bool("highlight-display-extremities", true);
    mRegionParamIdx = FindParamTitle(parameters.mParamNames, "highlighted-region");
    if (mRegionParamIdx < 0)
        THROW_CEXCEPTION("WithHighlightedRegion: Can't find highlighted-region parameter for component " + name);
    ISlider& slider = GetSlider();
    IParameterController& region = slider.GetParamController(IdAt(mRegionParamIdx));
    std::size_t length = 0;
    // Checked strictly once at load, so a wrongly declared parameter fails early. Later values are
    // checked again in ReadRegion, since their length can change.
    if (!region.HasDataDefault() || region.GetData(length) == nullptr || length != 8)
        THROW_CEXCEPTION("WithHighlightedRegion: highlighted-region parameter must be a data of size 8. (min value & "
                         "max value)" +
                         name);
    mHighlightOnIdx = FindParamTitle(parameters.mParamNames, "highlight-on");
    mHighlightEditIdx = FindParamTitle(parameters.mParamNames, "highlight-edit");
    mHighlightHoverIdx = FindParamTitle(parameters.mParamNames, "highlight-hover");
    slider.RegisterSignal("HasHighlight", &mHasHighlightSignal);
    slider.RegisterSlot<void()>("RemoveHighlight", [this] { RemoveHighlight(); });
}

std::pair<float, float> WithHighlightedRegion::ReadRegion()
{
    const std::int32_t id = IdAt(mRegionParamIdx);
    if (id == -1)
        return {-1.0f, -1.0f};
    std::size_t length = 0;
    const void* data = GetSlider().GetParamController(id).GetData(length);
    // A shorter value (a preset, the host, another view) holds no region; the bytes past it are never read.
    if (data == nullptr || length < 8)
    {
        // One warning is logged when the length changes to another unusable one, as this runs on
        // updates and mouse events and would otherwise flood the log.
        if (length != mWarnedLength)
        {
            mWarnedLength = length;
            CLOG("gui", LogLevel::Warning, "(", GetSlider().GetTitle(), ") highlighted region of ", length,
                 " bytes ignored");
        }
        return {-1.0f, -1.0f};
    }
    float values[2] = {-1.0f, -1.0f};
    std::memcpy(values, data, sizeof(values));
    return {values[0], values[1]};
}

bool WithHighlightedRegion::IsOn(int index) const
{
    const std::int32_t id = IdAt(index);
    return id != -1 && const_cast<ISlider&>(GetSlider()).GetGuiValue(id) > 0.5f;
}

bool WithHighlightedRegion::IsShown() const
{
    // A slider without a "highlight-on" entry shows its region permanently; with one, either that
    // switch or hovering is enough.
    return mHighlightOnIdx < 0 || IsOn(mHighlightOnIdx) || (mHighlightHoverIdx >= 0 && IsOn(mHighlightHoverIdx));
}

bool WithHighlightedRegion::IsEditEnabled() const
{
    return IsShown() && mHighlightEditIdx >= 0 && IsOn(mHighlightEditIdx);
}

bool WithHighlightedRegion::IsHoveredRegion() const
{
    const std::int32_t id = IdAt(mHighlightHoverIdx);
    return id != -1 && const_cast<ISlider&>(GetSlider()).GetGuiValue(id) != 0.0f;
}

void WithHighlightedRegion::UpdateSignal()
{
    const auto [minimum, maximum] = ReadRegion();
    // Having a highlight takes both a stored region and a reason to present it, so an empty region
    // reports 0 even in edit mode.
    const bool has = (IsEditEnabled() || IsHoveredRegion()) && !(minimum == -1.0f && maximum == -1.0f);
    if (has == mHasHighlight)
        return;
    // The state is stored before the signal is sent, so a listener that leads back here finds it
    // up to date and no second signal follows.
    mHasHighlight = has;
    mHasHighlightSignal(has ? 1 : 0);
}

void WithHighlightedRegion::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == -1)
        return;
    ISlider& slider = GetSlider();
    if (paramId == IdAt(mRegionParamIdx))
    {
        const auto [minimum, maximum] = ReadRegion();
        if (minimum != mRegionMin || maximum != mRegionMax)
        {
            mRegionMin = minimum;
            mRegionMax = maximum;
            slider.repaint();
        }
        // Called even when the cached pair is unchanged, because SetRegion fills the cache before
        // writing the parameter and the signal would otherwise miss that edit.
        UpdateSignal();
    }
    else if (paramId == IdAt(mHighlightOnIdx) || paramId == IdAt(mHighlightHoverIdx) ||
             paramId == IdAt(mHighlightEditIdx))
    {
        slider.repaint();
        UpdateSignal();
    }
}

void WithHighlightedRegion::PaintFeature(juce::Graphics& g)
{
    if (!IsShown() || (mRegionMin == -1.0f && mRegionMax == -1.0f))
        return;
    // Values from outside that are not numbers show no region.
    if (!std::isfinite(mRegionMin) || !std::isfinite(mRegionMax))
        return;
    // Bit 1 asks for the extremities and bit 2 marks hovering; both can be set, giving 3.
    const int flags = ((IsEditEnabled() && mDisplayExtremities) ? 1 : 0) | (IsHoveredRegion() ? 2 : 0);
    GetSlider().DrawRange(g, mRegionMin, mRegionMax, mHighlightColour, juce::Colour(0x00FFFFFFu), flags);
}

// The cache is set before the parameter, so an update caused by the write finds equal values and
// does not repaint again.
void WithHighlightedRegion::SetRegion(float minimum, float maximum)
{
    if (minimum == mRegionMin && maximum == mRegionMax)
        return;
    mRegionMin = minimum;
    mRegionMax = maximum;
    const float values[2] = {minimum, maximum};
    ISlider& slider = GetSlider();
    slider.SetDataOf(IdAt(mRegionParamIdx), values, sizeof(values), true);
    slider.repaint();
}

bool WithHighlightedRegion::HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId)
{
    ISlider& slider = GetSlider();
    const std::int32_t region = IdAt(mRegionParamIdx);
    // Events are taken over only for the painted parameter and while editing is on; otherwise
    // false leaves them to other handling. The same happens below when there is no region to edit.
    if (!IsEditEnabled() || !mEditRange || region == -1 || paramId != slider.GetPaintedParamId())
        return false;
    const auto [minimum, maximum] = ReadRegion();
    if (minimum == -1.0f && maximum == -1.0f)
        return false;
    // Either of the two modifier flags selects the lower edge. This is evaluated for each event,
    // so the edge can change in the middle of a drag.
    const bool lower = (e.mods.getRawFlags() & (1 | 32)) != 0;
    switch (kind)
    {
    case SliderMousePress:
        slider.BeginDrag(e, region, lower ? minimum : maximum);
        mLowerSelected = lower;
        return true;
    case SliderMouseDrag:
    case SliderMouseWheelDrag:
    {
        float newMin = minimum;
        float newMax = maximum;
        // The last argument tells the slider that the edge has changed since the previous event,
        // so the drag now concerns a different value.
        const float n = slider.MouseDrag(e, region, lower ? minimum : maximum, kEditStep, false,
                                         lower != mLowerSelected);
        if (lower)
        {
            newMin = n;
            // The lower edge pushes the upper one ahead of it. Dragging to 0.60 with a maximum of
            // 0.62 moves the maximum to 0.65; at 0.97 the maximum stops at 1 and the minimum is
            // held at 0.95.
            if (n > newMax - kGap)
            {
                newMax = std::min(n + kGap, 1.0f);
                if (newMax == 1.0f)
                    newMin = 0.95f;
            }
        }
        else
        {
            newMax = n;
            // The mirror case: dragging the upper edge to 0.30 with a minimum of 0.28 moves the
            // minimum to 0.25, and at 0.03 the pair stops at 0 and 0.05.
            if (newMin > n - kGap)
            {
                newMin = std::max(n - kGap, 0.0f);
                if (newMin == 0.0f)
                    newMax = kGap;
            }
        }
        SetRegion(newMin, newMax);
        mLowerSelected = lower;
        return true;
    }
    case SliderMouseDoubleClick:
    {
        const float v = slider.GetGuiValue(slider.GetCurrentId());
        float newMax = std::min(v + 0.25f, 1.0f);
        float newMin = newMax == 1.0f ? 0.95f : v;
        SetRegion(newMin, newMax);
        return true;
    }
    case SliderMouseRelease:
    case SliderMouseEnterExit:
    // The event is not consumed, but paramId is redirected to the region so that the caller
    // continues with that parameter.
    case SliderMouseMove: paramId = region; return false;
    default: return false;
    }
}

std::int32_t WithHighlightedRegion::GetHighlightParamId() const
{
    return IdAt(mRegionParamIdx);
}

// Creates a region only where none exists, so calling it again keeps the user's edges.
void WithHighlightedRegion::AddDefaultHighlight()
{
    const auto [minimum, maximum] = ReadRegion();
    if (!(minimum == -1.0f && maximum == -1.0f))
        return;
    ISlider& slider = GetSlider();
    const float v = slider.GetGuiValue(slider.GetCurrentId());
    const float newMax = std::min(v + 0.25f, 1.0f);
    // A value of 0.5 gives 0.5 to 0.75 and 0.8 gives 0.8 to 1. Near the top the start is capped,
    // so 0.98 gives 0.95 to 1 and keeps a visible width.
    SetRegion(newMax == 1.0f ? std::min(v, 0.95f) : v, newMax);
}

void WithHighlightedRegion::RemoveHighlight()
{
    // Writes the pair that stands for no region, which the other methods test for.
    SetRegion(-1.0f, -1.0f);
}
} // namespace JuceVelmoraLib
