/*
 * Turns a slider into an editor for one modulation amount while mActive is set, and falls back to
 * plain feedback drawing otherwise. ReadAttributes must run first, since it finds the entry
 * indexes that the other methods turn into ids. HandleMouseEvent then swaps the edited id for the
 * amount id, and GetDragSensitivity and OffsetValue recognise that id to supply the step and the
 * sticky points. Amounts are stored as 0 to 1 with 0.5 as none, and GetSignedAmount converts them
 * to -1 to 1. UpdateViewFromModel and SetModulationActive keep the display state, the repaints and
 * the HasModulation signal in step with the model.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithModulationDisplay.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithFader.h"

#include "basictools/CException.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
constexpr int kCtrlOrRightButton = 2 | 32;
constexpr float kAmountStep = 0.0026666666f;
} // namespace

void WithModulationDisplay::AddAttributes(AttributeTable& t)
{
    // The feedback attributes are registered too, because this class extends that feature and
    // reads them through it.
    WithFeedback::AddAttributes(t);
    t.AddMember<WithModulationDisplay>("mod-color", &WithModulationDisplay::mModColour, juce::Colour(0xFFE88723u));
    t.AddMember<WithModulationDisplay>("mod-inactive-color", &WithModulationDisplay::mInactiveColour,
                                       juce::Colour(0xFFA0A0A0u));
    t.AddMember<WithModulationDisplay>("mod-no-amount-color", &WithModulationDisplay::mNoAmountColour,
                                       juce::Colour(0xFFA0A0A0u));
    t.AddMember<WithModulationDisplay>("mod-hover-color", &WithModulationDisplay::mHoverColour,
                                       juce::Colour(0x00FFFFFFu));
    // The two click attributes differ in member and default alone. The amount mask defaults to 0,
    // which matches any event, and the base mask to 1.
    for (const char* name : {"mod-amount-click", "mod-base-click"})
    {
        const bool amount = std::string_view(name) == "mod-amount-click";
        t.AddMember<WithModulationDisplay>(
            name, amount ? &WithModulationDisplay::mAmountClick : &WithModulationDisplay::mBaseClick, amount ? 0 : 1);
        // The members are plain ints holding modifier bits, so the attribute text goes through the
        // modifier parser instead of being read as a number.
        t[name].mParser = [](std::string_view text, std::string_view) {
            return AttributeValue(ISlider::ParseMouseModifiers(std::string(text)));
        };
    }
    t.AddMember<WithModulationDisplay>("mod-reverse", &WithModulationDisplay::mModReverse, false);
    t.AddMember<WithModulationDisplay>("mod-range-multiplier", &WithModulationDisplay::mRangeMultiplier, 1.0f);
    t.AddMember<WithModulationDisplay>("mod-dead-zone", &WithModulationDisplay::mDeadZone, 0.075f);
    t.AddMember<WithModulationDisplay>("show-empty-amount", &WithModulationDisplay::mShowEmptyAmount, false);
    t.AddMember<WithModulationDisplay>("use-dest-index-as-feedback-offset",
                                       &WithModulationDisplay::mUseDestIndexAsFeedbackOffset, false);
    t.AddMember<WithModulationDisplay>("mod-assign-always-on", &WithModulationDisplay::mAssignAlwaysOn, false);
}

void WithModulationDisplay::ReadAttributes(const ISlider::Node* node, const std::string& name,
                                           DeclarativeUI::SShared& shared,
                                           const DeclarativeUI::ParametersAttributes& parameters)
{
    WithFeedback::ReadAttributes(node, name, shared, parameters);
    const FeatureReader r(node, shared);
    // Each current member value is passed as the fallback, so an absent attribute leaves it as it
    // was.
    mModColour = r.Colour("mod-color", mModColour);
    mInactiveColour = r.Colour("mod-inactive-color", mInactiveColour);
    mNoAmountColour = r.Colour("mod-no-amount-color", mNoAmountColour);
    mHoverColour = r.Colour("mod-hover-color", mHoverColour);
    mAmountClick = ISlider::ReadMouseModifiers("mod-amount-click", r.mNode, r.mStyle, mAmountClick, shared);
    mBaseClick = ISlider::ReadMouseModifiers("mod-base-click", r.mNode, r.mStyle, mBaseClick, shared);
    // The amount entry is mandatory and a missing one throws. The activation entry below is
    // optional: its index stays negative and IsActivated then answers true.
    mAmountIndex = FindParamTitle(parameters.mParamNames, "mod-amount");
    if (mAmountIndex < 0)
        THROW_CEXCEPTION("(" + name + ") : WithModulationDisplay requires a multiple-param with title \"" +
                         "mod-amount" + "\" ");
    mActivationIndex = FindParamTitle(parameters.mParamNames, "mod-activated");
    mModReverse = r.Bool("mod-reverse", mModReverse);
    mRangeMultiplier = r.Number("mod-range-multiplier", mRangeMultiplier);
    mDeadZone = r.Number("mod-dead-zone", mDeadZone);
    mShowEmptyAmount = r.Bool("show-empty-amount", mShowEmptyAmount);
    mUseDestIndexAsFeedbackOffset = r.Bool("use-dest-index-as-feedback-offset", mUseDestIndexAsFeedbackOffset);
    mAssignAlwaysOn = r.Bool("mod-assign-always-on", mAssignAlwaysOn);
    if (mHideSliderIfNotAssigned)
        mShowSliderWhenAssigning = r.Bool("show-slider-when-assigning", mShowSliderWhenAssigning);

    ISlider& slider = GetSlider();
    slider.RegisterSignal("HasModulation", &mHasModulation);
    // Builds a slot that recolours through a member pointer. Text that fails to parse or gives the
    // same colour changes nothing, and a repaint is asked for just when a nonzero amount is on
    // display.
    const auto colourSlot = [this](const char* slot, juce::Colour WithModulationDisplay::*member) {
        GetSlider().RegisterSlot<void(const std::string&)>(slot, [this, member](const std::string& text) {
            juce::Colour colour = this->*member;
            if (!WithFader::ParseColourText(text, colour, GetSlider().GetTitle()) || colour == this->*member)
                return;
            this->*member = colour;
            if (mActive && GetSignedAmount() != 0.0f)
                GetSlider().repaint();
        });
    };
    colourSlot("SetModColor", &WithModulationDisplay::mModColour);
    colourSlot("SetModHoverColor", &WithModulationDisplay::mHoverColour);
    slider.RegisterSlot<void()>("SetAmountUnipolar", [this] { SetAmountBipolar(false); });
    slider.RegisterSlot<void()>("SetAmountBipolar", [this] { SetAmountBipolar(true); });
    slider.RegisterSlot<void(int)>("SetAmountPolarity", [this](int v) { SetAmountBipolar(v != 0); });
    slider.RegisterSlot<void(int)>("ShowHideModulation", [this](int v) { SetModulationActive(v != 0); });
    // Must stay last: it emits the signal and reads the amount, so the indexes, flags and signal
    // have to be in place. With false it returns at once, as mActive already starts false.
    SetModulationActive(mAssignAlwaysOn);
}

std::int32_t WithModulationDisplay::GetAmountId() const
{
    // Yields -1 without an amount entry. The lookup itself can also give -1, which is why callers
    // test the id before using it.
    return mAmountIndex < 0 ? -1 : GetSlider().GetParamIdFromIdx(mAmountIndex);
}

std::int32_t WithModulationDisplay::GetActivationId() const
{
    return mActivationIndex < 0 ? -1 : GetSlider().GetParamIdFromIdx(mActivationIndex);
}

float WithModulationDisplay::GetAmount()
{
    const std::int32_t id = GetAmountId();
    if (id == -1)
        return 0.5f;
    const float a = GetSlider().GetGuiValue(id);
    // A NaN or infinite model value is treated as no modulation, so it can't reach the drawing.
    return std::isfinite(a) ? a : 0.5f;
}

float WithModulationDisplay::GetSignedAmount()
{
    // Maps 0.5 to 0 and 0.75 to 0.5, or to -0.5 with mod-reverse. A stored 0.5 gives exactly 0, so
    // the comparisons with 0.0f elsewhere are reliable for an untouched amount.
    const float amount = 2.0f * GetAmount() - 1.0f;
    return mModReverse ? -amount : amount;
}

bool WithModulationDisplay::IsActivated()
{
    // Without an activation entry the modulation counts as on. With an entry that has no bound
    // parameter it counts as off.
    if (mActivationIndex < 0)
        return true;
    const std::int32_t id = GetActivationId();
    return id != -1 && GetSlider().GetGuiValue(id) > 0.5f;
}

float WithModulationDisplay::GetModulationBase()
{
    ISlider& slider = GetSlider();
    return slider.GetGuiValue(slider.GetCurrentId());
}

float WithModulationDisplay::ScaleModulationAmount(float amount)
{
    // Identity here; being virtual, it lets a derived class rescale the span before PaintFeature
    // draws it.
    return amount;
}

void WithModulationDisplay::EmitHasModulation(bool withActivation)
{
    // Model updates take the activation entry into account, while switching the display on or off
    // passes false and looks at the amount alone.
    const bool on = mActive && GetSignedAmount() != 0.0f && (!withActivation || IsActivated());
    mHasModulation(on ? 1 : 0);
}

void WithModulationDisplay::PaintFeature(juce::Graphics& g)
{
    if (!mActive)
    {
        WithFeedback::PaintFeature(g);
        return;
    }
    const float amount = GetSignedAmount();
    // Leaves before the feedback as well, so an active slider with no amount paints nothing here
    // unless show-empty-amount is set.
    if (amount == 0.0f && !mShowEmptyAmount)
        return;
    ISlider& slider = GetSlider();
    juce::Colour colour = mModColour;
    // The order sets the priority: a switched-off modulation hides the hover colour, and hover
    // hides the no-amount colour. A hover colour with zero alpha, the default, turns the hover
    // case off.
    if (mActivationIndex >= 0 && !IsActivated())
        colour = mInactiveColour;
    else if (mHoverColour.getAlpha() != 0 && slider.IsMouseOverSlider())
        colour = mHoverColour;
    else if (amount == 0.0f)
        colour = mNoAmountColour;
    const std::int32_t amountId = GetAmountId();
    const juce::Colour learn = amountId != -1 ? slider.GetMidiAssignable(amountId).GetMidiLearnColour()
                                              : juce::Colour(0x00FFFFFFu);
    slider.DrawFill(g, GetModulationBase(), ScaleModulationAmount(amount * mRangeMultiplier), colour, learn,
                    mBipolarAmount);
    // Drawn after the span so that the feedback lies on top of it.
    if (mOverModulation)
        WithFeedback::PaintFeature(g);
}

// Chooses whether the pointer edits the amount or the base value by rewriting paramId. It returns
// false in all cases, leaving the edit itself to the slider.
bool WithModulationDisplay::HandleMouseEvent(int, const juce::MouseEvent& e, std::int32_t& paramId)
{
    if (!mActive)
        return false;
    const int m = e.mods.getRawFlags();
    const bool amountClick = (m & mAmountClick) == mAmountClick;
    // Both masks may match one event, so the base wins when its mask has at least as many bits.
    // With the defaults 0 and 1, a plain drag edits the amount and bit 1 held edits the base. With
    // amount 1 and base 0, bit 1 held gives popcounts 0 >= 1, which fails, so the amount is
    // edited.
    const bool baseClick = (m & mBaseClick) == mBaseClick && std::popcount(static_cast<unsigned>(mBaseClick)) >=
                                                                 std::popcount(static_cast<unsigned>(mAmountClick));
    const std::int32_t amountId = GetAmountId();
    if (amountClick && !baseClick && amountId != -1)
        paramId = amountId;
    return false;
}

float WithModulationDisplay::GetDragSensitivity(const juce::MouseEvent& e, std::int32_t paramId)
{
    if (!mActive || paramId == -1 || paramId != GetAmountId())
        return 1000.0f;
    const float step = (e.mods.getRawFlags() & kCtrlOrRightButton) == 0 ? kAmountStep : 1000.0f;
    // Negated so that the signed amount, which mod-reverse flips as well, still follows the
    // direction of the drag.
    return mModReverse ? -step : step;
}

// Adds offset e to amount d and makes the result stick at the zero amount and where the modulated
// value meets 0 or 1. Sticking works by taking up to one dead zone off the movement past such a
// point. The second result tells whether a point was really passed. Ids other than the amount, and
// a zero dead zone, get -1 and false.
SliderOffsetResult WithModulationDisplay::OffsetValue(float d, float e, std::int32_t paramId)
{
    const float dz = mDeadZone;
    if (paramId == -1 || paramId != GetAmountId() || dz == 0.0f)
        return {-1.0f, false};
    float h = d + e;
    bool crossed = false;
    bool centre = true;
    if (d > 0.5f && h <= 0.5f)
    {
        // With d 0.55, e -0.08 and a dead zone of 0.075, h is 0.47 and is pulled back to 0.5, so
        // nothing is crossed. With e -0.15, h is 0.40 and becomes 0.475, which counts as crossed.
        h = std::min(h + dz, 0.5f);
        crossed = h < 0.49f;
    }
    else if (d < 0.5f && h >= 0.5f)
    {
        h = std::max(h - dz, 0.5f);
        crossed = h > 0.51f;
    }
    else if (d == 0.5f)
        crossed = std::fabs(e) > 0.01f;
    else
        centre = false;
    const float l = GetModulationBase();
    // With the base at 0 or 1 the range limit falls on amount 0.5 too. Stopping here keeps the
    // dead zone from being taken off twice for the same point.
    if (centre && (l < 0.02f || l > 0.98f))
        return {h, crossed};

    // The amount spans 2d - 1 from base l, so the far end is t - 1: t below 1 means it lies under
    // 0, t above 2 that it lies over 1. The value o is the same sum after the move, including any
    // snap at the centre.
    const float t = 2.0f * d + l;
    float o = 2.0f * h + l;
    const bool below0 = t < 1.0f;
    const bool above1 = t > 2.0f;
    bool below0After = o < 1.0f;
    bool above1After = o > 2.0f;
    if (below0After && !below0)
    {
        // The limit solves 2h + l = 1. With l 0.4 it is 0.3: a move from 0.35 to 0.28 is held at
        // 0.3, while a move to 0.20 becomes 0.275 and goes through. The test is then repeated with
        // 0.02 of tolerance, so resting on the limit does not count as passing it.
        h = std::min((1.0f - l) / 2.0f, h + dz);
        below0After = 2.0f * h + l - 0.98f < 0.0f;
    }
    else if (below0 && !below0After)
    {
        // The way back into range sticks at the same limit. Sums up to about 1.02 still count as
        // below, so landing on the limit reports no crossing.
        h = std::max(h - dz, (1.0f - l) / 2.0f);
        below0After = 2.0f * h + l - 0.01f < 1.01f;
    }
    else if (above1After && !above1)
    {
        // The upper limit solves 2h + l = 2, so it is 0.8 for l 0.4. This branch and the next
        // mirror the two above, with the tolerance on the other side of 2.
        h = std::max(1.0f - l / 2.0f, h - dz);
        above1After = 2.0f * h + l - 0.01f > 2.01f;
    }
    else if (above1 && !above1After)
    {
        h = std::min(1.0f - l / 2.0f, h + dz);
        above1After = 2.0f * h + l - 0.98f > 1.0f;
    }
    // Reports a crossing of the centre, or a change of side at either range end that survived the
    // snapping.
    return {h, crossed || below0 != below0After || above1 != above1After};
}

void WithModulationDisplay::GetParamDisplayInfos(std::vector<DeclarativeUI::ParamDisplayInfo>& infos)
{
    const std::int32_t id = GetAmountId();
    if (!mActive || id == -1)
        return;
    ISlider& slider = GetSlider();
    DeclarativeUI::ParamDisplayInfo info;
    info.mParamId = id;
    info.mDisplayName = slider.GetParamName(id);
    info.mValueText = slider.GetParamValueText(id);
    if (mModReverse && !info.mValueText.empty())
    {
        // The text comes from the unreversed parameter, so its sign is flipped here: "-25 %"
        // becomes "25 %" and "25 %" becomes "-25 %". Zero and text that does not start with a
        // number stay as they are, which avoids "-0".
        std::string& text = info.mValueText;
        if (text.front() == '-')
            text.erase(0, 1);
        else
        {
            double number = 0.0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
            if (error == std::errc() && number > 0.0)
                text.insert(0, "-");
        }
    }
    info.mColour = mModColour;
    infos.push_back(std::move(info));
}

void WithModulationDisplay::UpdateViewFromModel(std::int32_t paramId)
{
    WithFeedback::UpdateViewFromModel(paramId);
    ISlider& slider = GetSlider();
    if (GetAssignedId() != -1)
    {
        // The conditional applies to the whole or-expression: 2 when active or when visible with
        // the main parameter hidden, else 0.
        slider.mDisplayState = mActive || (mVisible && mHideMainParam) ? 2 : 0;
        if (mShowSliderWhenAssigning)
        {
            if (!mActive)
                return;
            if (!mVisible)
                slider.Show();
        }
    }
    if (!mActive || paramId == -1)
        return;
    const std::int32_t amountId = GetAmountId();
    const std::int32_t activationId = GetActivationId();
    if (paramId != amountId && paramId != activationId)
        return;
    const float amount = GetAmount();
    const bool activated = IsActivated();
    // Compared before the cached values are replaced, so a repeated notification with the same
    // value causes no repaint. The signal below is emitted regardless.
    if ((paramId == amountId && amount != mLastAmount) || (paramId == activationId && activated != mLastActivated))
        slider.repaint();
    mLastAmount = amount;
    mLastActivated = activated;
    EmitHasModulation(true);
}

void WithModulationDisplay::SetModulationActive(bool active)
{
    // With mod-assign-always-on, once active it stays active and later requests to switch off are
    // ignored.
    if ((mAssignAlwaysOn && mActive) || active == mActive)
        return;
    mActive = active;
    ISlider& slider = GetSlider();
    if (mShowSliderWhenAssigning)
    {
        if (active && !slider.isVisible())
            slider.Show();
        else if (!active && slider.isVisible() && !mVisible)
            slider.Hide();
    }
    EmitHasModulation(false);
    slider.mDisplayState = mActive || (mVisible && mHideMainParam) ? 2 : 0;
    const float origin = Origin();
    // With the value at its origin and no amount, the repaint is skipped. In other cases switching
    // changes what PaintFeature draws.
    if (!(GetModulationBase() == origin && GetSignedAmount() == 0.0f))
        slider.repaint();
}

void WithModulationDisplay::SetDestinationIndex(std::uint64_t index)
{
    if (mUseDestIndexAsFeedbackOffset)
    {
        // Each destination takes mDataSize units after mDataOffset: index 3 with size 4 and offset
        // 16 gives 28. The history and statistics were gathered at the former offset, so they are
        // dropped.
        mCurrentDataOffset = index * mDataSize + mDataOffset;
        mHistory.clear();
        ResetStatistics();
        if (mVisible)
            GetSlider().repaint();
    }
    mDestinationIndex = index;
}

void WithModulationDisplay::SetAmountBipolar(bool bipolar)
{
    if (bipolar == mBipolarAmount)
        return;
    mBipolarAmount = bipolar;
    if (mActive && GetSignedAmount() != 0.0f)
        GetSlider().repaint();
}
} // namespace JuceVelmoraLib
