/*
 * Describes a routing gesture from both ends. What travels with a drag is the source component
 * itself: a target casts it to IDragSource and gets the source's index from there, so a plain
 * source and its display child look alike to it. Sources and destinations also act as owners of
 * the pop-up editors, which ask them for hover state, index and bounds. The links between these
 * objects are raw pointers that start out null and own nothing, so whoever follows one must allow
 * for null and for the other object's lifetime.
 */
#pragma once

// Dragging modulation sources onto destinations: the source buttons (a drag starts 150 ms after the first
// drag event), their optional display child, the container that runs the drags on JUCE's drag and drop, the
// drag targets that signal a source held over them, and the destination areas that preview a routing while a
// source is over them, keep it on drop and take it back on exit.

#include "jucevelmoralib/src/modulation/ModulationRouting.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class DestinationEditorBase;
class DraggableModulationContainer;
class ModulationDragSource;
class SourceEditorBase;
class WithModulationDisplay;

// The display child of a source: dragged in its place, answering for it.
class ModulationDragSourceDisplay : public DeclarativeUI::SmartComponent, public IDragSource
{
public:
    explicit ModulationDragSourceDisplay(const std::string& name) : SmartComponent(name) {}
    void EndDrag() override;
    std::uint8_t GetSourceIndex() override;
    bool IsOver(juce::Component* component) override;
    bool IsDragging() override;

    // Not owned, and null until something sets it, so the display has no source to answer for
    // before then.
    ModulationDragSource* mOwnerSource = nullptr;
};

// A source is a drop target as well, so that another source held over it can be noticed. Its
// itemDropped is empty: dropping one source on another makes no routing here.
class ModulationDragSource : public Button,
                             public MouseEnterGroup,
                             public juce::MultiTimer,
                             public IDragSource,
                             public IModulationEditor::OwnerComp,
                             public juce::DragAndDropTarget
{
public:
    // Both ids belong to the one MultiTimer of the source, and timerCallback is given nothing but
    // the id, so the values must stay distinct.
    static constexpr int kDragStartTimer = 0;
    static constexpr int kHoldOverTimer = 1;
    static constexpr int kDragStartDelayMs = 150;
    static constexpr int kHoldOverDelayMs = 300;

    static ModulationDragSource* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                        DeclarativeUI::SShared& context);
    ModulationDragSource(const std::string& name, DeclarativeUI::SShared& context);
    ~ModulationDragSource() override;

    // IDragSource
    void EndDrag() override;
    // The index is a byte, so a container can tell apart at most 256 sources, 0 to 255.
    // GetModulationIndex returns the same number widened to int.
    std::uint8_t GetSourceIndex() override { return mSourceIndex; }
    bool IsOver(juce::Component* component) override;
    bool IsDragging() override { return mDragging; }

    // OwnerComp
    bool IsMouseOverGroup() override { return mGroupHovered; }
    int GetModulationIndex() override { return mSourceIndex; }
    // IModulationEditor::SetOwner copies this rectangle, and the editor later tests a point
    // against it that it has shifted by its own position. The result must therefore be in the
    // coordinates of the editor's parent, not of this button.
    juce::Rectangle<int> GetBoundsInEditor() override;
    juce::Component* GetComponent() override { return this; }

    // DragAndDropTarget
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    bool CreateSignal(const std::string& name) override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;
    void timerCallback(int timerId) override;

    void SetContainer(DraggableModulationContainer* container) { mContainer = container; }
    DestinationEditorBase* GetDestinationEditor() const { return mDestinationEditor; }
    ModulationDragSourceDisplay* GetDisplay() const { return mDisplay; }

    std::uint8_t mSourceIndex = 0;
    bool mDragging = false;
    juce::Point<int> mLastDragPosition;
    ModulationDragSourceDisplay* mDisplay = nullptr;
    DraggableModulationContainer* mContainer = nullptr;
    // Held by reference, so the shared context must outlive the source.
    DeclarativeUI::SShared& mShared;
    std::string mDestinationEditorName;
    DestinationEditorBase* mDestinationEditor = nullptr;
    // Answers IsMouseOverGroup. The editor polls it when its show and hide timers fire, so a stale
    // value would open the editor or keep it open wrongly.
    bool mGroupHovered = false;
    bool mShowDisplayOnHover = false;

private:
    void StartDrag();
    // Sends a signal if it exists and does nothing otherwise, so callers need no null test of
    // their own. Signature and Args are deduced apart, which lets an int or a bool be passed to a
    // signal that takes an int32.
    template <class Signature, class... Args>
    static void Emit(const std::unique_ptr<DeclarativeUI::Signal<Signature>>& signal, Args... args)
    {
        if (signal != nullptr)
            (*signal)(args...);
    }

    // Held by pointer so that null can mean the signal was not created. Send them through Emit
    // rather than calling them directly.
    std::unique_ptr<DeclarativeUI::Signal<void()>> mDraggedOver;
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mIsDragging;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mStartDragging;
    std::unique_ptr<DeclarativeUI::Signal<void()>> mStopDragging;
};

class DraggableModulationContainer : public DeclarativeUI::SmartComponent, public juce::DragAndDropContainer
{
public:
    explicit DraggableModulationContainer(const std::string& name);
    ~DraggableModulationContainer() override;

