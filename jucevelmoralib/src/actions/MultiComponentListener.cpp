/*
 * Builds the watched list from XML and keeps the listener registrations in step with it. Adding an
 * entry registers this object with the component, and teardown walks the same list, so its
 * pointers must be those of live components. A showing change starts a fresh scan from the front
 * of the list, whose result leaves through a single signal.
 */
#include "jucevelmoralib/src/actions/MultiComponentListener.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <exception>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

std::unique_ptr<MultiComponentListener> MultiComponentListener::Create(const Node* element, const std::string& title,
                                                                       SShared& context)
{
    auto listener = std::make_unique<MultiComponentListener>(title);
    UIBuilderUtils::BuildArrayNode(
        element, context,
        [&](const Node* child) {
            const std::string name(child->name(), child->name_size());
            if (name != "smartcomponent")
                THROW_CEXCEPTION("[MultiComponentListener] Unknown node " + name);
            const std::string componentName = XMLUtils::GetRequiredStringAttribute(context, "title", child, nullptr,
                                                                                   std::string_view());
            const auto found = context.mComponents.find(componentName);
            // A name registered with a null pointer counts as missing, because Add dereferences
            // what it is given.
            if (found == context.mComponents.end() || found->second == nullptr)
                THROW_CEXCEPTION("The component " + componentName + " has not been found.");
            listener->Add(found->second);
        },
        0);
    return listener;
}

MultiComponentListener::MultiComponentListener(const std::string& name) : ISmartComponentListener(name)
{
    RegisterSignal<void(std::int32_t)>("sendfirstvisible", &mFirstVisible);
}

MultiComponentListener::~MultiComponentListener()
{
    for (SmartComponent* component : mComponents)
        component->RemoveListener(this);
    mComponents.clear();
}

// The position in mComponents is the index reported later, so the order of calls matters.
void MultiComponentListener::Add(SmartComponent* component)
{
    mComponents.push_back(component);
    component->AddListener(this);
}

// Both arguments are ignored, since the scan asks the components themselves. With the first hidden
// and the second and third visible it sends 1; with none visible it sends nothing.
void MultiComponentListener::onShowingChanged(SmartComponent*, bool)
{
    try
    {
        for (size_t i = 0; i < mComponents.size(); ++i)
            if (mComponents[i]->isVisible())
            {
                mFirstVisible(static_cast<std::int32_t>(i));
                return;
            }
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "MultiComponentListener ", GetListenerName(), ": ", e.what());
    }
}

void MultiComponentListener::onComponentBeingDeleted(SmartComponent*)
{
    // The whole list goes: nothing is reported any more.
    for (SmartComponent* component : mComponents)
        component->RemoveListener(this);
    // The empty list also leaves the destructor nothing to unregister, so it does not reach the
    // deleted component.
    mComponents.clear();
}
} // namespace JuceVelmoraLib
