#pragma once

// The base of the tooltip managers: watches a set of components, notices which one the mouse is over, and
// shows its tooltip in a display component after a delay. T is SmartComponent for plain widgets and
// IViewControlled for parameter-bound ones; Info is what the derived manager shows for a component.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <map>

namespace JuceVelmoraLib
{
template <class T, class Info = T*>
class TooltipManager : public juce::Timer, public DeclarativeUI::ISmartComponentListener
{
public:
    explicit TooltipManager(juce::Component* display) : ISmartComponentListener("Tooltip_Listener"), mDisplay(display)
    {
    }

    ~TooltipManager() override
    {
        stopTimer();
        for (auto& [component, info] : mWatched)
            if (component != nullptr)
                component->RemoveListener(this);
        mWatched.clear();
    }

    void timerCallback() override
    {
        stopTimer();
        if (mEnabled && mCurrent != nullptr)
        {
            const auto found = mWatched.find(mCurrent);
            if (found != mWatched.end())
                ShowTooltip(*mCurrent, found->second);
        }
    }

    // Shows the tooltip of one watched component.
    virtual void ShowTooltip(DeclarativeUI::SmartComponent& component, const Info& info) = 0;

    bool IsWatched(const DeclarativeUI::SmartComponent* component) const
    {
        return mWatched.count(const_cast<DeclarativeUI::SmartComponent*>(component)) != 0;
    }
    // Watches the component (once) and listens to it.
    void Watch(DeclarativeUI::SmartComponent& component, const Info& info)
    {
        if (mWatched.emplace(&component, info).second)
            component.AddListener(this);
    }

    void onMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&) override
    {
        if (!IsWatched(component))
            return;
        mCurrent = component;
        startTimer(juce::jmax(1, component->mTooltipDelayMs));
    }
    void onMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&) override
    {
        if (component == mCurrent)
        {
            mCurrent = nullptr;
            stopTimer();
        }
    }
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override
    {
        if (component == mCurrent)
        {
            mCurrent = nullptr;
            stopTimer();
        }
        mWatched.erase(component);
    }

    bool mEnabled = true;

protected:
    std::map<DeclarativeUI::SmartComponent*, Info> mWatched;
    DeclarativeUI::SmartComponent* mCurrent = nullptr;
    juce::Component* mDisplay = nullptr;
};
} // namespace JuceVelmoraLib
