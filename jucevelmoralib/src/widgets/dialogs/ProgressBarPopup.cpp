/*
 * Connects a progress bar and a "Cancel" button to a long-running task. Once the children are
 * loaded the popup finds its bar by name and installs Cancel as the button's action; clicks arrive
 * through onSmartComponentClicked.
 */
#include "jucevelmoralib/src/widgets/dialogs/ProgressBarPopup.h"

#include "jucevelmoralib/src/widgets/dialogs/StatusBars.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "basictools/CException.h"

#include <memory>

namespace JuceVelmoraLib
{
ProgressBarPopup::ProgressBarPopup(const std::string& name) : ATopLevelComponent(name, DarkeningParent) {}

ProgressBarPopup::~ProgressBarPopup()
{
    for (ButtonSlot& slot : mButtons)
        if (slot.button != nullptr)
            slot.button->RemoveListener(this);
}

ProgressBarPopup* ProgressBarPopup::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                           DeclarativeUI::SShared& context)
{
    return CreateHiddenPopup<ProgressBarPopup>(element, name, context);
}

void ProgressBarPopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    InitChildren();
    // The bar is found by the popup's own name: popup "Load" needs a child "Load ProgressBar".
    mProgressBar = dynamic_cast<IStatusBar*>(FindChild(GetNameUtf8() + kProgressBarSuffix, true));
    if (mProgressBar == nullptr)
        THROW_CEXCEPTION("Missing mandatory ProgressBar in ProgressBarPopup");
    SetButton(
        0, "Cancel", [this] { return Cancel(); }, false, true);
}

bool ProgressBarPopup::Cancel()
{
    // Set before the action runs, so the action already sees the flag.
    mCancelled = true;
    // A copy: the action may set up the next task, which replaces it.
    const std::function<void()> cancel = mCancelAction;
    if (cancel)
        cancel();
    Hide();
    return true;
}

void ProgressBarPopup::LayoutChildren()
{
    // Ignores layout calls that arrive while a resize is in progress, since laying out can itself
    // change the size.
    if (mResizing)
        return;
    ATopLevelComponent::LayoutChildren();
    UpdateMarginHeight();
}

void ProgressBarPopup::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    OnButtonClicked(component);
}
} // namespace JuceVelmoraLib
