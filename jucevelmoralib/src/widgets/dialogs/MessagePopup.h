#pragma once

// The GUI's shared message popup, "message-popup": a kind (title and icon), a message the popup's height is
// fitted to, up to three buttons with their actions, an optional check box and details text. Found by its
// name "MessagePopup" by the views that report errors, warnings and confirmations.

#include "jucevelmoralib/src/widgets/dialogs/IMessagePopup.h"
#include "jucevelmoralib/src/widgets/windows/TopLevelComponent.h"

#include <string>

namespace JuceVelmoraLib
{
class TextBox;

class MessagePopup : public ATopLevelComponent, public IMessagePopup
{
public:
    static constexpr const char* kComponentName = "MessagePopup";

    explicit MessagePopup(const std::string& name);
    ~MessagePopup() override;

    static MessagePopup* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                DeclarativeUI::SShared& context);

    using IMessagePopup::SetButton;
    using IMessagePopup::SetMessage;
    using IMessagePopup::SetTitle;

    DeclarativeUI::SmartComponent* GetComponent() override { return this; }
    const DeclarativeUI::SmartComponent* GetComponent() const override { return this; }
    void SetType(std::int32_t kind) override;
    void InitChildren() override;
    std::string GetPopupTypeName() const override { return "MessagePopup"; }

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              BasicShared& context) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // The details text box's text; the box shows only with a text.
    void SetDetails(const std::string& text);
    TextBox* GetDetailsBox() const { return mDetailsBox; }

private:
    TextBox* mDetailsBox = nullptr;
};
} // namespace JuceVelmoraLib
