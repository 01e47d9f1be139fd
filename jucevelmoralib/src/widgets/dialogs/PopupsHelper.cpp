/*
 * Looks up the shared popups in the context's component map and keeps plain pointers to them,
 * which it does not own. InitPopups has to run after those components are registered; until then
 * ShowInfoMessage does nothing.
 */
#include "jucevelmoralib/src/widgets/dialogs/PopupsHelper.h"

#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/dialogs/ProgressBarPopup.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"

namespace JuceVelmoraLib
{
namespace
{
DeclarativeUI::SmartComponent* Lookup(DeclarativeUI::SShared& context, const std::string& name)
{
    const auto found = context.mComponents.find(name);
    return found == context.mComponents.end() ? nullptr : found->second;
}

// A null component passes through the cast as null, so a failed lookup needs no check of its own.
IMessagePopup* PopupOfType(DeclarativeUI::SmartComponent* component, const std::string& type)
{
    auto* popup = dynamic_cast<IMessagePopup*>(component);
    return popup != nullptr && popup->GetPopupTypeName() == type ? popup : nullptr;
}
} // namespace

PopupsHelper::~PopupsHelper() = default;

void PopupsHelper::InitPopups(DeclarativeUI::SShared& context)
{
    mMessagePopup = dynamic_cast<MessagePopup*>(Lookup(context, "MessagePopup"));
    mTextInputPopup = dynamic_cast<TextInputPopup*>(Lookup(context, "TextInputPopup"));
    // The prefix applies to this popup alone and must be set before the call: "A " looks for "A
    // ProgressBarPopup".
    mProgressBarPopup = dynamic_cast<ProgressBarPopup*>(
        PopupOfType(Lookup(context, mPopupNamePrefix + "ProgressBarPopup"), "ProgressBarPopup"));
}

void PopupsHelper::ShowInfoMessage(const std::string& title, const std::string& message)
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(IMessagePopup::kKindInfo);
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(message);
    mMessagePopup->SetButton(
        0, "Ok", [] { return true; }, true, true);
    mMessagePopup->Show();
}
} // namespace JuceVelmoraLib
