/*
 * Keeps one edited group index in step with a row of voices, each made of an edit button and a
 * combo box. Create looks the widgets up by name and pairs them through AddVoice. A voice's group
 * is not stored here: it is read from its combo box whenever it is needed, and mEditedGroup is the
 * only selection kept. Clicks, parameter updates and menu answers set mEditedGroup first and then
 * call GroupChanged, which relights the buttons and emits the signal. mNbVoices serves both as the
 * limit on voices and as the number of groups.
 */
#include "jucevelmoralib/src/actions/GroupVoiceManager.h"

#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/combos/Combobox.h"

#include <cmath>
#include <exception>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

namespace
{
// Runs body and logs a std::exception instead of letting it escape into the toolkit's event code,
// which called the handler. Work done before the throw is not undone.
template <class Body>
void Guard(const std::string& name, Body&& body)
{
    try
    {
        body();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "GroupVoiceManager ", name, ": ", e.what());
    }
}
} // namespace

std::unique_ptr<GroupVoiceManager> GroupVoiceManager::Create(const Node* element, const std::string& title,
                                                             IPresetManager* presets, SShared& context)
{
    const std::string voices = XMLUtils::GetRequiredAttribute("nb-voices", element, nullptr, std::string_view());
    const double count = ArithmeticExpression::Evaluate(voices, context.mDoubleConstants);
    // The range test comes before the cast because converting a NaN or a huge double to int is
    // undefined. A rejected count becomes 0, and then the first AddVoice throws; a fraction is
    // cut, so 4.7 gives 4.
    const int nbVoices = std::isfinite(count) && count > 0.0 && count < 1.0e6 ? static_cast<int>(count) : 0;
    const ParametersAttributes record(element, title, context);
    auto manager = std::make_unique<GroupVoiceManager>(title, presets, context.mParamControllerGenerator,
                                                       record.mParamId, nbVoices);
    if (const auto* prefix = XMLUtils::FindAttribute("group-prefix", element, nullptr))
        manager->mGroupPrefix.assign(prefix->value(), prefix->value_size());
    // Throws both for an unknown name and for a name registered with a null component, so the
    // casts below start from a real object.
    auto find = [&](const std::string& name) -> SmartComponent* {
        const auto found = context.mComponents.find(name);
        if (found == context.mComponents.end() || found->second == nullptr)
            THROW_CEXCEPTION("Child component " + name + " not found for GroupVoiceManager " + title);
        return found->second;
    };
    UIBuilderUtils::BuildArrayNode(
        element, context,
        [&](const Node* child) {
            const std::string groupName = XMLUtils::GetRequiredStringAttribute(context, "group_component", child,
                                                                               nullptr, std::string_view());
            auto* combobox = dynamic_cast<Combobox*>(find(groupName));
            if (combobox == nullptr)
                THROW_CEXCEPTION("Child component " + groupName + " should be a combobox for GroupVoiceManager " +
                                 title);
            const std::string editName = XMLUtils::GetRequiredStringAttribute(context, "edit_component", child, nullptr,
                                                                              std::string_view());
            auto* button = dynamic_cast<Button*>(find(editName));
            if (button == nullptr)
                THROW_CEXCEPTION("Child component " + editName + " should be a button for GroupVoiceManager " + title);
            manager->AddVoice(combobox, button);
        },
        0);
    return manager;
}

GroupVoiceManager::GroupVoiceManager(const std::string& name, IPresetManager* presets,
                                     IParameterControllerGenerator* generator, std::int32_t paramId, int nbVoices)
    : ISmartComponentListener(name + "_Listener"), IViewControlled(generator, paramId, nullptr),
      mPresetManager(presets), mNbVoices(nbVoices), mParamId(paramId)
{
    RegisterSignal<void(std::int32_t)>("CurrentEditedGroupChanged", &mEditedGroupChanged);
    // Despite its name, this slot selects the group of the first voice, whichever that is, exactly
    // as at start-up.
    RegisterSlot<void()>("EditGroup1", [this] { onAllGUILoaded(); });
}

GroupVoiceManager::~GroupVoiceManager()
{
    *mAlive = false;
    DisconnectAll();
}

// Voices are numbered in the order they are added, and that position is the voice index used by
// the other methods. The widgets are borrowed, not owned.
void GroupVoiceManager::AddVoice(Combobox* combobox, Button* button)
{
    button->AddListener(this);
    combobox->AddListener(this);
    mVoices.push_back({static_cast<int>(mVoices.size()), button, combobox});
    if (mNbVoices < static_cast<int>(mVoices.size()))
    {
        // The listener name is the action's name plus "_Listener", which is 9 characters long;
        // cutting them gives back the name for the message. The two must change together.
        const std::string name = GetListenerName().substr(0, GetListenerName().size() - 9);
        THROW_CEXCEPTION("Too many children [" + std::to_string(mVoices.size()) + "] for component " + name +
                         "[Max=" + std::to_string(mNbVoices) + "]");
    }
}

// Falls back to group 0, with an error logged, when the voice index or the displayed value is out
// of range, so callers can use the result as an index without a check of their own.
int GroupVoiceManager::GetVoiceGroupIdx(int voice)
{
    if (voice < 0 || voice >= mNbVoices || static_cast<size_t>(voice) >= mVoices.size())
    {
        CLOG_AT("parameters", LogLevel::Error, "GroupVoiceManager : Invalid Voice Idx : ", voice);
        return 0;
    }
    Combobox* combobox = mVoices[static_cast<size_t>(voice)].mGroupCombobox;
    const int group = combobox->GetParamIdxDisplayed();
    if (group >= 0 && group < mNbVoices)
        return group;
    CLOG_AT("parameters", LogLevel::Error, "GroupVoiceManager : Invalid Value for GroupID recorded for combobox ",
            combobox->GetNameUtf8(), " : ", group);
    return 0;
}

