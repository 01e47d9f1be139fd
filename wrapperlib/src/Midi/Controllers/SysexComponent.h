#pragma once
// The nodes of a keyboard's screen tree. They draw nothing on the computer: each node keeps a name, a text, a
// colour and its visibility, sends its screen message up the tree when displayed (paced by a 66 ms refresh
// timer), and offers hardware events to its visible descendants. The browser at the root turns messages into
// the "Hardware Display" parameter and keeps the browsing state; the context holds the names of one tree.
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"
#include "wrapperlib/src/Midi/Controllers/HardwareEvent.h"
#include "wrapperlib/src/Midi/IHardwareHost.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace WrapperLib
{
class OutputHWManager;
class MidiControllerBrowser;
class ISysexAction;
struct SysexShared;

using SysexBytes = std::vector<uint8_t>;
namespace DUI = JuceVelmoraLib::DeclarativeUI;

// Slot calls reached from signals nest at most this deep; deeper is a connection cycle.
inline constexpr int kMaxSysexSlotNesting = 32;

// Counts the nesting of slot calls on this thread; throws CException "[SYXML] connection cycle at <name>"
// past kMaxSysexSlotNesting and remembers the first such text until TakeCycleError.
class SysexSlotDepth
{
public:
    explicit SysexSlotDepth(const std::string& name);
    ~SysexSlotDepth();
    SysexSlotDepth(const SysexSlotDepth&) = delete;
    SysexSlotDepth& operator=(const SysexSlotDepth&) = delete;

    // The first cycle text since the last call (false when none), then forgets it.
    static bool TakeCycleError(std::string& text);
};

// Registers a slot whose calls count towards the nesting limit under the owner's name.
template <class... Args>
void RegisterSysexSlot(DUI::Slots& slots, const std::string& owner, std::string_view name,
                       std::type_identity_t<std::function<void(Args...)>> body)
{
    slots.RegisterSlot<void(Args...)>(name, std::function<void(Args...)>([owner, body = std::move(body)](Args... args) {
                                          SysexSlotDepth depth(owner);
                                          body(args...);
                                      }));
}

class SysexComponent : public juce::MultiTimer, public DUI::Signals, public DUI::Slots
{
public:
    static constexpr int kRefreshTimer = 0;
    static constexpr int kRefreshPeriodMs = 66;

    explicit SysexComponent(std::string name);
    ~SysexComponent() override;
    SysexComponent(const SysexComponent&) = delete;
    SysexComponent& operator=(const SysexComponent&) = delete;

    void timerCallback(int timerId) override;
    virtual void OnTreeBuilt(SysexShared& /*context*/) {}
    virtual void SetReady() { mReady = true; }
    virtual void DisplayImpl() {}
    virtual bool PropagatesDisplay() { return mPropagateDisplay; }
    virtual bool HandleEvent(const HardwareEvent* /*event*/) { return false; }
    // Passes a finished message towards the keyboard; without a parent it is dropped.
    virtual void Send(const SysexBytes& bytes);

    void Display(bool withChildren);
    bool DispatchEvent(const HardwareEvent* event);
    bool IsShowing() const;
    void UpdateVisibility();
    SysexComponent* AddChild(std::unique_ptr<SysexComponent> child);

    // Slot bodies, callable from code.
    void SetText(const std::string& text);
    void SetColor(const std::string& text);
    void SetVisible(bool visible);

    const std::string& GetName() const { return mName; }
    SysexComponent* GetParent() const { return mParent; }
    const std::vector<std::unique_ptr<SysexComponent>>& GetChildren() const { return mChildren; }
    bool IsReady() const { return mReady; }

    std::string mName;
    std::string mText;
    uint32_t mColour = 0;
    bool mHasColour = false;
    bool mVisible = true;
    bool mReady = false;
    bool mShowRequested = false;
    bool mPropagateDisplay = true;
    SysexComponent* mParent = nullptr;
    std::vector<std::unique_ptr<SysexComponent>> mChildren;
    bool mRefreshPending = false;
    bool mShowOnRequest = false;
    DUI::Signal<void()> mShown;
    DUI::Signal<void()> mHidden;
    DUI::Signal<void(int32_t)> mVisibilityChanged;

protected:
    // Registers a slot of this component that counts towards the nesting limit.
    template <class... Args>
    void AddSlot(std::string_view name, std::type_identity_t<std::function<void(Args...)>> body)
    {
        RegisterSysexSlot<Args...>(*this, mName, name, std::move(body));
    }
    // Destroys the children, last first.
    void DestroyChildren();
};

class SysexScreen : public SysexComponent
{
public:
    // Throws CException "[SYXML] Controller browser not initialized " when the manager has no tree root.
    SysexScreen(std::string name, OutputHWManager* manager);
    virtual void UpdateScreenContent(bool display) = 0;

    MidiControllerBrowser* mBrowser = nullptr;
};

class MidiControllerBrowser : public SysexComponent
{
public:
    using State = int64_t;

    MidiControllerBrowser(std::string name, OutputHWManager* manager);
    ~MidiControllerBrowser() override;

    bool HandleEvent(const HardwareEvent* event) override;
    void Send(const SysexBytes& bytes) override;

    virtual State GetState() = 0;
    virtual void SetState(State state, bool back) = 0;
    virtual size_t GetStateCount() = 0;
    virtual void OnControlledSlotChanged(int /*slot*/) {}
    virtual uint32_t GetPartColour(int /*part*/) { return 0x00FFFFFF; }
    virtual void EnterPresetList() {}
    virtual void EnterPartBrowsing() {}
    virtual void EnterRemovePart2() {}
    virtual void EnterKeyboardSettings() {}
    virtual void EnterEditPreset() {}
    virtual void AddOrReplacePart(int part);
    virtual void RemovePart(int part);
    virtual bool AllowsPresetDisplay() { return true; }
    virtual void OnSelectionMoved(bool /*flag*/) {}
    virtual void OnLeaveState(State /*oldState*/, State /*newState*/, bool /*back*/) {}
    virtual void OnEnterState(State /*newState*/) {}
    virtual void OnPresetChanged(const JuceVelmoraLib::PresetDataId& /*id*/) {}

    void ShowPreset(const JuceVelmoraLib::PresetDataId& id);
    void OnStateChanged(State oldState, State newState, bool back);
    bool UndoState();
    void UpdateAddPartButtonText();

    OutputHWManager* GetManager() const { return mOutputHWManager; }
    const std::deque<State>& GetStateHistory() const { return mStateHistory; }

    OutputHWManager* mOutputHWManager = nullptr;
    bool mInStateChange = false;
    boost::signals2::signal<void(const SysexBytes&)> mHardwareMessageSignal;
    boost::signals2::signal<void()> mPresetChangedNotification;
    boost::signals2::signal<void()> mPresetModifiedNotification;
    boost::signals2::signal<void(const FilterInfo&)> mFilterEntryNotification;
    DUI::Signal<void(int32_t)> mStateChanged;
    DUI::Signal<void(int32_t)> mLikeChanged;
    DUI::Signal<void(int32_t)> mShowSlotControls;
    DUI::Signal<void(int32_t)> mControlledSlotChanged;
    DUI::Signal<void(const std::string&)> mControlledSlotColorChanged;
    DUI::Signal<void(int32_t)> mHotswappedSlotChanged;
    DUI::Signal<void(const std::string&)> mLoadedPresetName;
    DUI::Signal<void(int32_t)> mIsCurrentPresetHighlighted;
    DUI::Signal<void(int32_t)> mPresetMultiChanged;
    DUI::Signal<void(int32_t)> mLikedModeChanged;
    DUI::Signal<void()> mRefreshFilters;
    DUI::Signal<void(const std::string&)> mSetTextForAddOrReplaceSlot;
    DUI::Signal<void(const std::string&)> mSetTextAddPartButton;
    bool mUndoing = false;
    std::deque<State> mStateHistory;

private:
    void WriteHardwareDisplay(const SysexBytes& bytes);
    void SetLikedFilter(int32_t value);
    void LikeHighlightedPreset();
};

// The limits of one build, against hostile descriptions.
struct SysexBuildLimits
{
    static constexpr size_t kMaxNodes = 4096;
    static constexpr size_t kMaxConnections = 16384;
    static constexpr size_t kMaxLoopRounds = 4096;
    static constexpr size_t kMaxTotalLoopRounds = 65536;
    static constexpr size_t kMaxTextBytes = 64 * 1024;
    static constexpr size_t kMaxDepth = 64;
    static constexpr uint64_t kMaxFileBytes = 1u << 20;

    size_t nodes = 0;
    size_t connections = 0;
    size_t loopRounds = 0;
    size_t depth = 0;
};

struct SysexShared : public JuceVelmoraLib::BasicShared
{
    SysexShared(OutputHWManager* manager, IHardwareHost* controller, SysexComponent* top);
    ~SysexShared() override;

    // Throw CException "[SYXML] '<name>' not found in components and actions." for an unknown name.
    DUI::Signals* GetSignalsOf(const std::string& name) override;
    DUI::Slots* GetSlotsOf(const std::string& name) override;
    // The text with its string constants resolved; a result above 64 KiB throws CException.
    std::string SubstituteConstants(const std::string& text) const override;

    bool AddComponent(SysexComponent* component);
    bool AddAction(ISysexAction* action);
    // The parameter of the controller's slot 0 named so; none when unknown.
    std::optional<ParamId> ResolveParam(const std::string& name) const;

    std::map<std::string, SysexComponent*> mComponents;
    std::map<std::string, ISysexAction*> mActions;
    std::map<std::string, DUI::Signals*> mSignals;
    std::map<std::string, DUI::Slots*> mSlots;
    std::vector<std::unique_ptr<ISysexAction>> mOwnedActions;
    OutputHWManager* mOutputHWManager = nullptr;
    IHardwareHost* mController = nullptr;
    SysexComponent* mTopComponent = nullptr;
    SysexBuildLimits mLimits;
};
} // namespace WrapperLib
