/*
 * Turns a text glyph by adding a fixed angle on each timer tick. The constructor derives that
 * angle from the period, Create applies the initial state from the XML, and SetSpinning and
 * visibilityChanged both start or stop the timer. A step of 0 keeps the timer from starting.
 */
#include "jucevelmoralib/src/widgets/misc/Spinner.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <cmath>

namespace JuceVelmoraLib
{
Spinner::Spinner(const std::string& name, float periodSeconds) : SmartComponent(name), mPeriod(periodSeconds)
{
    const float ticks = periodSeconds * 1000.0f;
    // A period of 1 s gives 1000 and a step of about 0.1257 radians, so 50 ticks make one turn.
    // The numerator already includes the 20 ms tick and must change together with kTickMs. NaN
    // fails the first test and leaves the step at 0.
    if (ticks > 0.0f && std::isfinite(ticks))
        mStep = 125.66370614359172 / static_cast<double>(ticks);
    else
        CLOG("gui", LogLevel::Error, "Spinner ", name, ": period ", periodSeconds, " is not above 0, it will not turn");
    RegisterSlot<void(std::int32_t)>(
        "SetSpinning", std::function<void(std::int32_t)>([this](std::int32_t on) { SetSpinning(on != 0); }));
}

Spinner::~Spinner()
{
    stopTimer();
}

Spinner* Spinner::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                         DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const bool spinning = XMLUtils::GetOptionalBoolAttribute("spinning", element, style, true,
                                                             context.mDoubleConstants);
    const std::string period = XMLUtils::GetRequiredStringAttribute(context, "period", element, style, "");
    auto spinner = std::make_unique<Spinner>(
        name, static_cast<float>(ArithmeticExpression::Evaluate(period, context.mDoubleConstants)));
    spinner->SetSpinning(spinning);
    return spinner.release();
}

void Spinner::SetSpinning(bool on)
{
    mSpinning = on;
    if (!on)
    {
        stopTimer();
        TextElement().SetRotation(0.0f);
        TextElement().SetRotationStyle(0);
        repaint();
        return;
    }
    // A hidden spinner only remembers the flag, and visibilityChanged starts the timer later.
    if (isVisible() && !isTimerRunning() && mStep > 0.0)
        startTimer(kTickMs);
}

void Spinner::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (mSpinning && isShowing() && mStep > 0.0)
        startTimer(kTickMs);
    else
        stopTimer();
}

void Spinner::timerCallback()
{
    // Wrapping at a full turn keeps the angle small, so float precision holds however long it
    // spins.
    const double angle = std::fmod(static_cast<double>(TextElement().GetRotation()) + mStep, 6.283185307179586);
    TextElement().SetRotation(static_cast<float>(angle));
    TextElement().SetRotationStyle(0);
    repaint();
}
} // namespace JuceVelmoraLib
