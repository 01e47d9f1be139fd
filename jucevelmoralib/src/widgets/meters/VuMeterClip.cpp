/*
 * A lamp that lights when the level reaches full scale and stays lit until it is reset by a click,
 * the ResetClip slot or the timer. UpdateViewFromModel receives both the level and the optional
 * reset mode, which replaces the time read from the element. The timer works as a single shot: a
 * clip stops it, the first level below full scale starts it, and its callback stops it again
 * before clearing the lamp. mClipped and the button's toggle state are changed together.
 */
#include "jucevelmoralib/src/widgets/meters/VuMeterClip.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace JuceVelmoraLib
{
namespace
{
// Slightly below 1.0, so a level of 0.9995 already counts as a clip.
constexpr float kFullScale = 0.999f;

// Lists the parameters to bind, without adding the main one twice: main 7 with {3, 4} gives {7, 3,
// 4}. The result is never empty, as -1 stands in when there are none.
std::vector<std::int32_t> BoundIds(const DeclarativeUI::ParametersAttributes& record)
{
    std::vector<std::int32_t> ids = record.mParamIds;
    // The main parameter answers for a missing "Peak", so it comes first.
    if (record.mParamId != -1 && std::find(ids.begin(), ids.end(), record.mParamId) == ids.end())
        ids.insert(ids.begin(), record.mParamId);
    if (ids.empty())
        ids.push_back(-1);
    return ids;
}

// Looks an id up by name in two parallel lists, stopping at the shorter one. If a name occurs
// twice the last one wins, and -1 means not found.
std::int32_t NamedId(const DeclarativeUI::ParametersAttributes& record, const std::string& name)
{
    std::int32_t id = -1;
    for (size_t i = 0; i < record.mParamNames.size() && i < record.mParamIds.size(); ++i)
        if (record.mParamNames[i] == name)
            id = record.mParamIds[i];
    return id;
}
} // namespace

VuMeterClip::VuMeterClip(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::int32_t>& paramIds, std::int32_t peakParamId,
                         std::int32_t resetModeParamId)
    : Button(name, true), IViewControlled(generator, paramIds, this), mPeakParamId(peakParamId),
      mResetModeParamId(resetModeParamId)
{
}

VuMeterClip::~VuMeterClip()
{
    // No reset may fire once destruction has begun, so the timer goes first.
    stopTimer();
    DisconnectAll();
}

VuMeterClip* VuMeterClip::Create(const Node* element, const std::string& title, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, title, context);
    ToggleAttributes toggle = GetToggleAttribute(element, context);
    // Forced on whatever the element says, because the lamp shows a clip through its toggle state.
    toggle.mIsToggle = true;
    auto lamp = std::make_unique<VuMeterClip>(title, record.mGenerator, BoundIds(record), NamedId(record, "Peak"),
                                              NamedId(record, "Reset Mode"));
    lamp->SetToggleAttributes(toggle);
    const Node* style = context.GetPredefinedStyleNode(element);
    const auto& constants = context.mDoubleConstants;
    constexpr float kNoMax = std::numeric_limits<float>::max();
    const double time = XMLUtils::GetAttributeWithMax("reset-time", element, style, 0.0, constants,
                                                      std::numeric_limits<int>::max());
    // Converting infinity or NaN to int is undefined, so these become 0. Negative times are raised
    // to -1; like 0, that means no automatic reset.
    lamp->SetResetTime(std::isfinite(time) ? static_cast<int>(std::max(time, -1.0)) : 0);
    lamp->mGlowMarginVertical = XMLUtils::GetOptionalAttributeWithMax<float>("glow-margin-vertical", element, style,
                                                                             0.0f, constants, kNoMax);
    lamp->mGlowMarginHorizontal = XMLUtils::GetOptionalAttributeWithMax<float>("glow-margin-horizontal", element, style,
                                                                               0.0f, constants, kNoMax);
    DeclarativeUI::ReadViewParamAttributes(element, title, context, record, *lamp, false);
    DeclarativeUI::ApplyParametersAttributes(*lamp, *lamp, context.mParamTooltipManager, record);
    return lamp.release();
}

