/*
 * Turns mouse and drag events over a component tree into single enter and exit notices for the
 * whole group. MouseEnterGroup records the latest state in SetPending and compares it later in
 * Update, so that crossing between children cancels out. SmartComponentMouseGroup passes the
 * result on as signals, while DropComponentMouseGroup does the same directly from drag callbacks
 * with its own flag. Signals exist only once CreateSignal has been asked for them, and emitting an
 * absent one does nothing. A receiver may delete the component, so the emitters check for that
 * between two signals.
 */
#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"

namespace JuceVelmoraLib
{
// Listens for the group and defers the decision to the message loop; it holds a plain reference,
// so the group must outlive it.
class MouseEnterGroup::Helper : public juce::MouseListener, public juce::AsyncUpdater
{
public:
    explicit Helper(MouseEnterGroup& group) : mGroup(group) {}
    // A queued update must not reach the group after the helper is gone.
    ~Helper() override { cancelPendingUpdate(); }

    void mouseEnter(const juce::MouseEvent& e) override { mGroup.SetPending(true, e); }
    void mouseExit(const juce::MouseEvent& e) override { mGroup.SetPending(false, e); }
    void handleAsyncUpdate() override { mGroup.Update(); }

private:
    MouseEnterGroup& mGroup;
};

MouseEnterGroup::MouseEnterGroup(juce::Component& component)
    : mComponent(component), mHelper(std::make_unique<Helper>(*this))
{
    // True also delivers the events of all nested children, without which entering a child would
    // look like leaving the group.
    mComponent.addMouseListener(mHelper.get(), true);
}

MouseEnterGroup::~MouseEnterGroup()
{
    // Must come before mHelper is destroyed, or the component would keep a dangling listener.
    mComponent.removeMouseListener(mHelper.get());
}

void MouseEnterGroup::MouseEnteredGroup(const juce::MouseEvent&) {}
void MouseEnterGroup::MouseExitedGroup(const juce::MouseEvent&) {}

juce::MouseListener& MouseEnterGroup::GetGroupListener()
{
    return *mHelper;
}

bool MouseEnterGroup::IsUpdatePending() const
{
    return mHelper->isUpdatePending();
}

// Keeps just the latest state and event; several calls before the update runs collapse into one.
void MouseEnterGroup::SetPending(bool over, const juce::MouseEvent& e)
{
    mPending = over;
    // A juce::MouseEvent cannot be assigned, so the old one is destroyed and a new one built in
    // place.
    mEvent.reset();
    mEvent.emplace(e.getEventRelativeTo(&mComponent));
    mHelper->triggerAsyncUpdate();
}

void MouseEnterGroup::Update()
{
    // Moving from one child to another gives an exit (false) and then an enter (true); with
    // mCurrent already true, the update finds no change and reports nothing.
    if (mPending == mCurrent || !mEvent)
        return;
    mCurrent = mPending;
    // A local copy stays valid if the handler leads to a new pending event or to the end of this
    // group.
    const juce::MouseEvent e = *mEvent;
    if (mCurrent)
        MouseEnteredGroup(e);
    else
        MouseExitedGroup(e);
}
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
// Creates and registers the signal on first request; later requests answer true and leave the
// registered object in place.
template <class Signature>
bool MakeGroupSignal(SmartComponent& component, const std::string& name, std::unique_ptr<Signal<Signature>>& slot)
{
    // The registry keeps the first object of a name, so an existing one stays.
    if (slot == nullptr)
    {
        slot = std::make_unique<Signal<Signature>>();
        component.RegisterSignal<Signature>(name, slot.get());
    }
    return true;
}

template <class Signature, class... Args>
void EmitGroupSignal(const std::unique_ptr<Signal<Signature>>& signal, Args... args)
{
    if (signal != nullptr)
        (*signal)(args...);
}
} // namespace

void SmartComponentOver::PaintComponent(juce::Graphics&) {}

void SmartComponentOver::PaintOverlay(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    SmartComponent::PaintOverlay(g);
}

// SmartComponent is the first base, so it is already built when MouseEnterGroup adds its listener,
// and still there when the listener is removed.
SmartComponentMouseGroup::SmartComponentMouseGroup(const std::string& name)
    : SmartComponent(name), MouseEnterGroup(static_cast<juce::Component&>(*this))
{
}

SmartComponentMouseGroup::~SmartComponentMouseGroup()
{
    // Done in the destructor body, while the signal members still exist.
    DisconnectAll();
}

