/*
 * Runs a set of preset loaders, one for each part of the slot's preset, and treats parts with the
 * same group number as one. OnPresetLoaded brings the preset manager's state in: it fills mParts,
 * derives the groups and announces the current one. A choice on a loader, a step or a save goes
 * the other way through LoadPresetIntoGroup, which loads every part of the group and writes the
 * ids back with StorePartsInPreset. UpdateAfterChildrenLoading must fill mParts before
 * InitAfterAllGUILoaded looks up the popups and makes the first refresh.
 */
#include "jucevelmoralib/src/PresetBrowser/PresetMultiLoaderComponent.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SignalConnector.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/PresetBrowser/PresetLoaderComponent.h"
#include "jucevelmoralib/src/PresetBrowser/PresetSavePopup.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kClass = "PresetMultiLoaderComponent";
constexpr int kProductInstrument = 87;

bool IsMulti(const PresetDataId& id)
{
    // Anything but eMode_Single counts, so an id with some further mode value is treated as a
    // multi as well.
    return id.mMode != PresetDataId::eMode_Single;
}

std::string Number(int value)
{
    return std::to_string(value);
}
} // namespace

void PresetMultiLoaderAttributes::Read(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    nbChild = XMLUtils::GetRequiredAttributeWithMax<int>("nb-child", element, style, context.mDoubleConstants, kClass,
                                                         std::numeric_limits<int>::max());
    singleType = context.SubstituteConstants(XMLUtils::GetOptionalAttribute("single-type", element, style, "single"));
    // Whether this text is empty decides how ResetPart works: a name is loaded as a factory
    // preset, while without one the part's parameters are reset one by one.
    resetPresetName = context.SubstituteConstants(
        XMLUtils::GetOptionalAttribute("reset-preset-name", element, style, ""));
}

PresetMultiLoaderComponent::PresetMultiLoaderComponent(const std::string& name, IPresetManager* presetManager,
                                                       const PresetMultiLoaderAttributes& attributes, int slot)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), PresetMultiLoaderAttributes(attributes),
      mPresetManager(presetManager), mSlot(slot)
{
    RegisterSignal<void(std::int32_t, std::int32_t)>("Children_State_Changed", &mChildrenStateChanged);
    RegisterSignal<void(const std::string&)>("CurrentGroupChanged_PresetName", &mCurrentGroupPresetName);
    RegisterSignal<void(const std::string&)>("CurrentGroupChanged_Id", &mCurrentGroupId);
    RegisterSignal<void(std::int32_t)>("SingleWasReset", &mSingleWasReset);
    // All the loaders are connected to this one slot, so the name they send is what tells
    // LoadPresetIntoGroup which row was changed.
    RegisterSlot<void(const std::string&)>("presetchanged", [this](const std::string& loader) {
        Guarded("presetchanged", [&] { LoadPresetIntoGroup(loader); });
    });
    RegisterSlot<void(std::int32_t)>(
        "presetmodified", [this](std::int32_t part) { Guarded("presetmodified", [&] { OnPartModified(part); }); });
    RegisterSlot<void(const std::string&)>(
        "EditPreviousGroup", [this](const std::string&) { Guarded("EditPreviousGroup", [&] { SelectGroup(-1); }); });
    RegisterSlot<void(const std::string&)>(
        "EditNextGroup", [this](const std::string&) { Guarded("EditNextGroup", [&] { SelectGroup(1); }); });
    RegisterSlot<void(const std::string&, std::int32_t)>("SetSingleName",
                                                         [this](const std::string& text, std::int32_t part) {
                                                             Guarded("SetSingleName", [&] { RenameGroup(text, part); });
                                                         });
    if (mPresetManager != nullptr)
        mPresetManager->AddListener(this);
}

PresetMultiLoaderComponent::~PresetMultiLoaderComponent()
{
    // The buttons and group fields hold this object as a listener and must drop it. The loaders
    // are missing from the list because they are linked by a signal connection, not by
    // AddListener. The casts give the braced list a single element type.
    for (Part& part : mParts)
        for (DeclarativeUI::SmartComponent* child :
             {static_cast<DeclarativeUI::SmartComponent*>(part.next),
              static_cast<DeclarativeUI::SmartComponent*>(part.previous),
              static_cast<DeclarativeUI::SmartComponent*>(part.save),
              static_cast<DeclarativeUI::SmartComponent*>(part.reset),
              static_cast<DeclarativeUI::SmartComponent*>(part.single), part.group})
            if (child != nullptr)
                child->RemoveListener(this);
    // Open() handed this object to the save popup, so the popup must forget it before it could
    // report a save to a destroyed listener.
    if (mSavePopup != nullptr)
        mSavePopup->ForgetListener(this);
    if (mPresetManager != nullptr)
        mPresetManager->RemoveListener(this);
}

