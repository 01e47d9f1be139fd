/*
 * Keeps the module views in step with the column parameters. Child loading gathers the named
 * children, and a child's position in that list is the item index that selects it.
 * UpdateViewFromModel then handles one changed parameter: it clears other columns with the same
 * index, hides the module this column held before, and places and shows the selected modules.
 * mPreviousIndexes carries the last accepted index of each column between calls, in the order of
 * mParamIds. mModules must be filled before the updates run, because indexes are checked against
 * its size.
 */
#include "jucevelmoralib/src/widgets/effects/ModuleManager.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/ViewParameters.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <algorithm>

namespace JuceVelmoraLib
{
ModuleManager::ModuleManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<std::int32_t>& paramIds, std::int32_t emptyIndex)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mEmptyIndex(emptyIndex), mParamIds(paramIds)
{
    if (paramIds.size() < 2)
        throw Velmora::CException("Module Manager - This component must contain at least two modules", __FILE__,
                                  __LINE__);
    // Each column gets an equal share of the width: with four parameters the fraction is 0.25.
    mColumnFraction = 1.0f / static_cast<float>(paramIds.size());
    // Starting from the empty index makes the first update treat a selected module as a change and
    // leaves no earlier module to hide.
    mPreviousIndexes.assign(paramIds.size(), emptyIndex);
    // The signal carries the module's index and then 1 for shown or 0 for hidden.
    RegisterSignal<void(std::int32_t, std::int32_t)>("ModuleChanged", &mModuleChanged);
}

ModuleManager* ModuleManager::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context)
{
    // The attribute is optional; without it item 0 is the one that leaves a column empty.
    const rapidxml::xml_attribute<char>* empty = XMLUtils::FindAttribute("empty-index", element, nullptr);
    const std::int32_t emptyIndex = empty != nullptr ? LeadingDecimal(empty->value()) : 0;
    const DeclarativeUI::ParametersAttributes parameters(element, name, context);
    std::vector<std::int32_t> ids;
    std::vector<std::string> names;
    FullParamList(parameters, ids, names);
    return new ModuleManager(name, parameters.mGenerator, ids, emptyIndex);
}

std::int32_t ModuleManager::ItemIndexOf(std::int32_t paramId)
{
    return GetParamController(paramId).GetItemIndex();
}

bool ModuleManager::IsUsed(std::int32_t module)
{
    return std::any_of(mParamIds.begin(), mParamIds.end(), [&](std::int32_t id) { return ItemIndexOf(id) == module; });
}

void ModuleManager::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // Cleared first so that a repeated call does not list the children twice. The pointers do not
    // own the views; the named children do.
    mModules.clear();
    for (const NamedChild& child : GetNamedChildren())
    {
        mModules.push_back(child.mChild.get());
        child.mChild->setAlwaysOnTop(true);
    }
    // Columns are updated in list order, so when two start with the same module the earlier one
    // keeps it and the later one is set to empty.
    for (const std::int32_t id : mParamIds)
        UpdateViewFromModel(id);
    for (size_t i = 0; i < mModules.size(); ++i)
        if (!IsUsed(static_cast<std::int32_t>(i)))
        {
            mModules[i]->setVisible(false);
            mModuleChanged(static_cast<std::int32_t>(i), 0);
        }
}

void ModuleManager::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    for (size_t i = 0; i < mModules.size(); ++i)
        mModuleChanged(static_cast<std::int32_t>(i), IsUsed(static_cast<std::int32_t>(i)) ? 1 : 0);
}

void ModuleManager::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        const auto found = std::find(mParamIds.begin(), mParamIds.end(), paramId);
        const auto count = static_cast<std::int32_t>(mModules.size());
        const std::int32_t a = found != mParamIds.end() ? ItemIndexOf(paramId) : -1;
        // Accepts 0 to count - 1 and also the empty index, which may lie outside that range: with
        // five modules and an empty index of -1, -1 to 4 pass. A refused index leaves
        // mPreviousIndexes as it was.
        if (found == mParamIds.end() || ((a > count - 1 || a < 0) && a != mEmptyIndex))
        {
            // Located by hand: inside the guard's lambda the function name would be the lambda's.
            CLOG("parameters", LogLevel::Error, ::LogShortNameView(__FILE__, "/\\"), ':', __LINE__,
                 " [UpdateViewFromModel] ", "Module Manager - Incorrect index value");
            return;
        }
        const auto n = static_cast<size_t>(found - mParamIds.begin());
        const std::int32_t prev = mPreviousIndexes[n];
        // Stored before other parameters are written, so an update for this column that runs
        // during those writes finds the new index already recorded.
        mPreviousIndexes[n] = a;
        if (a != mEmptyIndex && a != prev)
        {
            // Parameters are written as a fraction of the last index: with five modules an empty
            // index of 4 becomes 4 / 4 = 1.0. A single module would divide by zero, hence the 0.
            const float emptyValue = count > 1 ? static_cast<float>(mEmptyIndex) / static_cast<float>(count - 1) : 0.0f;
            for (size_t j = 0; j < mParamIds.size(); ++j)
                if (j != n && ItemIndexOf(mParamIds[j]) == a)
                    SetValueOf(mParamIds[j], emptyValue, false);
        }
        // Must come before the loop below: if another column now selects the module hidden here,
        // the loop shows it again and announces 1 after the 0.
        if (prev != mEmptyIndex && prev != a && prev >= 0 && prev < count)
        {
            mModules[static_cast<size_t>(prev)]->setVisible(false);
            mModuleChanged(prev, 0);
        }
        for (size_t j = 0; j < mParamIds.size(); ++j)
        {
            const std::int32_t idx = ItemIndexOf(mParamIds[j]);
            if (idx == mEmptyIndex || idx < 0 || idx >= count)
                continue;
            SmartComponent* module = mModules[static_cast<size_t>(idx)];
            // The column number sets only x, while y and size stay the module's own. At width 800
            // with four columns, column 3 starts at 800 * 0.25 * 3 = 600.
            const int x = static_cast<int>(static_cast<float>(getWidth()) * mColumnFraction * static_cast<float>(j));
            module->setBounds(x, module->getY(), module->getWidth(), module->getHeight());
            SetChildRelativeBounds(module, x, module->getY(), module->getWidth(), module->getHeight());
            module->setVisible(true);
            mModuleChanged(idx, 1);
        }
        repaint();
    });
}
} // namespace JuceVelmoraLib
