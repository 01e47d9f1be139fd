#pragma once

// A non-visual GUI object (action, layout, tool-tip manager, accessibility layer) that watches any number of
// smart components. Neither side owns the other: a component tells its listeners when it goes away, and a
// listener going away unregisters itself from every component it watches.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <unordered_set>

namespace JuceVelmoraLib::DeclarativeUI
{
class SmartComponent;

class ISmartComponentListener
{
public:
    explicit ISmartComponentListener(const std::string& name);
    virtual ~ISmartComponentListener();
    ISmartComponentListener(const ISmartComponentListener&) = delete;
    ISmartComponentListener& operator=(const ISmartComponentListener&) = delete;

    const std::string& GetListenerName() const { return mListenerName; }

    // Forgets the component (nothing while this listener is being destroyed).
    void StopWatching(SmartComponent* component);
    // Called by SmartComponent::AddListener.
    void StartWatching(SmartComponent* component);
    bool IsWatching(const SmartComponent* component) const;
    size_t GetWatchedCount() const { return mWatched.size(); }

    virtual void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e);
    virtual void onMouseDoubleClick(SmartComponent* component, const juce::MouseEvent& e);
    virtual void onMouseEnter(SmartComponent* component, const juce::MouseEvent& e);
    virtual void onMouseExit(SmartComponent* component, const juce::MouseEvent& e);
    virtual void onMouseDown(SmartComponent* component, const juce::MouseEvent& e);
    virtual void onMouseUp(SmartComponent* component, const juce::MouseEvent& e);
    virtual void onMouseDrag(SmartComponent* component, const juce::MouseEvent& e);
    virtual void onMouseMove(SmartComponent* component, const juce::MouseEvent& e);
    virtual void onFocusGained(SmartComponent* component);
    virtual void onFocusLost(SmartComponent* component);
    virtual void onToggleStateChanged(SmartComponent* component);
    virtual void onTextCommitted(SmartComponent* component);
    virtual void onEditFinished(SmartComponent* component, bool validated);
    virtual void onReturnKey(SmartComponent* component);
    // True claims the key.
    virtual bool onEscapeKey(SmartComponent* component);
    virtual bool onArrowKey(SmartComponent* component, bool up);
    virtual void onComponentResized(SmartComponent* component);
    virtual void onComponentNotification(SmartComponent* component);
    virtual void onComponentMoved(SmartComponent* component);
    // False refuses the change.
    virtual bool onVisibilityChangeRequested(SmartComponent* component, bool visible);
    virtual void onShowingChanged(SmartComponent* component, bool showing);
    virtual void onComponentBeingDeleted(SmartComponent* component);
    virtual void onAllGUILoaded();

private:
    std::string mListenerName;
    bool mDestroying = false;
    std::unordered_set<SmartComponent*> mWatched;
};
} // namespace JuceVelmoraLib::DeclarativeUI
