#pragma once

// Module views laid out in columns by a row of selector parameters: each parameter is a column, its item
// index names the module shown there, one index leaves the column empty, and a module stands in one column
// only. Every module shown or hidden is announced through "ModuleChanged".

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
struct ParametersAttributes;
} // namespace DeclarativeUI

class ModuleManager : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // Throws CException with fewer than two parameters.
    ModuleManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<std::int32_t>& paramIds, std::int32_t emptyIndex);
    static ModuleManager* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                 DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    const std::vector<DeclarativeUI::SmartComponent*>& GetModules() const { return mModules; }

private:
    std::int32_t ItemIndexOf(std::int32_t paramId);
    bool IsUsed(std::int32_t module);

    std::int32_t mEmptyIndex = 0;
    float mColumnFraction = 0.0f;
    std::vector<std::int32_t> mParamIds;
    std::vector<DeclarativeUI::SmartComponent*> mModules;
    std::vector<std::int32_t> mPreviousIndexes;
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mModuleChanged;
};
} // namespace JuceVelmoraLib