// A positive time turns on automatic reset and starts the timer at once; on an unlit lamp the
// callback just clears what is already off. With 0 or less the lamp stays lit until it is reset by
// hand.
void VuMeterClip::SetResetTime(int timeMs)
{
    mAutoReset = timeMs > 0;
    if (mAutoReset)
        startTimer(timeMs);
    else
        stopTimer();
    mResetTimeMs = timeMs;
}

void VuMeterClip::ResetClip()
{
    mClipped = false;
    SetToggleState(false);
}

void VuMeterClip::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        // Without a "Reset Mode" parameter the stored id is -1, so an update carrying -1 must not
        // be taken for a mode change.
        if (paramId == mResetModeParamId && paramId != -1)
        {
            mResetMode = GetParamController(paramId).GetItemIndex();
            // Indexed by the mode's item: 0 resets after 200 ms, 2 after 1500 and 3 after 3000.
            // Item 1 and any index outside the table give 0, which turns automatic reset off.
            static constexpr int kTimes[] = {200, 0, 1500, 3000};
            const int time = mResetMode >= 0 && mResetMode < 4 ? kTimes[mResetMode] : 0;
            mAutoReset = time > 0;
            mResetTimeMs = time;
            if (mAutoReset)
                startTimer(time);
            else
                stopTimer();
            return;
        }
        const float level = GetParamController(mPeakParamId).GetValue();
        if (level >= kFullScale)
        {
            // Stopping the timer makes the delay count from the end of the clip. With 1500 ms, the
            // first update below full scale starts the countdown, later quiet updates leave it
            // running, and a new clip cancels it.
            stopTimer();
            mClipped = true;
            SetToggleState(true);
        }
        else if (mClipped && mAutoReset && !isTimerRunning())
            startTimer(std::max(1, mResetTimeMs));
    });
}

void VuMeterClip::timerCallback()
{
    // Timers repeat by default; stopping it makes this a single reset.
    stopTimer();
    Guarded("timerCallback", [&] { ResetClip(); });
}

void VuMeterClip::mouseDown(const juce::MouseEvent& e)
{
    // Clearing the toggle state may run code that deletes this component, so the base handler is
    // called only if the pointer is still valid.
    const SafePointer<SmartComponent> self(this);
    Guarded("mouseDown", [&] { ResetClip(); });
    if (self != nullptr)
        SmartComponent::mouseDown(e);
}

void VuMeterClip::mouseUp(const juce::MouseEvent& e)
{
    // A latching button would light the lamp again on release: only clips light it.
    SmartComponent::mouseUp(e);
}

void VuMeterClip::PaintComponent(juce::Graphics& g)
{
    // Narrows the drawing along one axis and centres it: a margin of 0.25 on 100 pixels leaves 50,
    // so scale 0.5 and shift 25. Returns false when nothing is left, as with a margin of 0.5, and
    // the lamp is then not drawn.
    const auto squeeze = [&](float margin, int size, bool alongX) {
        const int inner = static_cast<int>((1.0f - 2.0f * margin) * static_cast<float>(size));
        if (inner <= 0 || size <= 0)
            return false;
        const float scale = static_cast<float>(inner) / static_cast<float>(size);
        const float shift = static_cast<float>((size - inner) / 2);
        g.addTransform(alongX ? juce::AffineTransform::scale(scale, 1.0f).translated(shift, 0.0f)
                              : juce::AffineTransform::scale(1.0f, scale).translated(0.0f, shift));
        return true;
    };
    // The vertical margin narrows the width, and when it is set the horizontal one is ignored.
    if (mGlowMarginVertical > 0.0f)
    {
        if (!squeeze(mGlowMarginVertical, getWidth(), true))
            return;
    }
    else if (mGlowMarginHorizontal > 0.0f && !squeeze(mGlowMarginHorizontal, getHeight(), false))
        return;
    Button::PaintComponent(g);
}

bool VuMeterClip::CreateSignal(const std::string& name)
{
    return Button::CreateSignal(name);
}

bool VuMeterClip::CreateSlot(const std::string& name)
{
    // Only ResetClip is handled here; other names go to Button. The slot checks that the lamp
    // survived the reset before it repaints.
    if (name != "ResetClip")
        return Button::CreateSlot(name);
    RegisterSlot<void()>(name, [this] {
        const SafePointer<SmartComponent> self(this);
        ResetClip();
        if (self != nullptr)
            repaint();
    });
    return true;
}
} // namespace JuceVelmoraLib
