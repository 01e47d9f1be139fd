#pragma once

// The GUI's popup for a long task, "progressbar-popup": a message popup with a progress bar (its child
// name + " ProgressBar") and a "Cancel" button. The task feeds the bar and reads the cancel flag or gets the
// cancel action called; cancelling always hides the popup.

#include "jucevelmoralib/src/widgets/dialogs/IMessagePopup.h"
#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include <functional>
#include <string>

namespace JuceVelmoraLib
{
class IStatusBar;

class ProgressBarPopup : public ATopLevelComponent, public IMessagePopup
{
public:
    static constexpr const char* kComponentName = "ProgressBarPopup";
    static constexpr const char* kProgressBarSuffix = " ProgressBar";

    explicit ProgressBarPopup(const std::string& name);
    ~ProgressBarPopup() override;

    static ProgressBarPopup* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                    DeclarativeUI::SShared& context);

    using IMessagePopup::SetButton;
    using IMessagePopup::SetMessage;
    using IMessagePopup::SetTitle;

    DeclarativeUI::SmartComponent* GetComponent() override { return this; }
    const DeclarativeUI::SmartComponent* GetComponent() const override { return this; }
    std::string GetPopupTypeName() const override { return kComponentName; }

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // The "Cancel" button's action: flags, runs the cancel action, hides.
    bool Cancel();

    IStatusBar* mProgressBar = nullptr;
    std::function<void()> mCancelAction;
    bool mCancelled = false;
};
} // namespace JuceVelmoraLib
