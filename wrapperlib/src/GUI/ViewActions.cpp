/*
 * Binds action names to small lambdas that forward to the view, its UI builder, its mapping
 * manager or the notifier. The lambdas hold only the root pointer and fetch everything else when
 * triggered, so registration can come before those objects exist.
 */
#include "wrapperlib/src/GUI/ViewActions.h"

#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "wrapperlib/src/GUI/IViewActionTarget.h"

#include <optional>

namespace WrapperLib
{
namespace
{
// The header spells the modifier as a plain number to stay free of JUCE; the build stops here if
// the two ever differ.
static_assert(juce::ModifierKeys::ctrlModifier == ViewActions::kSearchModifierFlags);

// Null when either the view or its builder is missing, so callers need a single check.
IViewActionTarget::IUIBuilder* UIBuilderOf(IViewActionTarget& target)
{
    IViewActionTarget::IPluginView* view = target.GetPluginView();
    return view != nullptr ? view->GetUIBuilder() : nullptr;
}
} // namespace

void RegisterViewActions(JuceVelmoraLib::DeclarativeUI::Slots& slots, IViewActionTarget& target)
{
    IViewActionTarget* const root = &target;

    slots.RegisterSlot<void()>("OpenAudioSettings", [root] {
        if (auto* notifier = root->GetBaseViewNotifier())
            notifier->SendStandaloneNotification(ViewActions::kOpenAudioSettingsNotification, nullptr, 0);
    });
    slots.RegisterSlot<void()>("OpenAbout", [root] {
        if (auto* builder = UIBuilderOf(*root))
            builder->OpenAboutBox();
    });
    slots.RegisterSlot<void()>("OptimizeSize", [root] {
        // The pending mark comes first, so that the size update already runs with it set.
        root->SetOptimizeSizePending();
        root->UpdateSize();
    });
    slots.RegisterSlot<void()>("Automap", [root] {
        auto* view = root->GetPluginView();
        auto* mappings = view != nullptr ? view->GetParamMappingMgr() : nullptr;
        if (mappings != nullptr)
            mappings->LoadCurrentSlot(ViewActions::kAutomapChangeSource, true, true, false, 0, std::nullopt);
    });
    slots.RegisterSlot<void()>("FocusSearchBar", [root] {
        // Sends a made-up key press through the view's own handler, so the action takes the same
        // path as typing the shortcut. Whether the key was handled is ignored.
        if (auto* view = root->GetPluginView())
            view->keyPressed(juce::KeyPress(ViewActions::kSearchKeyCode,
                                            juce::ModifierKeys(ViewActions::kSearchModifierFlags),
                                            static_cast<juce::juce_wchar>(ViewActions::kSearchTextCharacter)));
    });
    slots.RegisterSlot<void()>("ZoomIn", [root] {
        if (auto* builder = UIBuilderOf(*root))
            builder->SetNextResolution();
    });
    slots.RegisterSlot<void()>("ZoomOut", [root] {
        if (auto* builder = UIBuilderOf(*root))
            builder->SetPreviousResolution();
    });
}
} // namespace WrapperLib