PresetMultiLoaderComponent* PresetMultiLoaderComponent::Create(const rapidxml::xml_node<char>* element,
                                                               const std::string& name, IPresetManager* presetManager,
                                                               DeclarativeUI::SShared& context)
{
    PresetMultiLoaderAttributes attributes;
    attributes.Read(element, context);
    // The caller owns the returned component. The builder index becomes mSlot, which SlotPreset
    // and SlotParts count from 1, with 0 or less standing for the whole preset.
    return new PresetMultiLoaderComponent(name, presetManager, attributes, context.mBuilderIndex);
}

void PresetMultiLoaderComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // A second call would look up every child again, add this listener twice and append a second
    // set of rows.
    if (!mParts.empty())
        return;
    for (int n = 1; n <= nbChild; ++n)
    {
        // Child names count from 1 and part indices from 0: row "1" becomes the part with index 0.
        const std::string row = Number(n);
        // Yields null when the child is missing or is not a ButtonBase. A row may lack any of its
        // buttons, so users of these pointers have to allow for null.
        const auto button = [&](const char* prefix) {
            auto* found = dynamic_cast<ButtonBase*>(FindChild(prefix + row, true));
            if (found != nullptr)
                found->AddListener(this);
            return found;
        };
        Part part;
        part.index = n - 1;
        part.single = button("PresetMultiLoader_Button_Single");
        part.previous = button("PresetMultiLoader_Button_previous");
        part.next = button("PresetMultiLoader_Button_next");
        part.save = button("PresetMultiLoader_Button_save");
        part.reset = button("PresetMultiLoader_Button_reset");
        part.group = FindChild("PresetMultiLoader_SC_Group" + row, true);
        if (part.group != nullptr)
            part.group->AddListener(this);
        part.loader = dynamic_cast<PresetLoaderComponent*>(FindChild("PresetMultiLoader_Preset_Single" + row, true));
        // The loader is the one child a row cannot do without: the other methods use part.loader
        // without testing it, so a missing one stops the setup here.
        if (part.loader == nullptr)
            THROW_CEXCEPTION("The PresetLoaderComponent has not been defined - PresetMultiLoader_Preset_Single" + row);
        part.loader->mPopupMenu.mShowFilterSection = false;
        DeclarativeUI::SignalConnector connector(*part.loader, *this);
        if (!connector.Connect("ComponentChanged", "presetchanged"))
            THROW_CEXCEPTION("Cannot connect signal ComponentChanged from PresetLoaderComponent to slot presetchanged "
                             "from PresetMultiLoaderComponent");
        mParts.push_back(part);
    }
}

void PresetMultiLoaderComponent::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    // With a context of another type both popups stay null. OpenSavePopup then only records the
    // part, while ConfirmReset throws.
    if (auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context))
    {
        mSavePopup = dynamic_cast<PresetSavePopup*>(
            shared->GetRequiredComponent(PresetSavePopup::kComponentName, kClass, ""));
        if (mSavePopup == nullptr)
            THROW_CEXCEPTION("[PresetMultiLoaderComponent] PresetSavePopup is not a preset save popup");
        // The message popup is demanded only if at least one row has a reset button, so a layout
        // without them need not contain one.
        bool resets = false;
        for (const Part& part : mParts)
            resets = resets || part.reset != nullptr;
        if (resets)
        {
            mMessagePopup = dynamic_cast<MessagePopup*>(shared->GetRequiredComponent(
                MessagePopup::kComponentName, kClass, "Required if you have Reset buttons."));
            if (mMessagePopup == nullptr)
                THROW_CEXCEPTION("[PresetMultiLoaderComponent] MessagePopup is not a message popup. Required if you "
                                 "have Reset buttons.");
        }
    }
    // The first fill of the rows. It needs the parts collected in UpdateAfterChildrenLoading, and
    // until it has run they have no preset or group from the manager.
    OnPresetLoaded();
}

// ---- the slot's preset ----

PresetDataId PresetMultiLoaderComponent::SlotPreset() const
{
    // mSlot counts from 1: slot 2 gives mChildren[1]. Slot 0, a negative slot or one past the last
    // child gives the current preset itself.
    const PresetData& current = mPresetManager->GetCurrentPreset();
    if (mSlot <= 0 || static_cast<size_t>(mSlot) > current.mChildren.size())
        return current.mId;
    return current.mChildren[static_cast<size_t>(mSlot) - 1];
}

