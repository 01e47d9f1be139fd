/*
 * Sorts parameters into numbered groups and keeps linked parameters moving together. In
 * GroupDispatcher a parameter's item index is its group, with 0 meaning none; a click writes the
 * parameter, and the resulting view update redraws the outlines, announces the group and recounts
 * the members. ViewLinkedGroup holds a group number per parameter and passes a change of one on to
 * the others in its group, as the same value or as the same movement. The parameters hold the real
 * state, while counts and snapshots are copies that must be kept in step with them.
 */
#include "jucevelmoralib/src/actions/GroupDispatcher.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include <algorithm>
#include <exception>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
// Keeps the order of the entries, so controller i belongs to entry i; Create relies on this when
// it checks item counts by index.
std::vector<std::int32_t> EntryIds(const std::vector<GroupDispatcher::Entry>& entries)
{
    std::vector<std::int32_t> ids;
    for (const auto& entry : entries)
        ids.push_back(entry.mParamId);
    return ids;
}

bool ValidGroup(int group)
{
    return group >= 0 && group < GroupDispatcher::kGroupCount;
}

// Runs the body and logs standard exceptions instead of letting them out into the caller. A return
// inside the body leaves only the body, not the function around it.
template <class Body>
void Guard(const char* kind, const std::string& name, Body&& body)
{
    try
    {
        body();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, kind, " ", name, ": ", e.what());
    }
}
} // namespace

// ---- Group dispatcher ----

std::unique_ptr<GroupDispatcher> GroupDispatcher::Create(const Node* element, const std::string& title,
                                                         SShared& context)
{
    std::vector<Entry> entries;
    std::vector<std::string> nodeNames;
    UIBuilderUtils::BuildArrayNode(
        element, context,
        [&](const Node* node) {
            // Children with other names are skipped without a message.
            if (std::string_view(node->name(), node->name_size()) != "node")
                return;
            const std::string nodeName = XMLUtils::GetOptionalStringAttribute(context, "name", node, nullptr,
                                                                              std::string());
            Entry entry;
            if (XMLUtils::FindAttribute("param", node, nullptr) != nullptr)
                entry.mParamId = ParametersAttributes(node, title, context).mParamId;
            // -1 stands for no parameter, and an entry without one would have no group to read.
            if (entry.mParamId == -1)
                THROW_CEXCEPTION("[Group Dispatcher] " + title + " : The node " + nodeName +
                                 " does not have a parameter ");
            for (const Node* child = node->first_node("component"); child != nullptr;
                 child = child->next_sibling("component"))
            {
                const std::string componentName = XMLUtils::GetRequiredStringAttribute(context, "name", child, nullptr,
                                                                                       std::string_view());
                // Components are looked up by name, so they must be registered in the context
                // before this action is built.
                const auto found = context.mComponents.find(componentName);
                if (found == context.mComponents.end() || found->second == nullptr)
                    THROW_CEXCEPTION("[Group Dispatcher] " + title + " : Child component " + componentName +
                                     " of node " + nodeName + " does not exist.");
                entry.mComponents.push_back(found->second);
            }
            entries.push_back(std::move(entry));
            nodeNames.push_back(nodeName);
        },
        0);
    // The item counts can be checked only now, because they come from the controllers reached
    // through the finished object. A parameter with more items than groups could select a group
    // that has no colour or counter.
    auto dispatcher = std::make_unique<GroupDispatcher>(title, context.mParamControllerGenerator, std::move(entries));
    for (size_t i = 0; i < nodeNames.size(); ++i)
        if (dispatcher->GetParamControllerAt(static_cast<int>(i)).GetItemCount() > kGroupCount)
            THROW_CEXCEPTION("[Group Dispatcher] " + title + " : The node " + nodeNames[i] + " has more than 5 values");
    return dispatcher;
}

