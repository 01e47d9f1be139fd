#pragma once

// An action that tells, once per burst, that one of its parameters changed: "oneParamChanged" fires on the
// first change after a quiet interval; later changes within the interval only restart it.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;

class ParamChangedNotifier : public IViewControlled, public ISmartComponentListener, public Signals, private juce::Timer
{
public:
    // Reads "param" (one or more parameters) and "timer-interval" (milliseconds, default 1500).
    static std::unique_ptr<ParamChangedNotifier> Create(const rapidxml::xml_node<char>* element,
                                                        const std::string& title, SShared& context);
    ParamChangedNotifier(const std::string& title, IParameterControllerGenerator* generator,
                         const std::vector<std::int32_t>& paramIds, int intervalMs);
    ~ParamChangedNotifier() override;

    void UpdateViewFromModel(std::int32_t paramId) override;
    // The end of the quiet interval.
    void timerCallback() override;

    bool IsPending() const { return mPending; }
    int GetInterval() const { return mInterval; }

private:
    Signal<void()> mOneParamChanged;
    bool mPending = false;
    int mInterval;
};
} // namespace JuceVelmoraLib::DeclarativeUI
