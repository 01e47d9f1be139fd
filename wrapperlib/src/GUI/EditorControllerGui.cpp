/*
 * Answers the controller's GUI requests by asking the controller, at each call, for the root view
 * or a slot's builder, and keeps no pointer to them between calls. Popups go to slot 0's builder,
 * and standalone notices go to the view that the root sits in at that moment. Delayed calls are
 * tied to this object's lifetime through a shared token, because they can come due after it is
 * gone.
 */
#include "wrapperlib/src/GUI/EditorControllerGui.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "wrapperlib/src/GUI/ControllerGuiTargets.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"

#include <juce_events/juce_events.h>

#include <utility>

namespace WrapperLib
{
namespace
{
// The editor view slot 0's root sits in, when there is one.
JucedBaseView* HostViewOf(const IEditorGuiHost& controller)
{
    // A null answer covers three cases: no root yet, a root without a host view, and a host view
    // of another type.
    JucedViewComp* root = controller.GetEditorRoot();
    return root != nullptr ? dynamic_cast<JucedBaseView*>(root->GetHostView()) : nullptr;
}
} // namespace

EditorControllerGui::EditorControllerGui(IEditorGuiHost& controller) : mController(controller) {}

EditorControllerGui::~EditorControllerGui() = default;

void EditorControllerGui::ShowUnsupportedSampleRate(const std::string& title, const std::string& text)
{
    MessagePopupRequest request;
    request.mKind = MessagePopupRequest::kError;
    request.mTitle = title;
    request.mText = text;
    // The action captures this object and runs later, at the click, so the button must not be
    // pressed after this object is gone.
    request.mButtons.push_back({"Ok", [this] { return mController.OnUnsupportedSampleRateOk(); }});
    ShowMessagePopupOn(mController.GetSlotGuiBuilder(0), request);
}

void EditorControllerGui::HideUnsupportedSampleRate(const std::string& title)
{
    JuceVelmoraLib::DeclarativeUI::UIBuilder* builder = mController.GetSlotGuiBuilder(0);
    auto* popup = builder != nullptr ? dynamic_cast<JuceVelmoraLib::MessagePopup*>(
                                           builder->FindComponent(JuceVelmoraLib::MessagePopup::kComponentName))
                                     : nullptr;
    // The popup is shared: by now it may show another message, which the title comparison leaves
    // open.
    if (popup != nullptr && popup->mTitleElement != nullptr && popup->mTitleElement->GetText() == title)
        popup->Hide();
}

void EditorControllerGui::ClearSlotEditors()
{
    mController.ClearSlotEditors();
}

bool EditorControllerGui::HasSlotGuiRoot(uint32_t slot) const
{
    if (slot == 0)
        return mController.GetEditorRoot() != nullptr;
    return mController.GetSlotGuiBuilder(slot) != nullptr;
}

void EditorControllerGui::HideSlotTooltips()
{
    for (uint32_t slot = 0; slot < kControllerSlotCount; ++slot)
        HideTooltipsOn(mController.GetSlotGuiBuilder(slot));
}

bool EditorControllerGui::ShowMessagePopup(const MessagePopupRequest& request)
{
    return ShowMessagePopupOn(mController.GetSlotGuiBuilder(0), request);
}

bool EditorControllerGui::SendStandaloneNotification(int32_t notification)
{
    JucedBaseView* view = HostViewOf(mController);
    if (view == nullptr)
        return false;
    view->Send(notification, nullptr, 0);
    return true;
}

void EditorControllerGui::SendStandaloneSampleRateRange(int64_t minimum, int64_t maximum)
{
    if (JucedBaseView* view = HostViewOf(mController))
        view->NotifySampleRateRange(static_cast<int32_t>(minimum), static_cast<int32_t>(maximum));
}

void EditorControllerGui::CallAfterDelay(int milliseconds, std::function<void()> callback)
{
    // An empty function would throw when the timer called it.
    if (!callback)
        return;
    // The timer cannot be cancelled, so it holds a weak reference: mAlive dies with this object,
    // and the callback is then skipped.
    juce::Timer::callAfterDelay(milliseconds, [alive = std::weak_ptr<bool>(mAlive), callback = std::move(callback)] {
        if (!alive.expired())
            callback();
    });
}
} // namespace WrapperLib
