// Starting tutorials on the user's behalf: the pick in the panel with its error and unsaved-preset pop-ups, the
// first-start and update invitation, and the routing-help tutorial chosen by the host's name.

#include "jucevelmoralib/src/Tutorials/TutorialAction.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetPreferences.h"
#include "jucevelmoralib/src/Tutorials/ITutoPanelViews.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"

#include <stdexcept>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
constexpr const char* kLaunchPreference = "StartTutoOnLaunch";
constexpr const char* kNewsPreference = "StartNewsTuto";
constexpr const char* kInvitationPopup = "First Start MessagePopup";
constexpr const char* kInvitationGlyph = "\xEE\xA4\x80";

float Preference(IPresetManager* presets, const char* name)
{
    float value = 0.0f;
    if (presets == nullptr || !GetPreferenceValue(*presets, name, value, 0))
        return 0.0f;
    return value;
}
// Clicks beside the pop-up do not close it.
void DismissOnlyByButtons(MessagePopup& popup)
{
    popup.SetFlags(static_cast<std::uint8_t>(popup.GetFlags() & ~ATopLevelComponent::CloseOnClick));
}
} // namespace

MessagePopup& TutorialAction::RequirePopup(const std::string& name) const
{
    const auto found = mContext.mComponents.find(name);
    auto* popup = found != mContext.mComponents.end() ? dynamic_cast<MessagePopup*>(found->second) : nullptr;
    if (popup == nullptr)
        throw std::runtime_error("Mandatory component " + name + " not found");
    return *popup;
}

void TutorialAction::ReleaseLibraryButton() const
{
    const auto found = mContext.mComponents.find("Toolbar_Preset_Lib");
    if (found == mContext.mComponents.end())
        return;
    if (auto* button = dynamic_cast<ButtonBase*>(found->second))
        button->SetToggleState(false);
}

void TutorialAction::LaunchTutoFromName(const std::string& name)
{
    const std::int32_t index = GetTutoIdFromName(name);
    if (index != -1)
    {
        LaunchTuto(index);
        return;
    }
    MessagePopup& popup = RequirePopup(MessagePopup::kComponentName);
    popup.SetType(IMessagePopup::kKindError);
    DismissOnlyByButtons(popup);
    popup.SetMessage("Error while loading Tutorial: " + name);
    popup.SetButton(
        0, "Ok",
        [this, alive = std::weak_ptr<int>(mAlive)] {
            if (alive.expired())
                return true;
            RunGuarded("LaunchTutoFromName", [this] {
                ReleaseLibraryButton();
                return true;
            });
            return true;
        },
        true, true);
    popup.Show();
}

void TutorialAction::LaunchTuto(std::int32_t index)
{
    if (mPresetManager == nullptr || !mPresetManager->IsModified())
    {
        CloseTuto();
        LoadTuto(index);
        return;
    }
    MessagePopup& popup = RequirePopup(MessagePopup::kComponentName);
    popup.SetType(IMessagePopup::kKindWarning);
    DismissOnlyByButtons(popup);
    popup.SetMessage("Launching tutorial will override your current preset. Make sure you have saved your "
                     "modifications before continuing.");
    popup.SetButton(
        0, "Ok",
        [this, index, alive = std::weak_ptr<int>(mAlive)] {
            if (alive.expired())
                return true;
            RunGuarded("LaunchTuto", [this, index] {
                ReleaseLibraryButton();
                CloseTuto();
                return LoadTuto(index);
            });
            return true;
        },
        true, true);
    popup.SetButton(
        1, "Cancel", [] { return true; }, true, true);
    popup.Show();
}

