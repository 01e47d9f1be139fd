/*
 * Shows parameter values as text: one display follows a single parameter, the other shows the
 * highest of several levels in decibels. The peak display does not rewrite its text at every
 * change. A level near full scale appears at once, while lower ones wait for a timer or a double
 * click, which both read all levels again. An optional further parameter selects the automatic
 * reset and its delay.
 */
#include "jucevelmoralib/src/widgets/meters/ParamDisplays.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace JuceVelmoraLib
{
namespace
{
// A level in 0..1; a broken value reads as silence.
float LevelOf(const JuceVelmoraLib::IParameterController& controller)
{
    // Finiteness is tested before the clamp, so an infinite value gives 0 and not 1, and NaN
    // cannot pass through.
    const float value = controller.GetValue();
    return std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
}

// The ids the peak display is bound to: the levels plus the reset mode, where -1 means there is
// none. The list is a copy, so mLevelParamIds stays free of the reset mode, which must not count
// as a level.
std::vector<std::int32_t> WithResetMode(std::vector<std::int32_t> ids, std::int32_t resetMode)
{
    if (resetMode != -1)
        ids.push_back(resetMode);
    return ids;
}
} // namespace

ParamTextDisplay::ParamTextDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

ParamTextDisplay* ParamTextDisplay::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                           DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    auto display = std::make_unique<ParamTextDisplay>(name, record.mGenerator, record.mParamId);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *display, false);
    DeclarativeUI::ApplyParametersAttributes(*display, *display, context.mParamTooltipManager, record);
    // Fills in the text now, so the display does not have to wait for the first change of its
    // parameter.
    display->UpdateViewFromModel(record.mParamId);
    return display.release();
}

void ParamTextDisplay::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        IParameterController& pc = GetParamController(-1);
        SetText(pc.HasDataDefault() ? pc.GetDataAsText() : pc.GetValueText());
        repaint();
    });
}

VuMeterPeakDisplay::VuMeterPeakDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<std::int32_t>& levelParamIds, std::int32_t resetModeParamId)
    : SmartComponent(name), IViewControlled(generator, WithResetMode(levelParamIds, resetModeParamId), this),
      mLevelParamIds(levelParamIds), mResetModeParamId(resetModeParamId)
{
    DisplayPeak();
}

VuMeterPeakDisplay::~VuMeterPeakDisplay()
{
    stopTimer();
}

VuMeterPeakDisplay* VuMeterPeakDisplay::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                               DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes record(element, name, context);
    if (record.mParamIds.empty())
        THROW_CEXCEPTION("[VuMeterPeakDisplay] " + name + ": needs at least one level parameter");
    // A main parameter other than the first listed one is the reset mode: with levels 5 and 6, a
    // main id of 9 selects 9, while 5 means no reset mode.
    const std::int32_t resetMode = record.mParamId != record.mParamIds.front() ? record.mParamId : -1;
    auto display = std::make_unique<VuMeterPeakDisplay>(name, record.mGenerator, record.mParamIds, resetMode);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *display, false);
    DeclarativeUI::ApplyParametersAttributes(*display, *display, context.mParamTooltipManager, record);
    // The element's own attributes only.
    if (const auto* time = element->first_attribute("reset-time"))
    {
        int value = 0;
        const char* text = time->value();
        // Reads leading digits, so "250ms" gives 250. Text without a number or out of range for an
        // int leaves the time as it was.
        if (std::from_chars(text, text + std::strlen(text), value).ec == std::errc())
            display->mResetTimeMs = value;
    }
    display->mDisplayDb = XMLUtils::GetOptionalBoolAttribute("display-dB", element, nullptr, true,
                                                             context.mDoubleConstants);
    // The constructor wrote its text before display-dB was read, so it is written again.
    display->DisplayPeak();
    return display.release();
}

void VuMeterPeakDisplay::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        // The test against -1 matters when there is no reset mode: mResetModeParamId is then -1
        // itself, and an update with that id has to count as a level.
        if (paramId == mResetModeParamId && paramId != -1)
        {
            // Items 2 and 3 replace the element's reset-time with their own delay. Item 0 also
            // cancels a refresh that is still pending.
            switch (GetParamController(paramId).GetItemIndex())
            {
            case 0:
                mAutoReset = false;
                mResetTimeMs = 0;
                stopTimer();
                break;
            case 2:
                mAutoReset = true;
                mResetTimeMs = 1500;
                break;
            case 3:
                mAutoReset = true;
                mResetTimeMs = 3000;
                break;
            default: mAutoReset = false; break;
            }
            return;
        }
        mPeak = LevelOf(GetParamController(paramId));
        // Near full scale the text changes immediately, and the pending refresh is stopped so that
        // it cannot wipe the reading. The reading then stays until a lower level starts the timer
        // again or the user double-clicks.
        if (mPeak >= 0.999f)
        {
            stopTimer();
            DisplayPeak();
        }
        else if (mAutoReset && !isTimerRunning())
            startTimer(std::max(1, mResetTimeMs));
    });
}

void VuMeterPeakDisplay::timerCallback()
{
    // Each start gives a single refresh; the next lower level that arrives starts the timer again.
    stopTimer();
    Guarded("timerCallback", [&] { RefreshFromParameters(); });
}

void VuMeterPeakDisplay::mouseDoubleClick(const juce::MouseEvent& e)
{
    // The base handler may lead to this component being deleted, so self is checked before any
    // member is used.
    const SafePointer<SmartComponent> self(this);
    SmartComponent::mouseDoubleClick(e);
    if (self != nullptr)
        Guarded("mouseDoubleClick", [&] { RefreshFromParameters(); });
}

// Drops the held peak by taking the maximum of the current levels only. With no usable id the peak
// is 0.
void VuMeterPeakDisplay::RefreshFromParameters()
{
    float peak = 0.0f;
    for (const std::int32_t id : mLevelParamIds)
        if (id != -1)
            peak = std::max(peak, LevelOf(GetParamController(id)));
    mPeak = peak;
    DisplayPeak();
}

void VuMeterPeakDisplay::DisplayPeak()
{
    std::string text;
    // Both exact comparisons hold because LevelOf limits the value to 0..1. Zero has to be caught
    // here, as its logarithm is minus infinity.
    if (mPeak == 0.0f)
        text = "-inf";
    else if (mPeak == 1.0f)
        text = "CLIP";
    else
    {
        // Whatever the locale: one decimal with a point.
        char number[32];
        // A peak of 0.5 gives -6.02 and so "-6.0 dB". Even the smallest positive float stays near
        // -897, well within the 32 characters; more decimals would have to fit as well.
        const auto end = std::to_chars(number, number + sizeof(number), 20.0 * std::log10(static_cast<double>(mPeak)),
                                       std::chars_format::fixed, 1)
                             .ptr;
        text.assign(number, end);
        if (mDisplayDb)
            text += " dB";
    }
    SetText(text);
    repaint();
}
} // namespace JuceVelmoraLib
