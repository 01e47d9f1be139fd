/*
 * Turns an XML description into a live link between a mask component and its targets, then relays
 * the mask's mouse callbacks. Mask and targets are looked up by name among registered components,
 * so those must exist before Create runs. Presses and releases share one path straight to the
 * targets, while drags also change the stacking order; all three run inside Guard. Once the mask
 * is deleted the dispatcher holds no targets and forwards nothing.
 */
#include "jucevelmoralib/src/actions/MouseDispatcher.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <exception>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
SmartComponent* FindComponent(const SShared& context, const std::string& name)
{
    const auto found = context.mComponents.find(name);
    return found == context.mComponents.end() ? nullptr : found->second;
}

// Logs a standard exception thrown by a target's handler and ends it there, so that it does not
// travel up through the mask's callback into the JUCE code that delivered the event.
template <class Body>
void Guard(const std::string& name, Body&& body)
{
    try
    {
        body();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "MouseDispatcher ", name, ": ", e.what());
    }
}
} // namespace

std::unique_ptr<MouseDispatcher> MouseDispatcher::Create(const Node* element, const std::string& title,
                                                         SShared& context)
{
    const std::string maskName = XMLUtils::GetRequiredStringAttribute(context, "mask-name", element, nullptr,
                                                                      std::string_view());
    SmartComponent* mask = FindComponent(context, maskName);
    if (mask == nullptr)
        THROW_CEXCEPTION("Maskcomponent " + maskName + " not found for MouseDispatcher " + title);
    auto dispatcher = std::make_unique<MouseDispatcher>(title, mask);
    GetDispatcherTargets(context, element, *dispatcher);
    return dispatcher;
}

// Targets keep document order, which is also the order they receive events in. The first bad node
// throws; Create's dispatcher is then destroyed, and its destructor unregisters it from the mask.
void MouseDispatcher::GetDispatcherTargets(SShared& context, const Node* element, MouseDispatcher& dispatcher)
{
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string name(child->name(), child->name_size());
        if (name != "smartcomponent")
            THROW_CEXCEPTION("[MOUSE DISPATCHER] Unknown node " + name);
        const std::string title = XMLUtils::GetRequiredStringAttribute(context, "title", child, nullptr,
                                                                       std::string_view());
        SmartComponent* target = FindComponent(context, title);
        if (target == nullptr)
            THROW_CEXCEPTION("The MouseDispatcher target component " + title + " has not been found.");
        const std::string type = XMLUtils::GetRequiredAttribute("event_type", child, nullptr, std::string_view());
        // Only the exact text right_click selects the right button; another value, such as
        // left_click, falls to the left one.
        dispatcher.mTargets.push_back({target, type == "right_click" ? RightClick : LeftClick});
    }
}

MouseDispatcher::MouseDispatcher(const std::string& name, SmartComponent* mask)
    : ISmartComponentListener(name), mMask(mask)
{
    mMask->AddListener(this);
}

MouseDispatcher::~MouseDispatcher()
{
    // mMask is null when the mask was deleted first, and unregistering would then touch a dead
    // component.
    if (mMask != nullptr)
        mMask->RemoveListener(this);
}

// JUCE still reports the released button in the modifiers of a mouseUp, so one test serves presses
// and releases alike. With both buttons down, the right-click targets are served before the
// left-click ones.
void MouseDispatcher::Forward(const juce::MouseEvent& e, bool down)
{
    for (const Button kind : {RightClick, LeftClick})
    {
        const bool pressed = kind == RightClick ? e.mods.isRightButtonDown() : e.mods.isLeftButtonDown();
        if (!pressed)
            continue;
        for (const Target& target : mTargets)
            if (target.mButton == kind && target.mComponent != nullptr)
            {
                if (down)
                    target.mComponent->mouseDown(e);
                else
                    target.mComponent->mouseUp(e);
            }
    }
}

void MouseDispatcher::DispatchDrag(Button kind, const juce::MouseEvent& e)
{
    for (const Target& target : mTargets)
    {
        if (target.mButton != kind || target.mComponent == nullptr)
            continue;
        target.mComponent->toFront(true);
        // toFront can run focus and order callbacks, so the target is tested again: the
        // SafePointer reads null if one of them deleted it.
        if (target.mComponent != nullptr)
            target.mComponent->mouseDrag(e);
        if (mMask != nullptr)
            mMask->toFront(true);
    }
}

void MouseDispatcher::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent& e)
{
    Guard(GetListenerName(), [&] { Forward(e, true); });
}

void MouseDispatcher::onMouseUp(SmartComponent*, const juce::MouseEvent& e)
{
    Guard(GetListenerName(), [&] { Forward(e, false); });
}

void MouseDispatcher::onMouseDrag(SmartComponent*, const juce::MouseEvent& e)
{
    Guard(GetListenerName(), [&] {
        if (e.mods.isRightButtonDown())
            DispatchDrag(RightClick, e);
        if (e.mods.isLeftButtonDown())
            DispatchDrag(LeftClick, e);
    });
}

void MouseDispatcher::onComponentBeingDeleted(SmartComponent*)
{
    mTargets.clear();
    mMask = nullptr;
}
} // namespace JuceVelmoraLib