std::vector<PresetDataId> PresetMultiLoaderComponent::SlotParts() const
{
    // Follows the rule of SlotPreset one level down: slot 0 gives the preset's own children, slot
    // 2 gives mChildrenOfChildren[1]. The two lists may differ in length, so a child without an
    // entry in the second yields no parts instead of a read past the end.
    const PresetData& current = mPresetManager->GetCurrentPreset();
    if (mSlot <= 0 || static_cast<size_t>(mSlot) > current.mChildren.size())
        return current.mChildren;
    const size_t index = static_cast<size_t>(mSlot) - 1;
    return index < current.mChildrenOfChildren.size() ? current.mChildrenOfChildren[index]
                                                      : std::vector<PresetDataId>();
}

PresetDataId PresetMultiLoaderComponent::GetPartPresetId(int n) const
{
    // Reads the id from the loader's menu, not from Part::preset. The two differ between a new
    // choice on the loader and the moment LoadPresetIntoGroup stores it. An index out of range
    // gives a default id.
    if (n < 0 || static_cast<size_t>(n) >= mParts.size() || mParts[static_cast<size_t>(n)].loader == nullptr)
        return {};
    return mParts[static_cast<size_t>(n)].loader->mPopupMenu.mSelectedPreset;
}

void PresetMultiLoaderComponent::ShowOnLoader(Part& part, const PresetDataId& id)
{
    // Writes the loader without emitting "ComponentChanged", because that signal is connected to
    // "presetchanged" and would load the preset into the group again. The text becomes the bare
    // name, so a modified indicator shown before is lost.
    part.loader->mPopupMenu.mSelectedPreset = id;
    if (part.loader->mDisplayPresetName)
        part.loader->SetText(id.mName);
    part.loader->repaint();
}

// ---- notifications ----

void PresetMultiLoaderComponent::OnPresetListChanged()
{
    Guarded("OnPresetListChanged", [&] {
        CLOG("gui", LogLevel::Notice, "PresetMultiLoaderComponent : the preset manager has changed ");
        OnPresetLoaded();
    });
}

void PresetMultiLoaderComponent::OnPresetLoaded()
{
    if (mPresetManager == nullptr)
        return;
    const PresetDataId slotPreset = SlotPreset();
    CLOG("gui", LogLevel::Notice, "PresetMultiLoaderComponent : the current preset has changed ",
         slotPreset.ToString());
    const std::vector<PresetDataId> slotParts = SlotParts();
    const bool hasParts = !slotParts.empty();
    for (Part& part : mParts)
    {
        // Rows past the last part fall back to the slot's own preset: with 3 parts and 4 rows, row
        // index 3 shows the slot preset. A preset without parts therefore shows its name in every
        // row, with the loaders disabled and the step, save, reset and group controls hidden.
        const PresetDataId id = static_cast<size_t>(part.index) < slotParts.size()
                                    ? slotParts[static_cast<size_t>(part.index)]
                                    : slotPreset;
        part.preset = id;
        ShowOnLoader(part, id);
        part.loader->setEnabled(hasParts);
        for (DeclarativeUI::SmartComponent* child :
             {static_cast<DeclarativeUI::SmartComponent*>(part.next),
              static_cast<DeclarativeUI::SmartComponent*>(part.previous),
              static_cast<DeclarativeUI::SmartComponent*>(part.reset),
              static_cast<DeclarativeUI::SmartComponent*>(part.save), part.group})
            if (child != nullptr)
                child->setVisible(hasParts);
    }
    // The order matters: the groups are derived from the presets stored in the loop above, and the
    // signals sent afterwards need the new group numbers and mCurrentGroup.
    RebuildGroups();
    SendSingleStateChanged();
}

void PresetMultiLoaderComponent::OnEditedPresetChanged(const PresetDataId&, int slot, int part)
{
    Guarded("OnEditedPresetChanged", [&] {
        // A change in another slot, or one reported with part -1, concerns no single row here and
        // is ignored.
        if (slot == mSlot && part != -1)
            RefreshPartModified(part);
    });
}

// ---- groups ----

void PresetMultiLoaderComponent::RebuildGroups()
{
    // Parts with the same preset name share a group, numbered by first appearance: the names A, B,
    // A, C give 0, 1, 0, 2. Group membership is thus not stored anywhere else and has to survive
    // in the names, which is why AssignVoiceToGroup changes them. For a single preset every part
    // gets group 0.
    mCurrentGroup = -1;
    const bool multi = IsMulti(SlotPreset());
    std::vector<const Part*> groups;
    for (Part& part : mParts)
    {
        if (!multi)
        {
            part.groupId = 0;
            continue;
        }
        int found = -1;
        // Without a group field the search is skipped and the part opens a group of its own,
        // though a later part of the same name that has a field can still join it.
        if (part.group != nullptr)
            for (size_t g = 0; g < groups.size() && found < 0; ++g)
                if (groups[g]->preset.mName == part.preset.mName)
                    found = static_cast<int>(g);
        if (found >= 0)
            part.groupId = found;
        else
        {
            part.groupId = static_cast<int>(groups.size());
            groups.push_back(&part);
        }
    }
    for (Part& part : mParts)
        if (part.group != nullptr)
        {
            part.group->SetText(Number(part.groupId + 1));
            part.group->repaint();
        }
    // The first row's group becomes the current one, so a group selected earlier does not outlast
    // a rebuild. Without rows it stays -1.
    if (!mParts.empty())
        mCurrentGroup = mParts.front().groupId;
}

