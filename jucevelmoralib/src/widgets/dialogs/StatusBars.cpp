/*
 * Shows progress in three widget forms that differ in who redraws them. StatusBar builds a new
 * toolkit bar for each SetStatus and drops it on ResetStatus, while the polling forms keep a
 * pointer to the value, compare it on kPollTimer and paint it themselves. A bound bar is fed by
 * UpdateViewFromModel, which copies the progress parameter into mValue, calls SetStatus on it
 * while there is something to show, and starts kHideTimer when the task counts as over. That timer
 * ends in ResetStatus. The creators at the end read the XML element and choose the plain or the
 * bound form.
 */
#include "jucevelmoralib/src/widgets/dialogs/StatusBars.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

// ---- IStatusBar ----

IStatusBar::IStatusBar(const std::string& name) : SmartComponent(name)
{
    // The argument is copied into mValue because the bars keep the pointer after the call, and the
    // address of a parameter would dangle.
    RegisterSlot<void(double)>("SetProgress", std::function<void(double)>([this](double v) {
                                   mValue = v;
                                   SetStatus(&mValue, true, {});
                               }));
}

IStatusBar::~IStatusBar()
{
    stopTimer(kHideTimer);
    stopTimer(kPollTimer);
}

void IStatusBar::ResetStatus()
{
    stopTimer(kHideTimer);
}

void IStatusBar::timerCallback(int timerId)
{
    if (timerId == kHideTimer)
        ResetStatus();
    else if (timerId == kPollTimer)
        Poll();
}

void IStatusBar::PaintComponent(juce::Graphics& g)
{
    DrawBackground(g);
}

// ---- StatusBar ----

StatusBar::~StatusBar()
{
    // The toolkit bar refers to a double, so it goes first: mFallback is declared after it and
    // would otherwise be destroyed before it.
    mJuceBar.reset();
}

void StatusBar::EndDisplay()
{
    stopTimer(kHideTimer);
    if (mJuceBar != nullptr)
    {
        removeChildComponent(mJuceBar.get());
        mJuceBar.reset();
    }
    if (mCloseOnHide)
        setVisible(false);
}

void StatusBar::ResetStatus()
{
    EndDisplay();
}

void StatusBar::SetStatus(const double* value, bool showPercentage, const std::string& text)
{
    // The old toolkit bar still refers to the previous value, so it is taken down first. This also
    // stops a pending hide, which would remove the new bar too early.
    if (mJuceBar != nullptr)
        EndDisplay();
    // juce::ProgressBar takes a non-const reference but only reads through it, hence the
    // const_cast. It keeps reading until it is destroyed, so the value has to outlive it.
    double& shown = value != nullptr ? *const_cast<double*>(value) : mFallback;
    mJuceBar = std::make_unique<juce::ProgressBar>(shown);
    const juce::Colour foreground = Foreground().GetColour();
    if (foreground.getARGB() != kUnsetColour)
        mJuceBar->setColour(juce::ProgressBar::foregroundColourId, foreground);
    if (!showPercentage)
        mJuceBar->setTextToDisplay(juce::String::fromUTF8(text.c_str()));
    mJuceBar->setBounds(0, 1, getWidth() - 1, getHeight() - 2);
    addAndMakeVisible(*mJuceBar);
}

// ---- IPollingStatusBar ----

std::string IPollingStatusBar::TextFor(double value, const std::string& text) const
{
    // Without the percentage the text passes through unchanged. Otherwise 0.256 with "Load" gives
    // "Load: 26%" when the two are joined and "26%" when not; a value outside 0 to 1 adds no
    // number.
    if (!mShowPercent)
        return text;
    std::string prefix = mConcatenatePercentAndStatus && !text.empty() ? text + ": " : std::string();
    if (IsProgressValue(value))
        prefix += std::to_string(static_cast<long long>(std::llround(value * 100.0))) + "%";
    return prefix;
}