bool SmartComponentMouseGroup::CreateSignal(const std::string& name)
{
    if (name == "MouseEnterVoid")
        return MakeGroupSignal(*this, name, mMouseEnterVoid);
    if (name == "MouseExitVoid")
        return MakeGroupSignal(*this, name, mMouseExitVoid);
    if (name == "MouseIsOverGroup")
        return MakeGroupSignal(*this, name, mMouseIsOverGroup);
    return SmartComponent::CreateSignal(name);
}

bool SmartComponentMouseGroup::CreateSlot(const std::string& name)
{
    if (name == "DisableMouseEvents")
    {
        // Zero enables the group's signals and any other value silences them; mCurrent goes on
        // following the mouse.
        RegisterSlot<void(int32_t)>(name, [this](int32_t value) { mGroupEventsEnabled = value == 0; });
        return true;
    }
    return SmartComponent::CreateSlot(name);
}

void SmartComponentMouseGroup::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // Gives receivers a starting state of "not over" after the base initialisation.
    EmitGroupSignal(mMouseIsOverGroup, 0);
}

void SmartComponentMouseGroup::MouseEnteredGroup(const juce::MouseEvent&)
{
    Guarded("MouseEnteredGroup", [&] {
        if (!mGroupEventsEnabled)
            return;
        // A receiver of the first signal may delete this component; the second signal is a member,
        // so it may be touched only if the component survived.
        const juce::Component::SafePointer<SmartComponent> self(this);
        EmitGroupSignal(mMouseEnterVoid);
        if (self != nullptr)
            EmitGroupSignal(mMouseIsOverGroup, 1);
    });
}

void SmartComponentMouseGroup::MouseExitedGroup(const juce::MouseEvent&)
{
    Guarded("MouseExitedGroup", [&] {
        if (!mGroupEventsEnabled)
            return;
        const juce::Component::SafePointer<SmartComponent> self(this);
        EmitGroupSignal(mMouseExitVoid);
        if (self != nullptr)
            EmitGroupSignal(mMouseIsOverGroup, 0);
    });
}

DropComponentMouseGroup::DropComponentMouseGroup(const std::string& name) : SmartComponent(name) {}

DropComponentMouseGroup::~DropComponentMouseGroup()
{
    DisconnectAll();
}

bool DropComponentMouseGroup::CreateSignal(const std::string& name)
{
    if (name == "ItemDragEnterVoid")
        return MakeGroupSignal(*this, name, mItemDragEnterVoid);
    if (name == "ItemDragExitVoid")
        return MakeGroupSignal(*this, name, mItemDragExitVoid);
    if (name == "ItemDragIsOverGroup")
        return MakeGroupSignal(*this, name, mItemDragIsOverGroup);
    return SmartComponent::CreateSignal(name);
}

void DropComponentMouseGroup::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    EmitGroupSignal(mItemDragIsOverGroup, 0);
}

bool DropComponentMouseGroup::isInterestedInDragSource(const SourceDetails&)
{
    return true;
}

void DropComponentMouseGroup::itemDragEnter(const SourceDetails&)
{
    Guarded("itemDragEnter", [&] {
        // A repeated enter during the same drag sends nothing.
        if (mDragOver)
            return;
        mDragOver = true;
        const juce::Component::SafePointer<SmartComponent> self(this);
        EmitGroupSignal(mItemDragEnterVoid);
        if (self != nullptr)
            EmitGroupSignal(mItemDragIsOverGroup, 1);
    });
}

void DropComponentMouseGroup::itemDragMove(const SourceDetails&) {}

void DropComponentMouseGroup::itemDragExit(const SourceDetails& details)
{
    Guarded("itemDragExit", [&] {
        // An exit at another position leaves mDragOver set, so the next itemDragEnter is ignored
        // as well.
        if (details.localPosition != juce::Point<int>())
            return;
        LeaveDrag();
    });
}

void DropComponentMouseGroup::itemDropped(const SourceDetails&)
{
    // The toolkit sends no exit after a drop: the drop ends the drag over the group.
    Guarded("itemDropped", [&] { LeaveDrag(); });
}

void DropComponentMouseGroup::LeaveDrag()
{
    if (!mDragOver)
        return;
    // Cleared before the signals go out, so receivers see the new state and a nested call returns
    // at once.
    mDragOver = false;
    const juce::Component::SafePointer<SmartComponent> self(this);
    EmitGroupSignal(mItemDragExitVoid);
    if (self != nullptr)
        EmitGroupSignal(mItemDragIsOverGroup, 0);
}

bool DropComponentMouseGroup::shouldDrawDragImageWhenOver()
{
    return true;
}
} // namespace JuceVelmoraLib::DeclarativeUI
