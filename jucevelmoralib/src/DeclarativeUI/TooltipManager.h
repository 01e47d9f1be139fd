#pragma once

// The base of the tooltip managers: watches a set of components and, while the mouse is over one of them,
// shows its help in one display target, refreshing it every 50 ms so that a changing value stays current.
// T is SmartComponent for free texts and IViewControlled for parameter-bound views; each watched component
// maps to the item whose help it shows. The concrete managers know their targets' kinds and say how one is
// hidden; they call HideTooltip from their own destructors.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CLog.h"

#include <juce_events/juce_events.h>

#include <map>

namespace JuceVelmoraLib
{
template <class T>
class TooltipManager : public juce::Timer, public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr int kRefreshMs = 50;
    static constexpr int kHideDelayMs = 50;

    explicit TooltipManager(juce::Component* target) : ISmartComponentListener("Tooltip_Listener"), mTarget(target) {}

    ~TooltipManager() override
    {
        for (auto& [component, item] : mWatched)
            if (auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(component))
                smart->RemoveListener(this);
        mWatched.clear();
        stopTimer();
    }

    // Shows the current component's help again and keeps refreshing it.
    void timerCallback() override
    {
        if (mCurrent != nullptr)
        {
            const auto found = mWatched.find(mCurrent);
            if (found == mWatched.end())
                CLOG("gui", LogLevel::Error, "Component ", mCurrent->getName().toStdString(),
                     " not found in map, should never happen");
            else
                ShowTooltip(found->second);
        }
        startTimer(kRefreshMs);
    }

    // Shows the item's help in the target; null: nothing to show.
    virtual void ShowTooltip(T* item) = 0;

    // Watches the component (once) with the item whose help it shows.
    void Watch(DeclarativeUI::SmartComponent& component, T* item)
    {
        if (mWatched.emplace(&component, item).second)
            component.AddListener(this);
    }
    bool IsWatched(const juce::Component* component) const
    {
        return mWatched.count(const_cast<juce::Component*>(component)) != 0;
    }
    T* FindItem(const juce::Component* component) const
    {
        const auto found = mWatched.find(const_cast<juce::Component*>(component));
        return found != mWatched.end() ? found->second : nullptr;
    }

    // Stops the refresh and hides what the target shows, a bubble after the delay.
    void HideTooltip(int delayMs)
    {
        stopTimer();
        if (mCurrent == nullptr)
            return;
        HideTarget(delayMs);
        mCurrent = nullptr;
    }

    void onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&) override
    {
        mCurrent = component;
        timerCallback();
    }
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override
    {
        HideTooltip(kHideDelayMs);
        mWatched.erase(component);
    }

    juce::Component* GetTarget() const { return mTarget.getComponent(); }
    juce::Component* GetCurrent() const { return mCurrent; }

    bool mEnabled = true;

protected:
    // Hides the help on the target.
    virtual void HideTarget(int delayMs) = 0;

    std::map<juce::Component*, T*> mWatched;
    juce::Component* mCurrent = nullptr;
    juce::Component::SafePointer<juce::Component> mTarget;
};
} // namespace JuceVelmoraLib
