// The UI builder's debug tool window and the listener it puts on every built component.

#include "jucevelmoralib/src/Builder/UIBuilder.h"

#include "jucevelmoralib/src/Builder/BaseView.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/debug/DebugWindow.h"

namespace JuceVelmoraLib::DeclarativeUI
{
// Opens and closes the debug tool window and keeps its controller registered on the built
// components. Opening and closing both go through SetDebugToolListener, which unhooks the previous
// controller, records the new one and attaches it to each non-null component of the context. The
// controller lives inside the window, so it has to be unhooked before the window is destroyed.
std::optional<juce::Rectangle<int>> UIBuilder::GetDebugToolBounds() const
{
    if (mDebugWindow == nullptr)
        return std::nullopt;
    return mDebugWindow->getBounds();
}

void UIBuilder::SetDebugToolBounds(juce::Rectangle<int> bounds)
{
    if (mDebugWindow != nullptr)
        mDebugWindow->setBounds(bounds);
}

void UIBuilder::OpenDebugToolWindow(bool openWidgetEditor)
{
    if (mDebugWindow != nullptr)
        return;
    mDebugWindow = std::make_shared<Debug::DebugWindow>(mPresetManager, openWidgetEditor);
    mDebugWindow->mOnClose = [this] { CloseDebugToolWindow(); };
    mDebugWindow->setBounds(100, 100, 500, 680);
    mDebugWindow->setUsingNativeTitleBar(true);
    mDebugWindow->setVisible(true);
    SetDebugToolListener(&mDebugWindow->GetController());
}

void UIBuilder::CloseDebugToolWindow()
{
    if (mDebugWindow == nullptr)
        return;
    SetDebugToolListener(nullptr);
    // Kept alive until the window is gone from the builder's slot.
    const std::shared_ptr<Debug::DebugWindow> window = std::move(mDebugWindow);
    // The move has already emptied the slot. The window is destroyed when the local pointer goes
    // out of scope, and a nested close during that time returns at the null test above.
    mDebugWindow.reset();
}

void UIBuilder::SetDebugToolListener(Debug::DebugController* listener)
{
    // Setting the same controller again changes nothing, so components are not attached a second
    // time.
    if (listener == mDebugListener)
        return;
    if (mDebugListener != nullptr)
        for (const auto& [name, component] : mContext.mComponents)
            // Only components it still watches are touched: the others are gone.
            if (component != nullptr && mDebugListener->IsWatching(component))
            {
                component->RemoveListener(mDebugListener);
                component->mDebugToolAttached = false;
            }
    mDebugListener = listener;
    if (listener == nullptr)
        return;
    // The host view is the root itself or, for a ViewComp root, the view hosting it. If neither
    // cast succeeds the controller gets null, and its Rebuild and repaint buttons do nothing.
    BaseView* view = dynamic_cast<BaseView*>(mRoot);
    if (view == nullptr)
        if (auto* root = dynamic_cast<ViewComp*>(mRoot))
            view = dynamic_cast<BaseView*>(root->GetHostView());
    listener->SetRootView(view);
    listener->SetPluginContext(&mContext);
    for (const auto& [name, component] : mContext.mComponents)
        if (component != nullptr)
            AttachDebugTool(*component);
}

void UIBuilder::AttachDebugTool(SmartComponent& component)
{
    if (mDebugListener == nullptr)
        return;
    component.AddListener(mDebugListener);
    component.mDebugToolAttached = true;
}
} // namespace JuceVelmoraLib::DeclarativeUI