void TutorialAction::OfferInvitation()
{
    const float launch = Preference(mPresetManager, kLaunchPreference);
    const float news = Preference(mPresetManager, kNewsPreference);
    const bool update = !mNewsTutoName.empty() && static_cast<int>(news) != 1;
    const bool restored = mPresetManager != nullptr && mPresetManager->GetCurrentPreset().mId.mRuntimeFlag1;
    const bool firstStart = launch > 0.0f && !restored;
    if (!update && !firstStart)
        return;

    MessagePopup& popup = RequirePopup(kInvitationPopup);
    popup.SetType(IMessagePopup::kKindInfo);
    popup.SetTitle(firstStart ? "Welcome" : "Thank You For Updating!");
    if (popup.mTitleIconElement != nullptr)
        popup.mTitleIconElement->SetText(kInvitationGlyph);
    popup.SetMessage(firstStart ? "Hello! Thank you for installing this Velmora plugin. \n Would you like to take a "
                                  "quick tour of some of its features?"
                                : "Hello! This update brings exciting new features and improvements to enhance your "
                                  "musical adventures. \n Would you like a quick tour of the latest features? ");
    popup.SetButton(
        0, "Yes",
        [this, firstStart, update, alive = std::weak_ptr<int>(mAlive)] {
            if (alive.expired())
                return true;
            RunGuarded("Invitation", [&] {
                OnInvitationAccepted(firstStart, update);
                return true;
            });
            return true;
        },
        true, true);
    popup.SetButton(
        1, "No", [] { return true; }, true, true);

    SmartComponent* ancestor = nullptr;
    for (juce::Component* parent = popup.getParentComponent(); parent != nullptr && ancestor == nullptr;
         parent = parent->getParentComponent())
        ancestor = dynamic_cast<SmartComponent*>(parent);
    if (ancestor == nullptr)
        return;

    if (mPresetManager != nullptr)
    {
        SetPreferenceValue(*mPresetManager, kLaunchPreference, 0.0f, true, 0);
        SetPreferenceValue(*mPresetManager, kNewsPreference, 1.0f, true, 0);
    }
    popup.Show();
    const int x = (ancestor->getWidth() - popup.getWidth()) / 2;
    const int y = (ancestor->getHeight() - popup.getHeight()) / 2;
    popup.setTopLeftPosition(x, y);
    ancestor->SetChildRelativeBounds(&popup, x, y, popup.getWidth(), popup.getHeight());
}

void TutorialAction::OnInvitationAccepted(bool firstStart, bool update)
{
    const auto found = mContext.mComponents.find("ToolbarPreset");
    if (found == mContext.mComponents.end() || found->second == nullptr)
        return;
    DeclarativeUI::SignalSlotEntry entry;
    if (found->second->GetSignal("TutoClicked", entry))
        if (auto* signal = DeclarativeUI::GetSignalObject<void()>(entry))
            (*signal)();
    if (firstStart || !update)
        return;
    const std::int32_t index = GetTutoIdFromName(mNewsTutoName);
    if (index != -1 && index != mRunningIndex)
    {
        CloseTuto();
        LoadTuto(index);
    }
}

void TutorialAction::UpdateViewFromModel(std::int32_t paramId)
{
    RunGuarded("UpdateViewFromModel", [this, paramId] {
        UpdateRoutingHelp(paramId);
        return true;
    });
}

void TutorialAction::UpdateRoutingHelp(std::int32_t paramId)
{
    if (paramId == -1 || paramId != GetParamIdFromIdx(0))
        return;
    IParameterController& controller = GetParamController(paramId);
    const std::vector<std::string> items = controller.GetItems();
    const int item = controller.GetItemIndex();
    std::string host = item >= 0 && static_cast<size_t>(item) < items.size() ? items[static_cast<size_t>(item)]
                                                                             : std::string();
    for (const char* reduced : {"Ableton Live", "Cakewalk", "Steinberg Cubase"})
        if (host.find(reduced) != std::string::npos)
        {
            host = reduced;
            break;
        }
    mRoutingHelpName = host;
    if (ITutoPanelView* panel = Panel())
    {
        for (const auto& [category, names] : GetTutosByCategory())
            if (category == kRoutingHelpCategory)
            {
                panel->SetCategory(category, names);
                break;
            }
        panel->UpdateLayout();
    }
}
} // namespace JuceVelmoraLib
