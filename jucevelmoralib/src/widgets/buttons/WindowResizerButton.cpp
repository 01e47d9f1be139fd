/*
 * Resizes the root view when a toggle button changes state, for both a plain and a parameter-bound
 * button. Each button listens to its own toggle events and passes the new state to
 * IWindowResizer::Resize, which scales the amounts and sets the size. When no root view can be
 * reached, the request stays in mPending and a timer repeats it. Listening starts in
 * InitAfterAllGUILoaded, which also applies a state that is already on.
 */
#include "jucevelmoralib/src/widgets/buttons/WindowResizerButton.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/graphics/ScaleContext.h"
#include "jucevelmoralib/src/DeclarativeUI/IRootView.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <climits>
#include <cmath>
#include <memory>

namespace JuceVelmoraLib
{
IWindowResizer::~IWindowResizer()
{
    stopTimer();
}

void IWindowResizer::timerCallback()
{
    // mPending, not the running timer, tells whether a resize is still owed.
    if (!mPending)
        return;
    ScaleContext* context = GetResizerScaleContext();
    // Waits for an owner before trying; if that owner is not a root view, Resize leaves the
    // request pending.
    if (context != nullptr && context->mOwner != nullptr)
        Resize(context, IsResizerOn());
}

void IWindowResizer::ResizeIfToggled()
{
    // An off button changes nothing at load, as the window already has its size without the extra
    // amount.
    if (IsResizerOn())
        Resize(GetResizerScaleContext(), true);
}

void IWindowResizer::Resize(ScaleContext* context, bool grow)
{
    const int sign = grow ? 1 : -1;
    // The fallback of 1 never reaches a size: without a context there is no root view either, and
    // the retry branch returns first.
    const float scale = context != nullptr ? context->mScaleFactor : 1.0f;
    // Rounded down before the sign, so that on and off again restore the size.
    const int dw = static_cast<int>(std::floor(static_cast<double>(mWidthResize) * scale));
    // With an amount of 75 at scale 1.5, 112.5 becomes 112, used as +112 and -112. Flooring after
    // the sign would give -113 and lose a pixel per cycle.
    const int dh = static_cast<int>(std::floor(static_cast<double>(mHeightResize) * scale));
    auto* root = context != nullptr ? dynamic_cast<DeclarativeUI::IRootView*>(context->mOwner) : nullptr;
    if (root == nullptr)
    {
        mPending = true;
        startTimer(kRetryMs);
        return;
    }
    // Width starts from the owner's current width, height from the root view's requested height,
    // where a negative request counts as 0. An owner 800 wide with a requested height of 600 and
    // amounts 0 and 112 becomes 800 by 712.
    root->SetSize(context->mOwner->getWidth() + sign * dw, std::max(root->GetRequestedHeight(), 0) + sign * dh);
    mPending = false;
}

// ---- WindowResizerButton ----

WindowResizerButton::WindowResizerButton(const std::string& name, bool isToggle)
    : Button(name, isToggle), ISmartComponentListener(name)
{
}

WindowResizerButton::~WindowResizerButton()
{
    // The timer must stop while this class is still alive: its callback uses IsResizerOn and
    // GetResizerScaleContext, which are pure virtual in IWindowResizer.
    stopTimer();
    RemoveListener(this);
}

ResizerAttributes WindowResizerButton::ReadResizerAttributes(const Node* element, DeclarativeUI::SShared& context)
{
    const Node* style = context.GetPredefinedStyleNode(element);
    ResizerAttributes attributes;
    // A missing attribute counts as 0, so a button can resize one dimension alone.
    attributes.mWidthResize = XMLUtils::GetOptionalAttributeWithMax<int>("width-resize", element, style, 0,
                                                                         context.mDoubleConstants, INT_MAX);
    attributes.mHeightResize = XMLUtils::GetOptionalAttributeWithMax<int>("height-resize", element, style, 0,
                                                                          context.mDoubleConstants, INT_MAX);
    return attributes;
}

WindowResizerButton* WindowResizerButton::Create(const Node* element, const std::string& title,
                                                 DeclarativeUI::SShared& context)
{
    const ToggleAttributes toggle = GetToggleAttribute(element, context);
    const ResizerAttributes resizer = ReadResizerAttributes(element, context);
    auto button = std::make_unique<WindowResizerButton>(title, toggle.mIsToggle);
    // Copies just the two amounts into that base; the timer and mPending keep their own state.
    static_cast<ResizerAttributes&>(*button) = resizer;
    button->SetToggleAttributes(toggle);
    // No tag of its own reads the icon: only "is-icon" does.
    if (ReadsIcon(element, context, ""))
        button->ApplyIconAttributes(GetIconAttribute(element, context));
    return button.release();
}

void WindowResizerButton::InitAfterAllGUILoaded(BasicShared& context)
{
    Button::InitAfterAllGUILoaded(context);
    // Registered after the base initialisation, so a state set during it does not arrive as a
    // toggle event; the call below then applies an initial on state once.
    AddListener(this);
    ResizeIfToggled();
}

void WindowResizerButton::onToggleStateChanged(DeclarativeUI::SmartComponent* component)
{
    // Acts on its own toggles and ignores events about another component.
    if (component == this)
        Resize(FindScaleContext(), GetToggleState());
}

// ---- WindowResizerButtonControlled ----

WindowResizerButtonControlled::WindowResizerButtonControlled(const std::string& name, bool isToggle,
                                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                                             std::int32_t paramId)
    : ButtonControlled(name, isToggle, generator, paramId), ISmartComponentListener(name)
{
}

WindowResizerButtonControlled::~WindowResizerButtonControlled()
{
    stopTimer();
    RemoveListener(this);
}

WindowResizerButtonControlled* WindowResizerButtonControlled::Create(const Node* element, const std::string& title,
                                                                     DeclarativeUI::SShared& context)
{
    // Shares the plain button's reader, so both forms take the same two attributes with the same
    // defaults.
    const ResizerAttributes resizer = WindowResizerButton::ReadResizerAttributes(element, context);
    const DeclarativeUI::ParametersAttributes parameters(element, title, context);
    const ToggleAttributes toggle = GetToggleAttribute(element, context);
    auto button = std::make_unique<WindowResizerButtonControlled>(title, toggle.mIsToggle, parameters.mGenerator,
                                                                  parameters.mParamId);
    static_cast<ResizerAttributes&>(*button) = resizer;
    button->InitFromXML(element, context, toggle, parameters);
    return button.release();
}

void WindowResizerButtonControlled::InitAfterAllGUILoaded(BasicShared& context)
{
    ButtonControlled::InitAfterAllGUILoaded(context);
    // Same order as in the plain button: the base class settles the state first, then one explicit
    // call applies it.
    AddListener(this);
    ResizeIfToggled();
}

void WindowResizerButtonControlled::onToggleStateChanged(DeclarativeUI::SmartComponent* component)
{
    if (component == this)
        Resize(FindScaleContext(), GetToggleState());
}
} // namespace JuceVelmoraLib
