/*
 * Keeps the listener's side of its link with components: a set of the ones it watches, plus
 * do-nothing defaults for the events. StartWatching and StopWatching only update that set and do
 * not register anything with the component. The destructor uses the set to remove the listener
 * from each component still in it, so those components must be alive at that point.
 */
#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
ISmartComponentListener::ISmartComponentListener(const std::string& name) : mListenerName(name) {}

ISmartComponentListener::~ISmartComponentListener()
{
    // From here StartWatching and StopWatching return without touching the set, so a call to
    // either during the loop changes nothing. The loop also runs over a copy of the pointers.
    mDestroying = true;
    const std::vector<SmartComponent*> watched(mWatched.begin(), mWatched.end());
    for (SmartComponent* component : watched)
        component->RemoveListener(this);
    mWatched.clear();
}

void ISmartComponentListener::StopWatching(SmartComponent* component)
{
    if (component == nullptr || mDestroying)
        return;
    mWatched.erase(component);
}

void ISmartComponentListener::StartWatching(SmartComponent* component)
{
    if (component != nullptr && !mDestroying)
        mWatched.insert(component);
}

bool ISmartComponentListener::IsWatching(const SmartComponent* component) const
{
    // The cast only matches the set's key type; the component is not modified.
    return mWatched.count(const_cast<SmartComponent*>(component)) != 0;
}

// The defaults do nothing, so a subclass overrides just the events it needs.
void ISmartComponentListener::onSmartComponentClicked(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onMouseDoubleClick(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onMouseEnter(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onMouseExit(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onMouseDown(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onMouseUp(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onMouseDrag(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onMouseMove(SmartComponent*, const juce::MouseEvent&) {}
void ISmartComponentListener::onFocusGained(SmartComponent*) {}
void ISmartComponentListener::onFocusLost(SmartComponent*) {}
void ISmartComponentListener::onToggleStateChanged(SmartComponent*) {}
void ISmartComponentListener::onTextCommitted(SmartComponent*) {}
void ISmartComponentListener::onEditFinished(SmartComponent*, bool) {}
void ISmartComponentListener::onReturnKey(SmartComponent*) {}
// False is the default answer for the Escape and arrow keys.
bool ISmartComponentListener::onEscapeKey(SmartComponent*)
{
    return false;
}
bool ISmartComponentListener::onArrowKey(SmartComponent*, bool)
{
    return false;
}
void ISmartComponentListener::onComponentResized(SmartComponent*) {}
void ISmartComponentListener::onComponentNotification(SmartComponent*) {}
void ISmartComponentListener::onComponentMoved(SmartComponent*) {}
// Answers true by default, unlike the key handlers, so a listener that ignores this request does
// not answer no.
bool ISmartComponentListener::onVisibilityChangeRequested(SmartComponent*, bool)
{
    return true;
}
void ISmartComponentListener::onShowingChanged(SmartComponent*, bool) {}
void ISmartComponentListener::onComponentBeingDeleted(SmartComponent*) {}
void ISmartComponentListener::onAllGUILoaded() {}
} // namespace JuceVelmoraLib::DeclarativeUI