void IPollingStatusBar::SetStatus(const double* value, bool showPercentage, const std::string& text)
{
    stopTimer(kHideTimer);
    stopTimer(kPollTimer);
    mPolledValue = value;
    mActive = true;
    mLastValue = CurrentValue();
    mShowPercent = showPercentage;
    SetText(TextFor(mLastValue, text));
    if (isVisible())
    {
        // A lent value can change without notice, so it is polled. The bar's own mValue is
        // normally followed by another SetStatus and needs the timer only outside 0 to 1, where
        // the display keeps moving. A hidden bar starts polling later, from visibilityChanged.
        if (value != nullptr && (value != &mValue || !IsProgressValue(mLastValue)))
            startTimer(kPollTimer, mPollPeriodMs);
        repaint();
    }
}

void IPollingStatusBar::Poll()
{
    if (mPolledValue == nullptr)
        return;
    const double v = *mPolledValue;
    // NaN is unequal even to itself, so two NaNs are taken as no change and reach the branch
    // below, which repaints for values outside 0 to 1.
    if (v != mLastValue && !(std::isnan(v) && std::isnan(mLastValue)))
    {
        mLastValue = v;
        if (mShowPercent && IsProgressValue(v))
            SetText(TextFor(v, mStatusText));
        repaint();
    }
    else if (!IsProgressValue(v))
        repaint();
}

void IPollingStatusBar::ResetStatus()
{
    stopTimer(kHideTimer);
    // Cleared before setVisible, because hiding calls visibilityChanged, which starts polling
    // again only for a visible, active bar that has a value.
    mActive = false;
    mValue = 0.0;
    // The lent value is given back.
    mPolledValue = nullptr;
    stopTimer(kPollTimer);
    if (mCloseOnHide)
        setVisible(false);
}

void IPollingStatusBar::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (isVisible() && mActive && mPolledValue != nullptr)
        startTimer(kPollTimer, mPollPeriodMs);
    else
        stopTimer(kPollTimer);
}

// ---- ProgressBar ----

juce::Range<float> ProgressBar::FilledSpan(float w) const
{
    const double v = CurrentValue();
    if (IsProgressValue(v))
        return {0.0f, std::min(static_cast<float>(v) * w, w)};
    // Outside 0 to 1, NaN included, a block 0.4 of the width wide crosses the bar every two
    // seconds. The double modulo keeps the phase non-negative: a clock of -500 gives 1500.
    const std::int64_t now = mClock ? mClock() : juce::Time::currentTimeMillis();
    const float phase = static_cast<float>(((now % 2000) + 2000) % 2000) * 0.0007f;
    // With w 100, a clock of 200 gives phase 0.14 and the span 0 to 14, 1000 gives 30 to 70, and
    // 1900 gives 93 to 100.
    return {std::max((phase - 0.4f) * w, 0.0f), std::min(phase * w, w)};
}

void ProgressBar::PaintComponent(juce::Graphics& g)
{
    if (!mActive && mFullHide)
        return;
    DrawBackground(g);
    if (!HasValue())
        return;
    const float w = static_cast<float>(getWidth());
    const juce::Range<float> span = FilledSpan(w);
    g.saveState();
    const int sides = GetRoundedCorners();
    if (sides != 0)
    {
        const float corner = GetRoundedCornersSize();
        juce::Path clip;
        // The bits of sides are 1 top, 2 bottom, 4 left and 8 right, and a corner is rounded when
        // either side it touches is set. With sides 1 both top corners are round; with 4 both left
        // ones are.
        clip.addRoundedRectangle(0.0f, 0.0f, w, static_cast<float>(getHeight()), corner, corner, (sides & 5) != 0,
                                 (sides & 9) != 0, (sides & 6) != 0, (sides & 10) != 0);
        g.reduceClipRegion(clip);
    }
    g.setColour(Foreground().GetColour());
    g.fillRect(juce::Rectangle<float>(span.getStart(), 0.0f, span.getLength(), static_cast<float>(getHeight())));
    // Drops the rounded clip before the text is drawn, so the corners do not cut it.
    g.restoreState();
    DrawText(g);
}

// ---- CircularStatusBar ----

