/*
 * Declares the base that gives a non-visual element a name plus signals and slots that connections
 * can reach, and the group built on it. A group is filled by SetAttributes, gets its first state
 * in OnTreeBuilt and afterwards changes only through SetState.
 */
#pragma once
// Non-visual elements of a screen description's actions, and the tab group: a radio group of buttons in
// which each button selects a state that shows its own components and hides the others'.
#include "wrapperlib/src/Midi/Controllers/SysexButton.h"

#include <boost/signals2/connection.hpp>

#include <limits>
#include <set>

namespace WrapperLib
{
class ISysexAction : public DUI::Signals, public DUI::Slots
{
public:
    explicit ISysexAction(std::string name) : mName(std::move(name)) {}
    ~ISysexAction() override = default;
    virtual bool IsComponentLike() const { return false; }
    virtual void OnTreeBuilt(SysexShared& /*context*/) {}

    const std::string& GetName() const { return mName; }

protected:
    // Puts the action's name on each slot, so a connection cycle through it is reported under that
    // name.
    template <class... Args>
    void AddSlot(std::string_view name, std::type_identity_t<std::function<void(Args...)>> body)
    {
        RegisterSysexSlot<Args...>(*this, mName, name, std::move(body));
    }

    std::string mName;
};

class SysexTabGroup : public ISysexAction
{
public:
    // Stands for "no index" and fails every range check against the button count.
    static constexpr uint64_t kNone = std::numeric_limits<uint64_t>::max();

    explicit SysexTabGroup(std::string name);
    ~SysexTabGroup() override;

    void SetAttributes(const rapidxml::xml_node<char>* node, SysexShared& context);
    void ParseControllerChild(const rapidxml::xml_node<char>* node, SysexShared& context);
    void SetState(uint64_t index, bool forced, bool emitButtonSignals);
    void OnTreeBuilt(SysexShared& context) override;

    uint64_t GetCurrentIndex() const { return mCurrent; }
    size_t GetButtonCount() const { return mButtons.size(); }

private:
    // What one button controls; the signal is owned by mActivatedSignals.
    struct StateRecord
    {
        std::set<SysexComponent*> components;
        DUI::Signal<void(int32_t)>* activated = nullptr;
    };

    // The position in this vector is the state index. The pointers are not owned.
    std::vector<SysexButton*> mButtons;
    std::map<SysexButton*, StateRecord> mStates;
    std::vector<std::unique_ptr<DUI::Signal<void(int32_t)>>> mActivatedSignals;
    // Stays kNone until a SetState call succeeds.
    uint64_t mCurrent = kNone;
    uint64_t mDefault = 0;
    uint64_t mAllOff = kNone;
    DUI::Signal<void(int32_t)> mStateChanged;
    // Scoped, so handlers that capture the group are disconnected when it is destroyed.
    std::vector<boost::signals2::scoped_connection> mConnections;
};
} // namespace WrapperLib
