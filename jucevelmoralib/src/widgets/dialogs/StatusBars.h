#pragma once

// Widgets that show a task's progress (0 to 1) and a status text and go away a moment after the task ends:
// a status bar holding the toolkit's progress bar, a painted flat bar and a circular arc. The painted forms
// poll a value their caller lends them until ResetStatus; each form has a variant bound to a progress
// parameter and a status-text parameter.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class IStatusBar : public DeclarativeUI::SmartComponent, public juce::MultiTimer
{
public:
    enum TimerId : int
    {
        kHideTimer = 0,
        kPollTimer = 1
    };

    explicit IStatusBar(const std::string& name);
    ~IStatusBar() override;

    virtual void ResetStatus();
    virtual bool IsShowingStatus() const = 0;
    // The value stays the caller's: it must live until ResetStatus.
    virtual void SetStatus(const double* value, bool showPercentage, const std::string& text) = 0;
    void timerCallback(int timerId) override;
    void PaintComponent(juce::Graphics& g) override;

    double mValue = 0.0;
    std::string mStatusText;
    bool mCloseOnHide = false;

protected:
    virtual void Poll() {}
};

class StatusBar : public IStatusBar
{
public:
    using IStatusBar::IStatusBar;
    ~StatusBar() override;
    void ResetStatus() override;
    bool IsShowingStatus() const override { return mJuceBar != nullptr; }
    void SetStatus(const double* value, bool showPercentage, const std::string& text) override;

private:
    void EndDisplay();
    std::unique_ptr<juce::ProgressBar> mJuceBar;
    // The toolkit bar reads a reference it keeps; a null value reads this one.
    double mFallback = 0.0;
};

class IPollingStatusBar : public IStatusBar
{
public:
    static constexpr int kDefaultPollMs = 100;
    using IStatusBar::IStatusBar;

    void ResetStatus() override;
    bool IsShowingStatus() const override { return mActive; }
    void SetStatus(const double* value, bool showPercentage, const std::string& text) override;
    void visibilityChanged() override;

    static bool IsProgressValue(double v) { return v >= 0.0 && v <= 1.0; }
    const double* GetPolledValue() const { return mPolledValue; }

    bool mConcatenatePercentAndStatus = false;
    int mPollPeriodMs = kDefaultPollMs;
    // Milliseconds of the wall clock for the sweep of an unknown value; tests replace it.
    std::function<std::int64_t()> mClock;

protected:
    void Poll() override;
    std::string TextFor(double value, const std::string& text) const;
    bool HasValue() const { return mPolledValue != nullptr && mActive; }
    double CurrentValue() const { return mPolledValue != nullptr ? *mPolledValue : 0.0; }

    const double* mPolledValue = nullptr;
    double mLastValue = 0.0;
    bool mActive = false;
    bool mShowPercent = false;
};

class ProgressBar : public IPollingStatusBar
{
public:
    using IPollingStatusBar::IPollingStatusBar;
    // The filled span [x0, x1) for the width at the clock's time.
    juce::Range<float> FilledSpan(float width) const;
    void PaintComponent(juce::Graphics& g) override;

    bool mFullHide = false;
};

class CircularStatusBar : public IPollingStatusBar
{
public:
    CircularStatusBar(const std::string& name, float radius, float thickness);
    void PaintComponent(juce::Graphics& g) override;

    float mRadius = 0.0f;
    float mThickness = 1.0f;
};

template <class T>
class StatusBarControlled : public T, public DeclarativeUI::IViewControlled
{
public:
    template <class... Args>
    StatusBarControlled(DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<std::int32_t>& paramIds, Args&&... args)
        : T(std::forward<Args>(args)...), IViewControlled(generator, paramIds, this)
    {
    }
    void UpdateViewFromModel(std::int32_t paramId) override;

    std::int32_t mProgressParamId = -1;
    std::int32_t mStatusParamId = -1;
    int mHideDelayMs = 1000;
};

// The tag factory's creators of "statusbar", "progressbar" and "circularstatusbar": the bound form when the
// element declares parameters. A wrong parameter kind throws CException.
DeclarativeUI::SmartComponent* CreateStatusBar(const rapidxml::xml_node<char>* element, const std::string& name,
                                               DeclarativeUI::SShared& context);
DeclarativeUI::SmartComponent* CreateProgressBar(const rapidxml::xml_node<char>* element, const std::string& name,
                                                 DeclarativeUI::SShared& context);
DeclarativeUI::SmartComponent* CreateCircularStatusBar(const rapidxml::xml_node<char>* element, const std::string& name,
                                                       DeclarativeUI::SShared& context);
} // namespace JuceVelmoraLib
