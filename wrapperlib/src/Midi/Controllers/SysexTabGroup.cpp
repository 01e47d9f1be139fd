/*
 * Runs a radio group over existing buttons. SetAttributes reads the description and gives each
 * button an index, a set of components and its own signal; from then on slots, button toggles and
 * the build's final pass all meet in SetState, which alone changes mCurrent. Because SetState
 * switches buttons whose signals lead back into it, it records the new index before it touches a
 * button. Buttons and components are looked up by name in the context, so they must exist before
 * the group is parsed.
 */
#include "wrapperlib/src/Midi/Controllers/SysexTabGroup.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "wrapperlib/src/Midi/Controllers/SysexUIBuilderUtils.h"

#include <algorithm>

namespace WrapperLib
{
namespace Utils = SysexUIBuilderUtils;

SysexTabGroup::SysexTabGroup(std::string name) : ISysexAction(std::move(name))
{
    RegisterSignal<void(int32_t)>("StateChanged", &mStateChanged);
    AddSlot<>("Prev", [this] {
        // Stops at the first state instead of wrapping round.
        if (mCurrent != 0)
            SetState(mCurrent - 1, false, true);
    });
    AddSlot<>("Next", [this] {
        // With three buttons and index 2 current, next is 3 and nothing happens. While no state is
        // chosen yet, the first one is taken.
        const uint64_t next = mCurrent == kNone ? 0 : mCurrent + 1;
        if (next < mButtons.size())
            SetState(next, false, true);
    });
    AddSlot<int32_t>("SetActive", [this](int32_t index) {
        // Widening through int64_t turns a negative index into a huge unsigned one, which SetState
        // cannot mistake for a button: -1 becomes kNone.
        SetState(static_cast<uint64_t>(static_cast<int64_t>(index)), false, true);
    });
    AddSlot<>("Reset", [this] { SetState(mDefault, false, true); });
}

SysexTabGroup::~SysexTabGroup()
{
    // The toggle handlers capture this, so the connections have to be cut before the members they
    // use go away.
    DisconnectAll();
    mConnections.clear();
}

void SysexTabGroup::SetAttributes(const rapidxml::xml_node<char>* node, SysexShared& context)
{
    // A value of -1 converts to kNone and so means the same as leaving the attribute out.
    if (const std::optional<int> allOff = Utils::OptionalInt(node, "all-off-idx", context))
        mAllOff = static_cast<uint64_t>(static_cast<int64_t>(*allOff));
    for (const auto* child = node->first_node(); child != nullptr; child = child->next_sibling())
    {
        if (child->type() != rapidxml::node_element)
            continue;
        const std::string_view tag = Utils::NameOf(child);
        // The index is only stored here and checked when SetState runs, so this element may stand
        // before the controllers it counts.
        if (tag == "default")
        {
            const int index = Utils::RequiredInt(child, "index", context);
            mDefault = static_cast<uint64_t>(static_cast<int64_t>(index));
        }
        else if (tag == "controller")
            ParseControllerChild(child, context);
        else
            CLOG("controllers", LogLevel::Error, ": Unknown tag ", tag, " in tab_group ", mName);
    }
}

// Adds one state. Its index is the number of buttons parsed before it, so the order of the
// controller elements sets the indices that the slots, the default and the all-off state refer to.
void SysexTabGroup::ParseControllerChild(const rapidxml::xml_node<char>* node, SysexShared& context)
{
    const std::string control = Utils::RequiredText(node, "control", context);
    const uint64_t n = mButtons.size();
    std::string slotName = control;
    // A control named "Page 2" gets the slot SetActive_Page_2. A title, by contrast, goes into its
    // slot name unchanged.
    std::replace(slotName.begin(), slotName.end(), ' ', '_');
    AddSlot<>("SetActive_" + slotName, [this, n] { SetState(n, false, true); });
    if (const std::optional<std::string> title = Utils::OptionalText(node, "title", context))
        AddSlot<>("SetActive_" + *title, [this, n] { SetState(n, false, true); });

    const auto found = context.mComponents.find(control);
    if (found == context.mComponents.end())
        THROW_CEXCEPTION("[SYXML] Cannot find reference to component named " + control + " in XML");
    auto* button = dynamic_cast<SysexButton*>(found->second);
    if (button == nullptr)
        THROW_CEXCEPTION("[SYXML] Cannot point non-button component '" + control + "' to tab group '" + mName + "'");
    // Done before the handlers below are connected, so this reset cannot start a state change in
    // the group.
    button->SetState(false, true);
    mConnections.emplace_back(button->mToggleOn.connect([this, n] {
        CLOG("controllers", LogLevel::Notice, ": controller button pressed => index=", n);
        SetState(n, false, true);
    }));
    mConnections.emplace_back(button->mToggleOff.connect([this, n, button] {
        // SetState has already moved mCurrent when it releases the old button, so that release
        // ends here. Only the release of the current button goes on: to the all-off state if there
        // is one, otherwise the button is switched back on without signals and the group stays as
        // it was.
        if (mCurrent != n)
            return;
        if (mAllOff != kNone)
            SetState(mAllOff, false, true);
        else
            button->SetState(true, false);
    }));
    mButtons.push_back(button);

    StateRecord record;
    for (const auto* child = node->first_node("component"); child != nullptr; child = child->next_sibling("component"))
    {
        const std::string name = Utils::RequiredText(child, "name", context);
        const auto component = context.mComponents.find(name);
        if (component == context.mComponents.end())
            THROW_CEXCEPTION("[SYXML] Cannot find component named " + name + " in tab_group " + mName);
        record.components.insert(component->second);
    }
    // Held by pointer because the registered address must stay valid while the vector grows.
    mActivatedSignals.push_back(std::make_unique<DUI::Signal<void(int32_t)>>());
    record.activated = mActivatedSignals.back().get();
    RegisterSignal<void(int32_t)>("Activated_" + std::to_string(n), record.activated);
    mStates[button] = std::move(record);
}

// Leaves the old state before entering the new one, and emits StateChanged last, when buttons and
// components are already switched. An unknown index is logged and changes nothing.
void SysexTabGroup::SetState(uint64_t index, bool forced, bool emitButtonSignals)
{
    if (index == mCurrent)
        return;
    if (index >= mButtons.size())
    {
        CLOG("controllers", LogLevel::Error, mName, " - Trying to set a state that doesn't exists : ", index);
        return;
    }
    const uint64_t old = mCurrent;
    // Must precede every button call below: a toggle handler that calls back with this index then
    // returns at the first check instead of recursing.
    mCurrent = index;
    CLOG("controllers", LogLevel::Debug, ": Set state [", old, " => ", index, "]");
    SysexButton* newButton = mButtons[index];
    StateRecord& newState = mStates[newButton];
    std::vector<SysexComponent*> entering;
    if (forced)
    {
        // Used for the first state, when there is no old one to compare with: every other button
        // is released and its visible components are hidden.
        for (uint64_t i = 0; i < mButtons.size(); ++i)
        {
            if (i == index)
                continue;
            mButtons[i]->SetState(false, true);
            StateRecord& other = mStates[mButtons[i]];
            for (SysexComponent* component : other.components)
                if (component->mVisible)
                    component->SetVisible(false);
            (*other.activated)(0);
        }
    }
    else if (old != kNone && old < mButtons.size())
    {
        StateRecord& oldState = mStates[mButtons[old]];
        std::vector<SysexComponent*> leaving;
        // Both sets are ordered by pointer, as set_difference requires. Going from {A, B} to {B,
        // C} gives leaving {A} and entering {C}; B is not touched and so does not flicker.
        std::set_difference(oldState.components.begin(), oldState.components.end(), newState.components.begin(),
                            newState.components.end(), std::back_inserter(leaving));
        std::set_difference(newState.components.begin(), newState.components.end(), oldState.components.begin(),
                            oldState.components.end(), std::back_inserter(entering));
        mButtons[old]->SetState(false, true);
        for (SysexComponent* component : leaving)
        {
            CLOG("controllers", LogLevel::Notice, ": Deactivating ", component->mName);
            if (component->mVisible)
                component->SetVisible(false);
        }
        (*oldState.activated)(0);
    }
    newButton->SetState(true, emitButtonSignals);
    for (SysexComponent* component : entering)
    {
        CLOG("controllers", LogLevel::Notice, ": Activating ", component->mName);
        if (!component->mVisible)
            component->SetVisible(true);
    }
    (*newState.activated)(1);
    mStateChanged(static_cast<int32_t>(index));
}

void SysexTabGroup::OnTreeBuilt(SysexShared& /*context*/)
{
    // The new button's own signals are held back, but Activated and StateChanged are still sent. A
    // group without buttons fails the range check and keeps kNone.
    SetState(mDefault, true, false);
}
} // namespace WrapperLib
