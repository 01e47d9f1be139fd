#pragma once

// Containers that react to the mouse over a whole group of components: one that paints its look over its
// children, a group whose signals fire when the mouse enters or leaves the component and all its descendants
// taken together, and a drop group whose signals fire when something dragged enters or leaves it.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

namespace JuceVelmoraLib
{
// Watches the mouse over a component and all its nested children, and reports, asynchronously and once per
// change, whether the pointer is over the group; moving between children reports nothing.
class MouseEnterGroup
{
public:
    explicit MouseEnterGroup(juce::Component& component);
    virtual ~MouseEnterGroup();
    MouseEnterGroup(const MouseEnterGroup&) = delete;
    MouseEnterGroup& operator=(const MouseEnterGroup&) = delete;

    // The event is converted to the watched component's coordinates.
    virtual void MouseEnteredGroup(const juce::MouseEvent& e);
    virtual void MouseExitedGroup(const juce::MouseEvent& e);

    bool IsMouseOverGroup() const { return mCurrent; }
    // Whether a change waits for its asynchronous update.
    bool IsUpdatePending() const;
    // The helper registered on the component as its mouse listener (its enter and exit update the pending state).
    juce::MouseListener& GetGroupListener();

private:
    class Helper;
    friend class Helper;
    void SetPending(bool over, const juce::MouseEvent& e);
    void Update();

    juce::Component& mComponent;
    std::unique_ptr<Helper> mHelper;
    bool mPending = false;
    bool mCurrent = false;
    std::optional<juce::MouseEvent> mEvent;
};
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::DeclarativeUI
{
// Paints its whole look over its children instead of under them.
class SmartComponentOver : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    // Nothing under the children.
    void PaintComponent(juce::Graphics& g) override;
    // The base look, then the base overlay.
    void PaintOverlay(juce::Graphics& g) override;
};

class SmartComponentMouseGroup : public SmartComponent, public MouseEnterGroup
{
public:
    explicit SmartComponentMouseGroup(const std::string& name);
    ~SmartComponentMouseGroup() override;

    bool CreateSignal(const std::string& name) override;
    bool CreateSlot(const std::string& name) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void MouseEnteredGroup(const juce::MouseEvent& e) override;
    void MouseExitedGroup(const juce::MouseEvent& e) override;

private:
    bool mGroupEventsEnabled = true;
    std::unique_ptr<Signal<void()>> mMouseEnterVoid;
    std::unique_ptr<Signal<void()>> mMouseExitVoid;
    std::unique_ptr<Signal<void(int32_t)>> mMouseIsOverGroup;
};

class DropComponentMouseGroup : public SmartComponent, public juce::DragAndDropTarget
{
public:
    explicit DropComponentMouseGroup(const std::string& name);
    ~DropComponentMouseGroup() override;

    bool CreateSignal(const std::string& name) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    // Only an exit reported at (0, 0) leaves the group.
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override;

    bool IsDragOver() const { return mDragOver; }

private:
    // Clears the drag-over state with the exit signals; nothing when no drag is over the group.
    void LeaveDrag();

    bool mDragOver = false;
    std::unique_ptr<Signal<void()>> mItemDragEnterVoid;
    std::unique_ptr<Signal<void()>> mItemDragExitVoid;
    std::unique_ptr<Signal<void(int32_t)>> mItemDragIsOverGroup;
};
} // namespace JuceVelmoraLib::DeclarativeUI