    void UpdateAfterChildrenLoading() override;
    // Unlike the signals of a source, this one is a plain member and exists as long as the
    // container, so no null test is needed.
    void EmitFocusedSrc(int source) { mFocusedSrc(source); }

protected:
    // JUCE asks this when a drag leaves the application's windows. False keeps the drag internal
    // instead of turning it into a system file drag, and the output arguments can stay untouched.
    // The text variant below works the same way.
    bool shouldDropFilesWhenDraggedExternally(const juce::DragAndDropTarget::SourceDetails&, juce::StringArray&,
                                              bool&) override
    {
        return false;
    }
    bool shouldDropTextWhenDraggedExternally(const juce::DragAndDropTarget::SourceDetails&, juce::String&) override
    {
        return false;
    }
    void dragOperationEnded(const juce::DragAndDropTarget::SourceDetails& details) override;

private:
    DeclarativeUI::Signal<void(std::int32_t)> mFocusedSrc;
};

// A target that signals "IsDraggedOverByASource" once a source has stayed over it for "timer-delay" ms.
template <class Base>
class ModulationDragTargetT : public Base, public juce::DragAndDropTarget, public juce::Timer
{
public:
    // The delay comes first and is kept here; the remaining arguments go on to Base unchanged. The
    // signal is registered by address, so it must stay a member of this object.
    template <class... Args>
    explicit ModulationDragTargetT(int delayMs, Args&&... args) : Base(std::forward<Args>(args)...), mDelayMs(delayMs)
    {
        this->template RegisterSignal<void()>("IsDraggedOverByASource", &mDraggedOver);
    }
    ~ModulationDragTargetT() override
    {
        // Both steps belong in this body. Once it ends, mDraggedOver is destroyed before Base is,
        // and a late timer tick or a connection still in use would reach a dead signal.
        stopTimer();
        this->DisconnectAll();
    }

    // Drags that don't come from an IDragSource are refused here, and JUCE then sends no enter,
    // move or drop for them.
    bool isInterestedInDragSource(const SourceDetails& details) override
    {
        return IDragSource::From(details) != nullptr;
    }
    void itemDragEnter(const SourceDetails& details) override
    {
        if (IDragSource::From(details) == nullptr)
            return;
        // A delay of 0 or less signals at once, without a timer. With 300, a source that leaves
        // after 200 ms stops the timer and nothing is sent; coming back starts the full 300 ms
        // again.
        if (mDelayMs < 1)
            mDraggedOver();
        else
            startTimer(mDelayMs);
    }
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails&) override { stopTimer(); }
    void itemDropped(const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }
    void timerCallback() override
    {
        // A juce::Timer repeats until stopped. Without this line the signal would be sent again
        // after every further delay while the source rests here.
        stopTimer();
        mDraggedOver();
    }

    int mDelayMs = 300;

private:
    DeclarativeUI::Signal<void()> mDraggedOver;
};

namespace ModulationDragTarget
{
DeclarativeUI::SmartComponent* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                      DeclarativeUI::SShared& context);
}

// The mix-in of a destination area: previews, keeps or takes back routings of sources dragged over it, opens
// the source editor on hover and lights up the modulation displays of the sliders inside it.
class ModulationDragDest : public juce::DragAndDropTarget, public MouseEnterGroup, public IModulationEditor::OwnerComp
{
public:
    // The mix-in is not a component, so it is handed the one it serves as owner. It doesn't take
    // ownership, and it leaves GetComponent to the class that combines the two.
    ModulationDragDest(DeclarativeUI::SmartComponent* owner, DeclarativeUI::SShared& context, std::uint32_t destIndex,
                       std::string sourceEditorName);
    ~ModulationDragDest() override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    // JUCE ends a visit with either this call or itemDropped, not both. That is what lets leaving
    // take a preview back while dropping keeps it.
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }
    virtual void ClearModulationDisplay();

    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;

    bool IsMouseOverGroup() override { return mDestHovered; }
    int GetModulationIndex() override { return static_cast<int>(mDestIndex); }
    juce::Rectangle<int> GetBoundsInEditor() override;

    void InitSourceEditorRef();
    void ShowModulation(std::int32_t amountId, std::optional<std::int32_t> secondId, juce::Colour colour, bool bipolar);

    SourceEditorBase* GetSourceEditor() const { return mSourceEditor; }
    const std::vector<WithModulationDisplay*>& GetDisplays() const { return mDisplays; }

    std::string mSourceEditorName;
    // Null at construction, so callers of GetSourceEditor must be ready for null.
    SourceEditorBase* mSourceEditor = nullptr;
    DeclarativeUI::SmartComponent* mDestOwner = nullptr;
    DeclarativeUI::SShared& mDestShared;
    std::uint32_t mDestIndex = 0;
    bool mDestHovered = false;
    std::vector<WithModulationDisplay*> mDisplays;
};

// The order of the bases matters. SmartComponent is built first, so the mix-in receives a finished
// component as its owner, and it is destroyed last, so that owner is still alive while the mix-in
// is torn down.
class ModulationDragDestComponent : public DeclarativeUI::SmartComponent, public ModulationDragDest
{
public:
    static ModulationDragDestComponent* Create(const rapidxml::xml_node<char>* node, const std::string& title,
                                               DeclarativeUI::SShared& context);
    ModulationDragDestComponent(const std::string& name, DeclarativeUI::SShared& context, std::uint32_t destIndex,
                                std::string sourceEditorName);
    ~ModulationDragDestComponent() override;

    juce::Component* GetComponent() override { return this; }
    bool CreateSignal(const std::string& name) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    // Overrides the mix-in's handler, so the hover handling there runs only when it is called
    // explicitly. The same goes for MouseExitedGroup.
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;

private:
    std::unique_ptr<DeclarativeUI::Signal<void(std::int32_t)>> mMouseIsOverGroup;
};
} // namespace JuceVelmoraLib