// Bases are initialised before members, so EntryIds still reads the full list before it is moved
// into mEntries.
GroupDispatcher::GroupDispatcher(const std::string& name, IParameterControllerGenerator* generator,
                                 std::vector<Entry> entries)
    : ISmartComponentListener(name), IViewControlled(generator, EntryIds(entries), nullptr),
      mEntries(std::move(entries))
{
    RegisterSignal<void(std::int32_t, std::int32_t)>("GroupChanged", &mGroupChanged);
    RegisterSignal<void(std::int32_t)>("SelectGroup", &mSelectGroup);
    RegisterSignal<void(std::int32_t)>("GroupIsEmpty", &mGroupIsEmpty);
    RegisterSignal<void(std::int32_t)>("GroupIsNonEmpty", &mGroupIsNonEmpty);
    // The chosen group becomes the one that later clicks assign. An invalid number is logged and
    // leaves the current group as it was.
    RegisterSlot<void(std::int32_t)>("CurrentGroupNumberChanged", [this](std::int32_t group) {
        if (!ValidGroup(group))
            return CLOG("gui", LogLevel::Error, "[Group Dispatcher] ", GetListenerName(), " : no group ", group);
        mCurrentGroup = group;
        RefreshOutlines();
    });
    RegisterSlot<void()>("ClearGroup", [this] { ClearGroup(mCurrentGroup); });
    RegisterSlot<void(std::int32_t)>("ClearGroupInt", [this](std::int32_t group) { ClearGroup(group); });
    // Leaving edit mode redraws at once. Entering it only sets the flag here; the components
    // follow at the next RefreshOutlines, for example when a group number arrives.
    RegisterSlot<void(std::int32_t)>("EditModeChanged", [this](std::int32_t value) {
        mEditMode = value != 0;
        if (value == 0)
            RefreshOutlines();
    });
    // Sends the entry's present group again without changing or recounting anything. The index is
    // the position in mEntries, not a parameter id.
    RegisterSlot<void(std::int32_t)>("RefreshGroup", [this](std::int32_t index) {
        if (index < 0 || static_cast<size_t>(index) >= mEntries.size())
            return;
        mGroupChanged(index, GroupOf(mEntries[static_cast<size_t>(index)]));
    });
    RegisterSlot<void()>("RefreshEmptyness", [this] { Recount(); });
    for (const Entry& entry : mEntries)
        for (SmartComponent* component : entry.mComponents)
            component->AddListener(this);
}

GroupDispatcher::~GroupDispatcher()
{
    DisconnectAll();
}

int GroupDispatcher::GroupOf(const Entry& entry)
{
    return GetParamController(entry.mParamId).GetItemIndex();
}

// Opaque white makes ungrouped components stand out while editing; otherwise the colour of group 0
// is used.
juce::Colour GroupDispatcher::UngroupedColour() const
{
    return juce::Colour(mEditMode ? 0xffffffffu : kGroupColours[0]);
}

// Group 0 and numbers out of range are both drawn as ungrouped, which also keeps the colour lookup
// inside its table.
void GroupDispatcher::Outline(SmartComponent& component, int group)
{
    if (group != 0 && ValidGroup(group))
    {
        component.SetBorderColour(juce::Colour(kGroupColours[group]));
        component.BorderStroke().SetDashLength(mGroupedDashLength);
    }
    else
    {
        component.SetBorderColour(UngroupedColour());
        component.BorderStroke().SetDashLength(mUngroupedDashLength);
    }
    component.repaint();
}

// Moves the clicked component's parameter into the current group, or out of it if it is already
// there. Components are matched by name rather than by address, and only the first matching entry
// is changed.
void GroupDispatcher::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guard("GroupDispatcher", GetListenerName(), [&] {
        const std::string name = component->GetNameUtf8();
        for (const Entry& entry : mEntries)
            for (const SmartComponent* candidate : entry.mComponents)
                if (candidate->GetNameUtf8() == name)
                {
                    IParameterController& controller = GetParamController(entry.mParamId);
                    const int old = controller.GetItemIndex();
                    const int count = controller.GetItemCount();
                    // Item indexes are spread evenly over 0 to 1: with 5 items, group 3 is written
                    // as 3 / 4 = 0.75. A click on a member of the current group writes 0, which
                    // removes it. The count check also avoids dividing by zero.
                    const float value = old == mCurrentGroup || count <= 1
                                            ? 0.0f
                                            : static_cast<float>(mCurrentGroup) / static_cast<float>(count - 1);
                    // Cleared right before the write, so a true value afterwards can only come
                    // from a Recount that ran during it.
                    mRecounted = false;
                    SetValueOf(entry.mParamId, value, true);
                    // The notified write came back as a view update, which recounted every group: counting the
                    // move again would leave a group that still has members counted (and reported) empty.
                    if (mRecounted)
                        return;
                    // Without a recount the move is booked by hand, using the group the controller
                    // now reports rather than the one requested. Signals go out only on a change
                    // between empty and occupied: if group 1 had a single member, moving it
                    // announces group 1 as empty.
                    const int now = controller.GetItemIndex();
                    if (ValidGroup(now) && mGroupCounts[static_cast<size_t>(now)]++ == 0)
                        mGroupIsNonEmpty(now);
                    if (old >= 1 && old < kGroupCount && --mGroupCounts[static_cast<size_t>(old)] <= 0)
                    {
                        mGroupCounts[static_cast<size_t>(old)] = 0;
                        mGroupIsEmpty(old);
                    }
                    return;
                }
    });
}

