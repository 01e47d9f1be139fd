#pragma once

// A combo box whose drop-down is a panel of the GUI description: one button per item (found by number or by
// item text), an optional close button, placed against the combo box when it opens. Clicking an item button
// chooses that item and, unless double clicks close it, hides the panel.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/ReferencePosition.h"
#include "jucevelmoralib/src/widgets/combos/Combobox.h"

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ButtonBase;

class ComboboxCustom : public Combobox, public DeclarativeUI::ISmartComponentListener, public ReferencePositionHandler
{
public:
    ComboboxCustom(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::int32_t paramId);
    ~ComboboxCustom() override;

    // The "combobox-custom" element; throws CException on a bad description or a missing panel.
    static ComboboxCustom* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  juce::Component* midiParent, DeclarativeUI::SShared& context,
                                  IMidiConfigManager* midiConfig);

    // Throws CException when the panel is missing or cannot be placed.
    void BindCustomComponent(DeclarativeUI::SmartComponent* panel);
    std::string GetItemButtonName(int index);
    void FindItemButtons();
    void RefreshItemButtons();
    void OpenCustomComp();

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDoubleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    bool onVisibilityChangeRequested(DeclarativeUI::SmartComponent* component, bool visible) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    const std::vector<ButtonBase*>& GetItemButtons() const { return mItemButtons; }
    ButtonBase* GetCloseButton() const { return mCloseButton; }
    bool IsOpen() const { return mOpen; }

    std::string mCustomComponentText;
    bool mCloseOnClick = true;
    bool mCloseOnDoubleClick = false;
    bool mSetItemText = false;
    bool mItemUsesTextArray = false;

private:
    // The parameter index of a listened item button, -1 for another component.
    int ItemIndexOf(const DeclarativeUI::SmartComponent* component) const;
    void HidePanel();
    // Chooses the item of a click; false when that deleted the combo box.
    bool ChooseItem(int index, bool close);

    DeclarativeUI::SmartComponent* mCustomComponent = nullptr;
    ReferencePositionHandler* mCustomHandler = nullptr;
    bool mOpen = false;
    std::vector<ButtonBase*> mItemButtons;
    ButtonBase* mCloseButton = nullptr;
};
} // namespace JuceVelmoraLib
