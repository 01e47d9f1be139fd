/*
 * Reads a description element into a list of watched parameters and an interval, then lets a
 * pending flag and a timer gate one signal. UpdateViewFromModel raises the flag and restarts the
 * timer on each update, and timerCallback lowers it, so that the next update can signal again.
 */
#include "jucevelmoralib/src/DeclarativeUI/ParamChangedNotifier.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <climits>
#include <limits>

namespace JuceVelmoraLib::DeclarativeUI
{
std::unique_ptr<ParamChangedNotifier> ParamChangedNotifier::Create(const rapidxml::xml_node<char>* element,
                                                                   const std::string& title, SShared& context)
{
    const ParametersAttributes record(element, title, context);
    // Read as a double because converting one outside the int range is undefined: 1e12 ends as
    // INT_MAX, -5 as 0 and 20.9 as 20.
    const double interval = XMLUtils::GetOptionalAttributeWithMax<double>(
        "timer-interval", element, nullptr, 1500.0, context.mDoubleConstants, std::numeric_limits<double>::max());
    // Truncated; an interval beyond the int range waits as long as an int allows.
    const int milliseconds = interval >= static_cast<double>(INT_MAX) ? INT_MAX
                             : interval <= 0.0                        ? 0
                                                                      : static_cast<int>(interval);
    return std::make_unique<ParamChangedNotifier>(title, context.mParamControllerGenerator, record.mParamIds,
                                                  milliseconds);
}

ParamChangedNotifier::ParamChangedNotifier(const std::string& title, IParameterControllerGenerator* generator,
                                           const std::vector<std::int32_t>& paramIds, int intervalMs)
    : IViewControlled(generator, paramIds, nullptr), ISmartComponentListener(title), mInterval(intervalMs)
{
    RegisterSignal<void()>("oneParamChanged", &mOneParamChanged);
}

ParamChangedNotifier::~ParamChangedNotifier()
{
    stopTimer();
}

void ParamChangedNotifier::UpdateViewFromModel(std::int32_t)
{
    if (!mPending)
        mOneParamChanged();
    mPending = true;
    // Starting a running timer begins its count anew: at 1500 ms, updates at 0, 1000 and 2000 ms
    // signal once, at 0, and the flag falls at 3500.
    startTimer(mInterval);
}

void ParamChangedNotifier::timerCallback()
{
    mPending = false;
}
} // namespace JuceVelmoraLib::DeclarativeUI
