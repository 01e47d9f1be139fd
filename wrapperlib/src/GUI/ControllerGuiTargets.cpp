/*
 * Applies a message request or a tooltip reset to the GUI of one builder. Both functions accept a
 * null builder and look up their targets at each call, so they keep no pointer into the GUI.
 */
#include "wrapperlib/src/GUI/ControllerGuiTargets.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/MessageManager.h"
#include "jucevelmoralib/src/widgets/Tooltip.h"

#include "basictools/CLog.h"

#include <cstddef>
#include <functional>
#include <utility>

namespace WrapperLib
{
bool ShowMessagePopupOn(JuceVelmoraLib::DeclarativeUI::UIBuilder* builder, const MessagePopupRequest& request)
{
    if (builder == nullptr)
        return false;
    // A dynamic_cast of null gives null, so a missing component and one of another class take the
    // same error path below.
    auto* popup = dynamic_cast<JuceVelmoraLib::MessagePopup*>(
        builder->FindComponent(JuceVelmoraLib::MessagePopup::kComponentName));
    if (popup == nullptr)
    {
        CLOG("gui", LogLevel::Error, "No ", JuceVelmoraLib::MessagePopup::kComponentName, " for the message ",
             request.mTitle);
        return false;
    }
    popup->SetType(request.mKind);
    popup->SetTitle(request.mTitle);
    if (!request.mText.empty())
        popup->SetMessage(request.mText);
    // The smaller of the two counts keeps the loop inside both lists: five requested buttons on a
    // popup with three places give 3 and a warning.
    const std::size_t count = request.mButtons.size() < popup->mButtons.size() ? request.mButtons.size()
                                                                               : popup->mButtons.size();
    if (count < request.mButtons.size())
        CLOG("gui", LogLevel::Warning, "Message ", request.mTitle, ": only the first ", count, " buttons show");
    for (std::size_t i = 0; i < count; ++i)
    {
        const MessagePopupRequest::Button& button = request.mButtons[i];
        // A button without an action gets one that agrees, so pressing it closes the popup. The
        // action is a copy, so it does not depend on the request object living on.
        std::function<bool()> action = button.mAction ? button.mAction : [] { return true; };
        popup->SetButton(static_cast<int>(i), button.mText, std::move(action), true, true);
    }
    popup->Show();
    return true;
}

void HideTooltipsOn(JuceVelmoraLib::DeclarativeUI::UIBuilder* builder)
{
    if (builder == nullptr)
        return;
    if (JuceVelmoraLib::ParamTooltipManager* tooltips = builder->GetParamTooltipManager())
        tooltips->HideTooltip(0);
    // The cast gives null when there is no bar or it is not of the controlled kind, and the step
    // is then skipped.
    if (auto* bar = dynamic_cast<JuceVelmoraLib::MessageManagerControlled*>(
            JuceVelmoraLib::EffectiveBarOf(builder->GetContext().mMessageManager)))
        bar->SetDisplayedParameter(nullptr);
}
} // namespace WrapperLib