void GroupDispatcher::onComponentBeingDeleted(SmartComponent* component)
{
    // Only the pointer is dropped. The entry and its parameter stay, so indexes and group counts
    // remain valid.
    for (Entry& entry : mEntries)
        entry.mComponents.erase(std::remove(entry.mComponents.begin(), entry.mComponents.end(), component),
                                entry.mComponents.end());
}

// Handles the first entry bound to this parameter: its outlines are redrawn, GroupChanged carries
// its index and group, and all groups are then recounted.
void GroupDispatcher::UpdateViewFromModel(std::int32_t paramId)
{
    Guard("GroupDispatcher", GetListenerName(), [&] {
        for (size_t i = 0; i < mEntries.size(); ++i)
        {
            if (mEntries[i].mParamId != paramId)
                continue;
            const int group = GroupOf(mEntries[i]);
            for (SmartComponent* component : mEntries[i].mComponents)
                Outline(*component, group);
            mGroupChanged(static_cast<std::int32_t>(i), group);
            Recount();
            return;
        }
    });
}

// Rebuilds the counts from the parameters themselves, so drift in the running counts does not
// last. Every group from 1 up is reported each time, changed or not, so receivers must cope with
// repeats; group 0 is never reported here.
void GroupDispatcher::Recount()
{
    mRecounted = true;
    for (int j = 1; j < kGroupCount; ++j)
        mGroupCounts[static_cast<size_t>(j)] = 0;
    for (const Entry& entry : mEntries)
    {
        const int group = GroupOf(entry);
        if (ValidGroup(group))
            ++mGroupCounts[static_cast<size_t>(group)];
    }
    // A separate loop, so that all counts are complete before the first handler runs.
    for (int j = 1; j < kGroupCount; ++j)
    {
        if (mGroupCounts[static_cast<size_t>(j)] != 0)
            mGroupIsNonEmpty(j);
        else
            mGroupIsEmpty(j);
    }
}

// Applies edit mode to the components and brings the dash lengths up to date.
void GroupDispatcher::RefreshOutlines()
{
    for (const Entry& entry : mEntries)
    {
        const int group = GroupOf(entry);
        for (SmartComponent* component : entry.mComponents)
        {
            component->setEnabled(mEditMode);
            // While editing, the component itself takes the click and its children do not, so a
            // click assigns a group instead of operating a control. Outside edit mode it is the
            // other way round.
            component->setInterceptsMouseClicks(mEditMode, !mEditMode);
            component->BorderStroke().SetDashLength(mGroupedDashLength);
            // A grouped component keeps the border colour that Outline gave it; only the ungrouped
            // colour depends on edit mode.
            if (group == 0)
            {
                component->SetBorderColour(UngroupedColour());
                component->BorderStroke().SetDashLength(mUngroupedDashLength);
            }
            component->repaint();
        }
    }
}

// Sends each member back to item 0 by writing 0 to its parameter, then selects group 0 so that no
// emptied group stays current for the listeners of SelectGroup.
void GroupDispatcher::ClearGroup(std::int32_t group)
{
    if (!ValidGroup(group))
    {
        CLOG("gui", LogLevel::Error, "[Group Dispatcher] ", GetListenerName(), " : no group ", group);
        return;
    }
    for (const Entry& entry : mEntries)
        if (GroupOf(entry) == group)
            SetValueOf(entry.mParamId, 0.0f, true);
    // The writes may already have led to a recount; setting and reporting the result here covers
    // the case where no view update came back.
    mGroupCounts[static_cast<size_t>(group)] = 0;
    mGroupIsEmpty(group);
    mSelectGroup(0);
}

// ---- Linked group ----

std::unique_ptr<ViewLinkedGroup> ViewLinkedGroup::Create(const Node* element, const std::string& title,
                                                         SShared& context)
{
    const ParametersAttributes record(element, title, context);
    auto group = std::make_unique<ViewLinkedGroup>(title, context.mParamControllerGenerator, record.mParamIds);
    const std::string mode = XMLUtils::GetOptionalAttribute("mode", element, nullptr, "copy");
    // Offset mode reads the current parameter values, so it can be entered only once the object
    // exists.
    if (mode == "offset")
        group->EnterOffsetMode();
    const std::string modifier = XMLUtils::GetOptionalAttribute("suspend-link", element, nullptr, "");
    // The codes are the ones SuspendKeyHeld switches on. An unknown name becomes 0, which means
    // that no key suspends the links.
    group->mSuspendModifier = modifier == "alt" ? 1 : modifier == "ctrlcmd" ? 2 : modifier == "shift" ? 3 : 0;
    return group;
}

