#pragma once

// Two actions of zoomable envelope editors: "mouseboundsscroll" scrolls the editor's time ruler every 33 ms
// while one of its points is dragged against an edge of the visible area, replaying the last drag to the
// point so that it follows; "multienvautozoom" answers how far the listed envelopes reach.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "jucevelmoralib/src/widgets/curves/DraggablePoint.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IMouseBoundsScrollComp;
class TimeRuler;

namespace DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace DeclarativeUI

class MouseBoundsScroll : public DeclarativeUI::ISmartComponentListener, public juce::Timer
{
public:
    static constexpr int kPeriodMs = 33;

    // Throws CException on a bad description.
    static std::unique_ptr<MouseBoundsScroll> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                                     DeclarativeUI::SShared& context);
    MouseBoundsScroll(const std::string& name, DeclarativeUI::SmartComponent* draggedComponent, TimeRuler* ruler);
    ~MouseBoundsScroll() override;

    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseUp(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;

    // The ruler's shift for the last drag: towards the start or the end when the point is within half its size
    // of an edge, kept inside the visible area; 0 without a ruler.
    int ComputeShift() const;
    int GetScrollDelta() const { return mScrollDelta; }

private:
    juce::Component::SafePointer<TimeRuler> mTimeRuler;
    IMouseBoundsScrollComp* mScrollComp = nullptr;
    DeclarativeUI::SmartComponent* mDraggedComponent = nullptr;
    int mScrollDelta = 0;
    bool mInTimerStep = false;
};

class MultiEnvAutoZoom : public DeclarativeUI::Signals,
                         public DeclarativeUI::Slots,
                         public DeclarativeUI::ISmartComponentListener
{
public:
    static std::unique_ptr<MultiEnvAutoZoom> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                                    DeclarativeUI::SShared& context);
    explicit MultiEnvAutoZoom(const std::string& name);
    ~MultiEnvAutoZoom() override;

    void AddEnvelope(DeclarativeUI::SmartComponent* component, DraggablePoint::Owner* envelope);
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    // Sends the largest last-point position of the listed envelopes, 0 without any.
    void SendLastPosition();

private:
    struct Entry
    {
        DeclarativeUI::SmartComponent* mComponent = nullptr;
        DraggablePoint::Owner* mOwner = nullptr;
    };
    std::vector<Entry> mEnvelopes;
    DeclarativeUI::Signal<void(double)> mLastPosition;
};
} // namespace JuceVelmoraLib