CircularStatusBar::CircularStatusBar(const std::string& name, float radius, float thickness)
    : IPollingStatusBar(name), mRadius(radius), mThickness(thickness)
{
}

void CircularStatusBar::PaintComponent(juce::Graphics& g)
{
    DrawBackground(g);
    if (!HasValue())
        return;
    const double v = CurrentValue();
    // A value outside 0 to 1 has no arc length, so the text is drawn instead; the two are not
    // shown together.
    if (!IsProgressValue(v))
    {
        DrawText(g);
        return;
    }
    const float s = GetScaleFactor();
    const float r = mRadius * s;
    const juce::Point<float> centre = getLocalBounds().toFloat().getCentre();
    juce::Path arc;
    // JUCE measures these angles clockwise from twelve o'clock, so 0.25 draws a quarter circle
    // that ends at three o'clock.
    arc.addCentredArc(centre.x, centre.y, r, r, 0.0f, 0.0f, static_cast<float>(v) * juce::MathConstants<float>::twoPi,
                      true);
    g.setColour(Foreground().GetColour());
    g.strokePath(arc, juce::PathStrokeType(mThickness * s, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---- StatusBarControlled ----

template <class T>
void StatusBarControlled<T>::UpdateViewFromModel(std::int32_t paramId)
{
    this->Guarded("UpdateViewFromModel", [&] {
        if (paramId == mProgressParamId)
            this->mValue = static_cast<double>(GetParamController(paramId).GetValue());
        else if (paramId == mStatusParamId && mStatusParamId != -1)
            this->mStatusText = GetParamController(paramId).GetDataAsText();
        if (!this->isVisible())
            return;
        const double v = this->mValue;
        // Both ends are excluded: 0 counts as not started and 1 as finished, so neither shows a
        // percentage here.
        const bool inProgress = v > 0.0 && v < 1.0;
        if (this->mStatusText.empty() || inProgress)
        {
            if (inProgress)
                this->SetStatus(&this->mValue, true, this->mStatusText);
            else if (!this->isTimerRunning(IStatusBar::kHideTimer))
            {
                // The timer is started only when it is idle, so repeated updates in this state do
                // not push the hiding back.
                this->repaint();
                this->startTimer(IStatusBar::kHideTimer, mHideDelayMs);
            }
        }
        else
        {
            this->SetStatus(&this->mValue, false, this->mStatusText);
            // At 0 a status text stays up with no hide timer; from 1 on the delay starts. In the
            // polling bars SetStatus has just stopped kHideTimer, so each such update starts the
            // delay afresh.
            if (v >= 1.0 && !this->isTimerRunning(IStatusBar::kHideTimer))
            {
                this->repaint();
                this->startTimer(IStatusBar::kHideTimer, mHideDelayMs);
            }
        }
        this->repaint();
    });
}

// The member is defined in this source file, so a further bar type needs its own instantiation
// here to link.
template class StatusBarControlled<StatusBar>;
template class StatusBarControlled<ProgressBar>;
template class StatusBarControlled<CircularStatusBar>;

namespace
{
bool DeclaresParameters(const rapidxml::xml_node<char>* element)
{
    return XMLUtils::FindAttribute("param", element, nullptr) != nullptr ||
           element->first_node("multiple_params") != nullptr;
}

// What a bound bar is read with.
struct BoundBar
{
    BoundBar(const rapidxml::xml_node<char>* element, const std::string& name, DeclarativeUI::SShared& context)
        : mRecord(element, name, context)
    {
        mHideDelayMs = XMLUtils::GetOptionalAttributeWithMax<int>("time-to-hide", element, nullptr, 1000,
                                                                  context.mDoubleConstants, INT_MAX);
        mCloseOnHide = XMLUtils::GetOptionalBoolAttribute("close-on-hide", element, nullptr, false,
                                                          context.mDoubleConstants);
        mIds = mRecord.mParamIds;
        // Bind calls front() on the ids, so without a list the single parameter id becomes the
        // only entry.
        if (mIds.empty())
            mIds.push_back(mRecord.mParamId);
    }

    // Checks the parameter kinds and applies the settings and the parameter attributes.
    template <class T>
    void Bind(StatusBarControlled<T>& bar, const rapidxml::xml_node<char>* element, const std::string& name,
              DeclarativeUI::SShared& context) const
    {
        bar.mHideDelayMs = mHideDelayMs;
        bar.mProgressParamId = mIds.front();
        if (bar.GetParamController(mIds.front()).HasDataDefault())
            throw Velmora::CException("StatusBar first param should be a float (Progress)", __FILE__, __LINE__);
        // Only a pair sets the status parameter; otherwise mStatusParamId keeps -1, which
        // UpdateViewFromModel tests for.
        if (mIds.size() == 2)
        {
            bar.mStatusParamId = mIds[1];
            if (!bar.GetParamController(mIds[1]).HasDataDefault())
                throw Velmora::CException("StatusBar second param should be a data (Status)", __FILE__, __LINE__);
        }
        bar.mCloseOnHide = mCloseOnHide;
        DeclarativeUI::ReadViewParamAttributes(element, name, context, mRecord, bar, false);
        DeclarativeUI::ApplyParametersAttributes(bar, bar, context.mParamTooltipManager, mRecord);
    }

    DeclarativeUI::ParametersAttributes mRecord;
    std::vector<std::int32_t> mIds;
    int mHideDelayMs = 1000;
    bool mCloseOnHide = false;
};
} // namespace

SmartComponent* CreateStatusBar(const rapidxml::xml_node<char>* element, const std::string& name,
                                DeclarativeUI::SShared& context)
{
    if (!DeclaresParameters(element))
        return new StatusBar(name);
    const BoundBar bound(element, name, context);
    // The unique_ptr owns the bar until Bind returns, since Bind throws on a wrong parameter kind;
    // release then hands it to the caller.
    auto bar = std::make_unique<StatusBarControlled<StatusBar>>(bound.mRecord.mGenerator, bound.mIds, name);
    bound.Bind(*bar, element, name, context);
    return bar.release();
}

SmartComponent* CreateProgressBar(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context)
{
    const bool fullHide = XMLUtils::GetOptionalBoolAttribute("full-hide", element, nullptr, false,
                                                             context.mDoubleConstants);
    const bool concatenate = XMLUtils::GetOptionalBoolAttribute("concatenate-percent-and-status", element, nullptr,
                                                                false, context.mDoubleConstants);
    std::unique_ptr<ProgressBar> bar;
    if (!DeclaresParameters(element))
        bar = std::make_unique<ProgressBar>(name);
    else
    {
        const BoundBar bound(element, name, context);
        auto bound_bar = std::make_unique<StatusBarControlled<ProgressBar>>(bound.mRecord.mGenerator, bound.mIds, name);
        bound.Bind(*bound_bar, element, name, context);
        bar = std::move(bound_bar);
    }
    bar->mFullHide = fullHide;
    bar->mConcatenatePercentAndStatus = concatenate;
    return bar.release();
}

SmartComponent* CreateCircularStatusBar(const rapidxml::xml_node<char>* element, const std::string& name,
                                        DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto required = [&](const char* attribute) {
        // The attribute may come from the element or its predefined style; if both lack it, the
        // creator throws before a bar is built.
        if (XMLUtils::FindAttribute(attribute, element, style) == nullptr)
            throw Velmora::CException(name + ": Attribute (" + attribute + ") required not defined", __FILE__,
                                      __LINE__);
        return XMLUtils::GetOptionalAttributeWithMax<float>(attribute, element, style, 0.0f, context.mDoubleConstants,
                                                            FLT_MAX);
    };
    const float radius = required("radius");
    const float thickness = required("thickness");
    if (!DeclaresParameters(element))
        return new CircularStatusBar(name, radius, thickness);
    const BoundBar bound(element, name, context);
    auto bar = std::make_unique<StatusBarControlled<CircularStatusBar>>(bound.mRecord.mGenerator, bound.mIds, name,
                                                                        radius, thickness);
    bound.Bind(*bar, element, name, context);
    return bar.release();
}
} // namespace JuceVelmoraLib