ViewLinkedGroup::ViewLinkedGroup(const std::string& name, IParameterControllerGenerator* generator,
                                 const std::vector<std::int32_t>& paramIds)
    : ISmartComponentListener(name), IViewControlled(generator, paramIds, nullptr),
      mModifierSource([] { return juce::ModifierKeys::getCurrentModifiersRealtime(); })
{
    // Every parameter starts in group 0, unlinked, until ChangeGroupValue assigns it by its
    // position in this list.
    for (const std::int32_t id : paramIds)
        mLinks.push_back({id, 0});
    RegisterSlot<void(std::int32_t, std::int32_t)>("ChangeGroupValue", [this](std::int32_t index, std::int32_t group) {
        if (index >= 0 && static_cast<size_t>(index) < mLinks.size())
            mLinks[static_cast<size_t>(index)].mGroup = group;
    });
    RegisterSlot<void(std::int32_t)>("SuspendLinks", [this](std::int32_t value) { mLinksSuspended = value > 0; });
}

ViewLinkedGroup::~ViewLinkedGroup()
{
    DisconnectAll();
}

// Takes the values from which later movements are measured. Snapshots are used by the same index
// as mLinks, so an unbound id still gets a placeholder.
void ViewLinkedGroup::EnterOffsetMode()
{
    mMode = 1;
    mSnapshot.clear();
    for (const Link& link : mLinks)
        mSnapshot.push_back({link.mParamId, link.mParamId == -1 ? 0.0f : GetParamController(link.mParamId).GetValue()});
}

// The keys are asked for at the moment of a change, so pressing or releasing one takes effect
// immediately.
bool ViewLinkedGroup::SuspendKeyHeld() const
{
    if (mSuspendModifier == 0 || !mModifierSource)
        return false;
    const juce::ModifierKeys keys = mModifierSource();
    switch (mSuspendModifier)
    {
    case 1: return keys.isAltDown();
    case 2: return keys.isCommandDown() || keys.isCtrlDown();
    case 3: return keys.isShiftDown();
    default: return false;
    }
}

// Passes a changed parameter on to its group. The writes below can notify this object again; the
// flag makes those nested calls return, since otherwise two linked parameters could keep setting
// each other.
void ViewLinkedGroup::UpdateViewFromModel(std::int32_t paramId)
{
    if (mUpdating)
        return;
    // Clears the flag on every way out, including exceptions, so that the links cannot stay
    // blocked.
    struct Scope
    {
        bool& flag;
        ~Scope() { flag = false; }
    } scope {mUpdating};
    mUpdating = true;
    Guard("ViewLinkedGroup", GetListenerName(), [&] {
        // An unbound id would address the first entry.
        const auto link = std::find_if(mLinks.begin(), mLinks.end(),
                                       [&](const Link& l) { return l.mParamId == paramId && paramId != -1; });
        if (link == mLinks.end())
            return;
        const int group = link->mGroup;
        const float current = GetParamController(paramId).GetValue();
        float d = current;
        if (mMode == 1)
        {
            // In offset mode d is the old value minus the new one: a move from 0.5 to 0.75 gives
            // -0.25. It stays 0 if nothing moved, and then nothing is passed on.
            d = 0.0f;
            for (Snapshot& s : mSnapshot)
                if (s.mParamId == paramId)
                {
                    if (s.mValue != current)
                    {
                        d = s.mValue - current;
                        s.mValue = current;
                    }
                    break;
                }
        }
        // This check comes after the snapshot was updated. Movements made while the link is
        // suspended are therefore absorbed, and the others do not jump when it resumes.
        if (mLinksSuspended || SuspendKeyHeld() || group == 0)
            return;
        for (size_t i = 0; i < mLinks.size(); ++i)
        {
            const Link& e = mLinks[i];
            if (e.mGroup != group || e.mParamId == -1)
                continue;
            if (mMode == 0)
            {
                // The parameter that changed already has this value and so is skipped, like any
                // other that matches.
                if (GetParamController(e.mParamId).GetValue() != d)
                    SetValueOf(e.mParamId, std::clamp(d, 0.0f, 1.0f), true);
            }
            else if (d != 0.0f && e.mParamId != paramId && i < mSnapshot.size())
            {
                // The snapshot keeps the unclamped value, so distances survive at the ends of the
                // range. A partner at 0.9 moved up by 0.2 is stored as 1.1 and written as 1.0;
                // moving back by 0.2 returns it to 0.9.
                mSnapshot[i].mValue -= d;
                SetValueOf(e.mParamId, std::clamp(mSnapshot[i].mValue, 0.0f, 1.0f), true);
            }
        }
    });
}
} // namespace JuceVelmoraLib
