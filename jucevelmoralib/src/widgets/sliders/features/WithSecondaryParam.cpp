/*
 * Lets one slider edit a second parameter with Shift or the right button, optionally showing both
 * at once. HandleMouseEvent swaps the parameter id and mSecondaryEdit remembers the choice for the
 * whole gesture. With show-both-params the second value is a marker that PaintFeature draws and
 * UpdateViewFromModel refreshes; without it, the slider paints the secondary entry for the length
 * of the edit.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithSecondaryParam.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include "basictools/CException.h"

#include <algorithm>

namespace JuceVelmoraLib
{
namespace
{
constexpr int kShiftOrRightButton = 1 | 32;
constexpr int kCtrl = 2;
} // namespace

void WithSecondaryParam::AddAttributes(AttributeTable& table)
{
    table.AddMember<WithSecondaryParam>("show-both-params", &WithSecondaryParam::mShowBothParams, false);
    table.AddMember<WithSecondaryParam>("secondary-color", &WithSecondaryParam::mSecondaryColour,
                                        juce::Colour(0xFFFFFFFFu));
    table.AddMember<WithSecondaryParam>("hide-secondary-tooltip", &WithSecondaryParam::mHideSecondaryTooltip, false);
}

void WithSecondaryParam::ReadAttributes(const ISlider::Node* node, const std::string& name,
                                        DeclarativeUI::SShared& shared,
                                        const DeclarativeUI::ParametersAttributes& parameters)
{
    mSecondaryIndex = FindParamTitle(parameters.mParamNames, "secondary");
    if (mSecondaryIndex < 0)
        THROW_CEXCEPTION("(" + name + ") WithSecondaryParam requires a multiple-param with title \"" + "secondary" +
                         "\" ");
    const FeatureReader r(node, shared);
    mHideSecondaryTooltip = r.Bool("hide-secondary-tooltip", mHideSecondaryTooltip);
    mShowBothParams = r.Bool("show-both-params", mShowBothParams);
    mSecondaryColour = r.Colour("secondary-color", mSecondaryColour);
}

std::int32_t WithSecondaryParam::GetSecondaryId() const
{
    return GetSlider().GetParamIdFromIdx(mSecondaryIndex);
}

float WithSecondaryParam::GetSecondaryValue()
{
    const std::int32_t id = GetSecondaryId();
    // An unbound entry reads as 0, so callers that must tell the two apart check the id first.
    return id == -1 ? 0.0f : GetSlider().GetGuiValue(id);
}

void WithSecondaryParam::PaintFeature(juce::Graphics& g)
{
    const std::int32_t id = GetSecondaryId();
    if (!mShowBothParams || id == -1)
        return;
    ISlider& slider = GetSlider();
    slider.DrawMarker(g, GetSecondaryValue(), mSecondaryColour, slider.GetMidiAssignable(id).GetMidiLearnColour(), id);
}

bool WithSecondaryParam::HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId)
{
    ISlider& slider = GetSlider();
    // Acts just on events aimed at the first entry, so an id already redirected elsewhere is left
    // alone.
    if (paramId != slider.GetParamIdFromIdx(0))
        return false;
    const bool modified = (e.mods.getRawFlags() & kShiftOrRightButton) != 0;
    if (kind == SliderMousePress && modified)
    {
        // Latched at the press, so letting go of Shift in mid-drag does not move the edit to the
        // main parameter.
        mSecondaryEdit = true;
        if (!mShowBothParams)
            slider.SetParamIdxToPaint(static_cast<std::uint64_t>(mSecondaryIndex));
    }
    if (kind == SliderMouseRelease)
    {
        // Undoes the switch made at the press, and must run before the flag is cleared.
        if (mSecondaryEdit && !mShowBothParams)
            slider.SetParamIdxToPaint(0);
        mSecondaryEdit = false;
    }
    // The latch is already cleared at a release, and a double-click may come without one, so for
    // these two kinds the event's own modifiers decide.
    if (mSecondaryEdit || (modified && (kind == SliderMouseRelease || kind == SliderMouseDoubleClick)))
        paramId = GetSecondaryId();
    return false;
}

float WithSecondaryParam::GetDragSensitivity(const juce::MouseEvent& e, std::int32_t paramId)
{
    // The slider's normal step is returned for the secondary without Ctrl; other cases get 1000.
    if (paramId != GetSecondaryId() || (e.mods.getRawFlags() & kCtrl) != 0)
        return 1000.0f;
    return GetSlider().mSensitivity;
}

void WithSecondaryParam::GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    const std::int32_t id = GetSecondaryId();
    if (mHideSecondaryTooltip || id == -1)
        return;
    ISlider& slider = GetSlider();
    DeclarativeUI::ParamDisplayInfo info;
    info.mParamId = id;
    info.mDisplayName = slider.GetParamName(id);
    info.mValueText = slider.GetParamValueText(id);
    info.mColour = juce::Colour(0x00FFFFFFu);
    // Marks the entry that is being edited right now.
    info.mReserved = mSecondaryEdit ? 1 : 0;
    infos.push_back(std::move(info));
}

void WithSecondaryParam::UpdateViewFromModel(std::int32_t paramId)
{
    const std::int32_t id = GetSecondaryId();
    if (id == -1 || paramId != id || !mShowBothParams)
        return;
    const float value = GetSecondaryValue();
    if (value != mLastDrawnValue)
    {
        // Repaints the stretch between the old and new marker, for example 0.2 to 0.6, instead of
        // the whole slider. The cached value must be updated afterwards, as it is the start of the
        // next stretch.
        GetSlider().RepaintRange(mLastDrawnValue, value);
        mLastDrawnValue = value;
    }
}
} // namespace JuceVelmoraLib