void PresetMultiLoaderComponent::SendSingleStateChanged()
{
    CLOG("gui", LogLevel::Notice, "PresetMultiLoaderComponent : send single state changed ");
    const SafePointer<PresetMultiLoaderComponent> self(this);
    const bool multi = IsMulti(SlotPreset());
    for (size_t i = 0; i < mParts.size() && self != nullptr; ++i)
    {
        const Part& part = mParts[i];
        // In a multi every part of the current group gets 1: groups 0, 1, 0, 2 with current group
        // 0 send 1, 0, 1, 0. For a single preset only the part with index 0 gets 1.
        const int flag = multi ? (part.groupId == mCurrentGroup ? 1 : 0) : (part.index == 0 ? 1 : 0);
        mChildrenStateChanged(part.index, flag);
    }
    if (self == nullptr)
        return;
    for (const Part& part : mParts)
        if (part.groupId == mCurrentGroup)
        {
            // The first part of the group speaks for all of it. Both texts are built before either
            // signal goes out, because a slot of the first may destroy this component and the part
            // with it. The number sent counts from 1.
            const std::string name = part.preset.mName + mPresetManager->GetModifiedIndicator();
            const std::string id = Number(part.groupId + 1);
            mCurrentGroupPresetName(name);
            if (self != nullptr)
                mCurrentGroupId(id);
            return;
        }
}

std::vector<PresetMultiLoaderGroupSearch::Voice> PresetMultiLoaderComponent::Voices() const
{
    std::vector<PresetMultiLoaderGroupSearch::Voice> voices;
    // Takes a plain copy of what the group search needs, so the search works without the widgets.
    // A part without a single button is reported as having none and as switched off.
    for (const Part& part : mParts)
        voices.push_back({part.index, part.groupId, part.single != nullptr,
                          part.single != nullptr && part.single->GetToggleState()});
    return voices;
}

PresetMultiLoaderGroupSearch::Table PresetMultiLoaderComponent::BuildGroupList() const
{
    return PresetMultiLoaderGroupSearch::BuildGroupTable(Voices());
}

PresetMultiLoaderGroupSearch::Iterator
PresetMultiLoaderComponent::FindEnabledPartOfGroup(int group, const PresetMultiLoaderGroupSearch::Table& list)
{
    return PresetMultiLoaderGroupSearch::FindEnabledPartOfGroup(group, list);
}

PresetMultiLoaderGroupSearch::Iterator
PresetMultiLoaderComponent::FindNextEnabledGroup(PresetMultiLoaderGroupSearch::Iterator position,
                                                 const PresetMultiLoaderGroupSearch::Table& list)
{
    return PresetMultiLoaderGroupSearch::FindNextEnabledGroup(position, list);
}

void PresetMultiLoaderComponent::SelectGroup(int direction)
{
    if (mParts.empty())
    {
        CLOG("gui", LogLevel::Notice, "PresetMultiLoaderComponent : No free group - dont change the active one's");
        return;
    }
    // The direction is -1 or 1 from the edit slots and 0 from a click on a single button, where
    // the toggle states have to be looked at again. Without a result the current group stays and
    // nothing is sent.
    const std::optional<int> group = PresetMultiLoaderGroupSearch::ChangeActiveGroup(Voices(), mCurrentGroup,
                                                                                     direction);
    if (!group)
        return;
    mCurrentGroup = *group;
    SendSingleStateChanged();
}

// ---- clicks ----

void PresetMultiLoaderComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component,
                                                         const juce::MouseEvent&)
{
    // Absent buttons are null in Part, so a null component would match the first missing one and
    // start its action.
    if (component == nullptr)
        return;
    Guarded("onSmartComponentClicked", [&] {
        for (size_t i = 0; i < mParts.size(); ++i)
        {
            const Part& part = mParts[i];
            const int index = static_cast<int>(i);
            if (component == part.single)
            {
                SelectGroup(0);
                return;
            }
            if (component == part.group)
            {
                ShowAssignMenu(index);
                return;
            }
            if (component == part.previous || component == part.next)
            {
                StepPreset(index, component == part.next);
                return;
            }
            if (component == part.save)
                OpenSavePopup(index);
            else if (component == part.reset)
            {
                ConfirmReset(index);
                return;
            }
        }
    });
}

