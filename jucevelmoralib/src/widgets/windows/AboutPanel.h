#pragma once

// The about box: a top-level panel that fills its empty version, name, architecture and build-time texts
// from the build, and closes on a click on its content.

#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class AboutPanel : public ATopLevelComponent
{
public:
    // Closes on a click outside and on Escape, darkens the editor, opens centred.
    static constexpr std::uint8_t kFlags = CloseOnClick | CloseOnEscape | DarkeningParent | CenterOnOpening;

    explicit AboutPanel(const std::string& name);
    ~AboutPanel() override;

    void UpdateAfterChildrenLoading() override;
    void onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(SmartComponent* component) override;

    // The texts the build gives: the four-number version, the product name, "(x64)", and the compiler's
    // date and time with the build number ("Oct  9 2025-09:18:14_" + build).
    static std::string VersionText();
    static std::string NameText();
    static std::string BuildArchText();
    static std::string BuildTimeText();

private:
    SmartComponent* mContent = nullptr;
    SmartComponent* mScrollableContent = nullptr;
};
} // namespace JuceVelmoraLib::DeclarativeUI