// Needs mEditedGroup to be set already. It emits the signal even when the group is the same as
// before, so a caller that wants to avoid repeats must compare first.
void GroupVoiceManager::GroupChanged()
{
    CLOG("gui", LogLevel::Notice, "GroupVoiceManager : GroupChanged ");
    for (const Voice& voice : mVoices)
        if (voice.mEditButton != nullptr)
            voice.mEditButton->SetToggleState(voice.mGroupCombobox->GetParamIdxDisplayed() == mEditedGroup);
    mEditedGroupChanged(mEditedGroup);
}

std::set<int> GroupVoiceManager::GetUsedGroups()
{
    // A set gives each group once and in rising order, which is also the order of the menu
    // entries.
    std::set<int> used;
    for (size_t i = 0; i < mVoices.size(); ++i)
        used.insert(GetVoiceGroupIdx(static_cast<int>(i)));
    return used;
}

void GroupVoiceManager::onAllGUILoaded()
{
    Guard(GetListenerName(), [&] {
        // With no voices the edited group stays as it was, -1 at first, and is still announced.
        if (!mVoices.empty())
            mEditedGroup = GetVoiceGroupIdx(0);
        GroupChanged();
    });
}

void GroupVoiceManager::UpdateViewFromModel(std::int32_t)
{
    Guard(GetListenerName(), [&] {
        // The argument is ignored: the group is read from the action's own parameter. The equality
        // test keeps an update that changes nothing from emitting the signal again.
        const int group = GetParamController(mParamId).GetItemIndex();
        if (group == mEditedGroup)
            return;
        mEditedGroup = group;
        GroupChanged();
    });
}

void GroupVoiceManager::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    Guard(GetListenerName(), [&] {
        for (size_t i = 0; i < mVoices.size(); ++i)
        {
            const Voice& voice = mVoices[i];
            if (component == voice.mEditButton)
            {
                mEditedGroup = GetVoiceGroupIdx(static_cast<int>(i));
                GroupChanged();
            }
            else if (component == voice.mGroupCombobox)
            {
                ShowGroupMenu(static_cast<int>(i));
                return;
            }
        }
    });
}

// Item ids are the group plus one, because JUCE reports 0 for a dismissed menu. With 4 voices,
// groups 0 to 3 get ids 1 to 4 and the new group entry gets 5.
void GroupVoiceManager::ShowGroupMenu(int voice)
{
    juce::PopupMenu menu;
    menu.addSectionHeader("Assign To");
    const std::set<int> used = GetUsedGroups();
    for (const int group : used)
        menu.addItem(group + 1, mGroupPrefix + std::to_string(group + 1), true, false);
    // When every group is in use there is no free one to create, so the entry is left out.
    if (static_cast<int>(used.size()) != mNbVoices)
    {
        menu.addSeparator();
        menu.addItem(mNbVoices + 1, "Create New group");
    }
    IModalRunner* runner = GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    Combobox* combobox = mVoices[static_cast<size_t>(voice)].mGroupCombobox;
    // The menu never waits: its answer comes later, when the action or the combo box may be gone.
    runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(combobox),
                     [this, voice, alive = std::weak_ptr<bool>(mAlive),
                      safe = juce::Component::SafePointer<Combobox>(combobox)](int choice) {
                         // The token covers the action and the safe pointer covers the combo box;
                         // either may go first, so both are tested before this is touched.
                         const auto token = alive.lock();
                         if (token == nullptr || !*token || safe == nullptr)
                             return;
                         Guard(GetListenerName(), [&] { ApplyMenuChoice(voice, choice); });
                     });
}

// Turns the id back into a group. With 4 voices, id 3 means group 2, id 5 gives 4, which equals
// mNbVoices and asks for a new group, and 0 gives -1, which the range test below drops.
void GroupVoiceManager::ApplyMenuChoice(int voice, int choice)
{
    if (voice < 0 || static_cast<size_t>(voice) >= mVoices.size())
        return;
    int group = choice - 1;
    if (group == mNbVoices)
    {
        // The groups in use are read again, since they may have changed while the menu was open.
        // The lowest free one is taken: with 0 and 2 in use, it is group 1.
        const std::set<int> used = GetUsedGroups();
        group = 0;
        while (group < mNbVoices && used.count(group) != 0)
            ++group;
        CLOG("gui", LogLevel::Notice, "Assign Voice ", voice, " to NEW group ", group);
        // The copy has to come before mEditedGroup is overwritten below, as that is its source. A
        // failed copy is only logged and the voice still moves.
        if (mPresetManager == nullptr || !mPresetManager->CopyInstanceValues(mEditedGroup, group))
            CLOG("gui", LogLevel::Warning, "GroupVoiceManager : group ", mEditedGroup, " was not copied");
    }
    else
        CLOG("gui", LogLevel::Notice, "Assign Voice ", voice, " to group ", group);
    if (group < 0 || group >= mNbVoices)
        return;
    // GroupChanged compares the indices the combo boxes display, so the switch comes before it.
    mVoices[static_cast<size_t>(voice)].mGroupCombobox->SwitchToIdx(group);
    mEditedGroup = group;
    GroupChanged();
}

// The voices hold bare pointers, so the loss of one component drops them all. From then on clicks
// match nothing and a late menu answer is ignored by the size test in ApplyMenuChoice.
void GroupVoiceManager::onComponentBeingDeleted(SmartComponent*)
{
    mVoices.clear();
}
} // namespace JuceVelmoraLib