// ---- loading and stepping ----

void PresetMultiLoaderComponent::LoadPresetIntoGroup(const std::string& loaderName)
{
    Part* source = nullptr;
    for (Part& part : mParts)
        if (part.loader->GetNameUtf8() == loaderName)
        {
            source = &part;
            break;
        }
    if (source == nullptr)
        return;
    const int group = source->groupId;
    // Id and part are copied before the loop, since ShowOnLoader writes to this same menu while
    // the group is being loaded.
    const PresetDataId id = source->loader->mPopupMenu.mSelectedPreset;
    const int fromPart = source->loader->mPopupMenu.mSelectedPart;
    // A part can hold one voice only, so a multi is accepted just when a part of it was picked.
    // With -1, the whole multi, the group keeps what it had.
    if (IsMulti(id) && fromPart == -1)
    {
        CLOG_AT("gui", LogLevel::Error, "Cannot copy a complete multi into a part of a multi");
        return;
    }
    {
        // The inner braces end the transaction once the loop is done, so one undo step covers the
        // loads of the whole group. For group 0 and a preset "Bass" its label reads "Group 1 Load
        // : Bass".
        IPresetManager::ScopedUndoTransaction transaction(*mPresetManager,
                                                          "Group " + Number(group + 1) + " Load : " + id.mName);
        for (Part& part : mParts)
        {
            if (part.groupId != group)
                continue;
            mPresetManager->LoadPresetInSlot(id, fromPart, static_cast<unsigned>(part.index));
            ShowOnLoader(part, id);
            part.preset = id;
        }
    }
    // Has to follow the loop, because it copies the ids that the loop has just put into the parts.
    StorePartsInPreset();
    SendSingleStateChanged();
}

void PresetMultiLoaderComponent::StepPreset(int index, bool forward)
{
    if (index < 0 || static_cast<size_t>(index) >= mParts.size())
        return;
    Part& part = mParts[static_cast<size_t>(index)];
    PresetPopupMenu& menu = part.loader->mPopupMenu;
    // Stepping needs the menu's entry list even if the user has not opened the menu yet. The false
    // keeps it from being shown, where a press on the loader passes true.
    if (menu.mEntries.empty())
        menu.ShowPopupMenu(PresetPopupMenu::kPackMenu, false);
    const std::vector<PresetPopupMenu::Entry>& entries = menu.mEntries;
    // In loader mode 0 entries can share a multi's id and differ only in mPart, so the id alone
    // would find the first of them. Going forward the search wants the last part, going back part
    // 0, so that the step leaves the multi: with 4 slots, forward starts at the entry with part 3.
    const bool wholeMulti = menu.mLoaderMode == 0 && IsMulti(menu.mSelectedPreset);
    const int lastPart = static_cast<int>(PresetCatalog::GetSlotCountForInstrument(menu.mInstrumentFilter)) - 1;
    // The list's size stands for "not found". A selected preset that is not among the entries, for
    // instance because a filter leaves it out, cannot be stepped from.
    size_t current = entries.size();
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].mId == menu.mSelectedPreset && (!wholeMulti || entries[i].mPart == (forward ? lastPart : 0)))
        {
            current = i;
            break;
        }
    if (current == entries.size())
        return;
    // Steps do not wrap round: with 5 entries, forward from index 4 and back from index 0 do
    // nothing.
    if (forward ? current + 1 >= entries.size() : current == 0)
        return;
    const PresetDataId target = entries[forward ? current + 1 : current - 1].mId;
    menu.mSelectedPreset = target;
    // LoadPresetIntoGroup refuses a multi whose selected part is -1, so a step that lands on a
    // multi takes its part 0.
    menu.mSelectedPart = 0;
    if (part.loader->mDisplayPresetName)
        part.loader->SetText(target.mName);
    part.loader->repaint();
    LoadPresetIntoGroup(part.loader->GetNameUtf8());
}

// ---- groups assignment and names ----

