#pragma once

// An action that keeps the choices of several discrete parameters over one item list apart in the GUI: in
// each combo box it serves, every item one of the parameters has chosen is shown disabled, except the items
// listed as non-exclusive. It changes no parameter.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib
{
class Combobox;

class ExclusiveComboboxValue : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener
{
public:
    static std::unique_ptr<ExclusiveComboboxValue> Create(const rapidxml::xml_node<char>* element,
                                                          const std::string& title, DeclarativeUI::SShared& context);
    // Throws CException when the parameters do not all have the same number of items.
    ExclusiveComboboxValue(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& paramIds);
    ~ExclusiveComboboxValue() override;

    void AddCombobox(Combobox* combobox);
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    std::set<std::int32_t> mNonExclusiveValues;

private:
    std::map<std::uint32_t, std::int32_t> mChosenItems;
    std::vector<Combobox*> mComboboxes;
};
} // namespace JuceVelmoraLib