void PresetMultiLoaderComponent::ShowAssignMenu(int index)
{
    if (index < 0 || static_cast<size_t>(index) >= mParts.size())
        return;
    const PresetMultiLoaderGroupSearch::Table list = BuildGroupList();
    juce::PopupMenu menu;
    menu.addSectionHeader("Assign To");
    int freeGroup = -1;
    for (size_t j = 0; j < list.size(); ++j)
    {
        // Entry j of the table describes group j, and a groupId of -1 marks a number not in use.
        // Only the first such number is kept, as the target for a new group.
        if (list[j].groupId == -1)
        {
            if (freeGroup < 0)
                freeGroup = static_cast<int>(j);
            continue;
        }
        const std::string name = mParts[static_cast<size_t>(list[j].voiceIndex)].preset.mName;
        // Item ids are the group index plus 1, because a menu reports 0 when it is dismissed.
        // Group 1 holding "Bass" is listed as "G2: Bass" with id 2, and the callback subtracts the
        // 1 again.
        menu.addItem(static_cast<int>(j) + 1,
                     juce::String::fromUTF8(("G" + Number(static_cast<int>(j) + 1) + ": " + name).c_str()));
    }
    menu.addSeparator();
    // Every group number in use: the entry stays, but cannot be chosen.
    if (freeGroup >= 0)
        menu.addItem(freeGroup + 1, "Create New group");
    else
        menu.addItem(static_cast<int>(list.size()) + 1, "Create New group", false);
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    const juce::PopupMenu::Options options = juce::PopupMenu::Options().withTargetComponent(
        mParts[static_cast<size_t>(index)].group);
    // The choice arrives through a callback, possibly after this component is gone, hence the
    // WhileAlive wrapper. The row is captured as an index, not as a reference into mParts.
    runner->ShowMenu(std::move(menu), options,
                     DeclarativeUI::WhileAlive(this, [index](PresetMultiLoaderComponent& self, int result) {
                         self.Guarded("Assign To", [&] {
                             if (result > 0)
                                 self.AssignVoiceToGroup(index, result - 1);
                         });
                     }));
}

void PresetMultiLoaderComponent::AssignVoiceToGroup(int a, int g)
{
    if (a < 0 || static_cast<size_t>(a) >= mParts.size())
        return;
    // Taken before the part's group changes, so the entry for g shows who was in that group
    // without this move. The test for an empty group below depends on it.
    const PresetMultiLoaderGroupSearch::Table list = BuildGroupList();
    if (g < 0 || static_cast<size_t>(g) >= list.size())
        return;
    Part& part = mParts[static_cast<size_t>(a)];
    const int old = part.groupId;
    if (IUndoSystem* undo = mPresetManager->GetUndoSystem())
    {
        // The undo history may outlive this component, so the lambdas hold a SafePointer and plain
        // indices, and return false without doing anything once it is gone. Undo is the same
        // assignment with the old group number.
        const SafePointer<PresetMultiLoaderComponent> self(this);
        undo->AddLambdaChange(
            [self, a, g] {
                if (self == nullptr)
                    return false;
                self->AssignVoiceToGroup(a, g);
                return true;
            },
            [self, a, old] {
                if (self == nullptr)
                    return false;
                self->AssignVoiceToGroup(a, old);
                return true;
            },
            "Assign Voice " + Number(a + 1) + " to Group : " + Number(old + 1) + " --> " + Number(g + 1));
    }
    const PresetMultiLoaderGroupSearch::Voice target = list[static_cast<size_t>(g)];
    CLOG("gui", LogLevel::Notice, "Assign Voice to group ", target.groupId, " not yet assigned");
    part.groupId = g;
    if (part.group != nullptr)
    {
        part.group->SetText(Number(g + 1));
        part.group->repaint();
    }
    const int first = target.voiceIndex;
    // -1 means that no voice was in the group yet. The part keeps its preset but, if a part
    // outside the group has the same name, needs a name of its own: RebuildGroups goes by name and
    // would otherwise merge them again.
    if (first == -1)
    {
        bool shared = false;
        for (const Part& other : mParts)
            shared = shared || (&other != &part && other.preset.mName == part.preset.mName && other.groupId != g);
        if (!shared)
            return;
        std::string name = part.preset.mName;
        // Removes the four characters of an earlier suffix such as " (2)", so that suffixes do not
        // pile up: "Pad" moved to group 2 becomes "Pad (2)", and moved on to group 3 "Pad (3)".
        // The suffix carries the index g counted from 0, while the group field shows g + 1.
        if (part.nameSuffixed)
            name = name.substr(0, name.size() >= 4 ? name.size() - 4 : 0);
        name += " (" + Number(g) + ")";
        part.preset.mName = name;
        part.nameSuffixed = true;
        CLOG("gui", LogLevel::Notice, "Update Preset Name on voice ", a, " to ", name);
        ShowOnLoader(part, part.preset);
        StorePartsInPreset();
        return;
    }
    CLOG("gui", LogLevel::Notice, "Copy voice ", first, " to ", a, " onto group ", target.groupId);
    // A group in use passes its preset on: the part takes the id of the group's listed voice, so
    // the names agree and the next rebuild keeps them together. The id alone does not carry the
    // sound settings, so the instance values are copied at the end.
    const PresetDataId copied = mParts[static_cast<size_t>(first)].preset;
    ShowOnLoader(part, copied);
    part.preset = copied;
    StorePartsInPreset();
    SendSingleStateChanged();
    mPresetManager->CopyInstanceValues(first, a);
}

void PresetMultiLoaderComponent::RenameGroup(const std::string& name, int n)
{
    if (n < 0 || static_cast<size_t>(n) >= mParts.size())
        return;
    const int group = mParts[static_cast<size_t>(n)].groupId;
    IUndoSystem* undo = mPresetManager->GetUndoSystem();
    for (size_t k = 0; k < mParts.size(); ++k)
    {
        if (mParts[k].groupId != group)
            continue;
        const std::string old = GetPartPresetId(static_cast<int>(k)).mName;
        // The undo and redo lambdas call RenameGroup again, so nothing is recorded while the undo
        // system is performing. A part that already has the name adds no entry either.
        if (undo != nullptr && !undo->IsPerforming() && old != name)
        {
            const SafePointer<PresetMultiLoaderComponent> self(this);
            // The lambdas pass n, not k, so each of them renames whatever group part n is in when
            // it runs.
            undo->AddLambdaChange(
                [self, name, n] {
                    if (self == nullptr)
                        return false;
                    self->RenameGroup(name, n);
                    return true;
                },
                [self, old, n] {
                    if (self == nullptr)
                        return false;
                    self->RenameGroup(old, n);
                    return true;
                },
                "Single " + Number(n + 1) + " rename : " + old + " --> " + name);
        }
        mPresetManager->SetPartName(name, static_cast<unsigned>(mSlot), static_cast<unsigned>(k));
        // Read again after SetPartName, so that the loader shows the name the manager now holds.
        const std::vector<PresetDataId> parts = SlotParts();
        if (k < parts.size())
        {
            ShowOnLoader(mParts[k], parts[k]);
            // ShowOnLoader has just replaced the text with the bare name, so the modified
            // indicator has to be put back.
            mParts[k].loader->RefreshModifiedIndicator();
        }
    }
}

// ---- saving ----

void PresetMultiLoaderComponent::OpenSavePopup(int index)
{
    // Remembered because PopupSaveOk is told only the new identity, not which part the popup was
    // opened for.
    mSavedPart = index;
    if (mSavePopup == nullptr)
        return;
    mSavePopup->Open(GetPartPresetId(index), this, index + 1);
    mSavePopup->Show();
}

void PresetMultiLoaderComponent::PopupSaveOk(const PresetDataId& savedIdentity, bool)
{
    const int a = mSavedPart;
    if (a < 0 || static_cast<size_t>(a) >= mParts.size())
        return;
    const PresetDataId source = GetPartPresetId(a);
    // The manager can report a negative selected part, which is taken as slot 0. Any other slot
    // goes through the conversion to a single below, with the child lists emptied first.
    const unsigned slot = static_cast<unsigned>(std::max(mPresetManager->GetSelectedPart(), 0));
    PresetData data;
    mPresetManager->RequirePresetParamWrapper().BuildInstancePreset(data, a, slot);
    if (slot != 0)
    {
        data.mId.mInstrumentId = kProductInstrument;
        data.mChildren.clear();
        data.mChildrenOfChildren.clear();
        data.ConvertTonariumSlotToPluginSingle(slot, false);
    }
    // The data carries the source preset's id while child a is converted to child 0. The identity
    // chosen in the popup is set only after that, and replaces the whole id.
    data.mId = source;
    data.ConvertPresetChildXToChildY(a, 0);
    data.mId.mMode = PresetDataId::eMode_Single;
    data.mChildren.clear();
    data.mChildrenOfChildren.clear();
    data.mId = savedIdentity;
    SavePartPreset(data);
}

void PresetMultiLoaderComponent::SavePartPreset(PresetData& data)
{
    // Without a name, a pack name or a valid part nothing is written, but the refresh at the end
    // still runs and the rows show the manager's state again.
    if (!data.mId.mName.empty() && !data.mId.mPackName.empty() && mSavedPart >= 0 &&
        static_cast<size_t>(mSavedPart) < mParts.size())
    {
        mPresetManager->RequirePresetParamWrapper().UpdatePresetVersions(data);
        mPresetManager->SavePresetFileAndUpdatePresetList(data, 0, false, true);
        Part& part = mParts[static_cast<size_t>(mSavedPart)];
        // LoadPresetIntoGroup takes the preset from the loader's menu, so the saved id has to be
        // there first. The call then gives the saved preset to every part of the group, not just
        // to the one it was saved from.
        ShowOnLoader(part, data.mId);
        LoadPresetIntoGroup(part.loader->GetNameUtf8());
    }
    OnPresetLoaded();
}

// ---- reset ----

void PresetMultiLoaderComponent::ConfirmReset(int index)
{
    if (mMessagePopup == nullptr)
        throw std::runtime_error(
            "PresetMultiLoaderComponent: MessagePopup not found. (Required if you have Reset buttons)");
    // The popup is a component of its own and may call the button's function after this one is
    // gone, so the function captures a SafePointer and tests it.
    const SafePointer<PresetMultiLoaderComponent> self(this);
    mMessagePopup->SetType(IMessagePopup::kKindInfo);
    mMessagePopup->SetTitle("Reset");
    mMessagePopup->SetMessage("Are you sure you want to reset this " + singleType + "?");
    mMessagePopup->SetButton(
        0, "Reset",
        [self, index] {
            if (self != nullptr)
                self->Guarded("Reset", [&] { self->ResetPart(index); });
            return true;
        },
        true, true);
    mMessagePopup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    mMessagePopup->Show();
}

void PresetMultiLoaderComponent::ResetPart(int i)
{
    if (i < 0 || static_cast<size_t>(i) >= mParts.size())
        return;
    Part& part = mParts[static_cast<size_t>(i)];
    part.loader->mPopupMenu.mSelectedPreset = PresetDataId();
    if (part.loader->mDisplayPresetName)
        part.loader->SetText("");
    part.loader->repaint();
    // With a reset name that factory preset is loaded into the part, for the instrument the part
    // had before, and the id the manager then holds is read back. Without one every parameter of
    // the instance is applied from a default-built PresetData, between the two SetPresetLoading
    // calls.
    if (!resetPresetName.empty())
    {
        PresetDataId id;
        id.mName = resetPresetName;
        id.mPackName = FactoryPackName;
        id.mInstrumentId = part.preset.mInstrumentId;
        id.mIsFactory = true;
        mPresetManager->LoadPresetInSlot(id, 0, static_cast<unsigned>(i));
        const std::vector<PresetDataId> parts = SlotParts();
        if (static_cast<size_t>(i) < parts.size())
        {
            ShowOnLoader(part, parts[static_cast<size_t>(i)]);
            part.preset = parts[static_cast<size_t>(i)];
        }
    }
    else
    {
        const int slot = mPresetManager->GetSelectedPart();
        IPresetParamWrapper& wrapper = mPresetManager->RequirePresetParamWrapper();
        mPresetManager->SetPresetLoading(true, slot);
        const PresetData empty;
        // The selected part is raised to 0 here if it is negative, because the wrapper takes the
        // slot as an unsigned number.
        for (const PresetParamId id : wrapper.GetInstanceParamIds(i, static_cast<unsigned>(std::max(slot, 0))))
            wrapper.ApplyParameter(empty, id, IPresetParamWrapper::kNormalTable);
        mPresetManager->SetPresetLoading(false, slot);
    }
    // A slot of mSingleWasReset may destroy this component, so it is tested before the parts are
    // stored and announced.
    const SafePointer<PresetMultiLoaderComponent> self(this);
    mSingleWasReset(i);
    if (self == nullptr)
        return;
    StorePartsInPreset();
    SendSingleStateChanged();
}

// ---- modifications ----

void PresetMultiLoaderComponent::OnPartModified(int part)
{
    // The edit is marked first, since the refresh asks the manager for its indicator.
    mPresetManager->MarkEdited(part);
    RefreshPartModified(part);
}

void PresetMultiLoaderComponent::RefreshPartModified(int n)
{
    if (n < 0 || static_cast<size_t>(n) >= mParts.size())
        return;
    Part& part = mParts[static_cast<size_t>(n)];
    const std::string indicator = mPresetManager->GetModifiedIndicator();
    const std::string text = part.loader->GetText();
    // Taken before RefreshModifiedIndicator adds the mark, to tell the first change from later
    // ones. With "*", the text "Pad" lets the group name "Pad*" be sent, and on the next change
    // the text already ends in "*" and nothing is sent.
    const bool ended = !text.empty() && indicator.size() == 1 && text.back() == indicator[0];
    part.loader->RefreshModifiedIndicator();
    // The other parts of the group show the same preset, so they get the mark too.
    for (Part& other : mParts)
        if (&other != &part && other.groupId == part.groupId)
            other.loader->RefreshModifiedIndicator();
    if (!ended && mCurrentGroup == part.groupId)
        mCurrentGroupPresetName(part.preset.mName + indicator);
}

void PresetMultiLoaderComponent::StorePartsInPreset()
{
    // A reference into the manager's edited preset, so the ids are written in place. The loop ends
    // at the shorter list: 4 rows and 2 children write 2 ids, and the list keeps its length.
    std::vector<PresetDataId>& edited = mPresetManager->GetEditedPartChildren();
    for (size_t k = 0; k < mParts.size() && k < edited.size(); ++k)
        edited[k] = mParts[k].preset;
    mPresetManager->MarkEdited(mPresetManager->GetSelectedPart());
}
} // namespace JuceVelmoraLib
