/*
 * Keeps several parameters that share one list of items from choosing the same item, by disabling
 * in the attached comboboxes what a parameter has taken. Create collects the comboboxes and the
 * items exempt from the rule, and the constructor checks that the parameters have equal item
 * counts. On a parameter change, UpdateViewFromModel frees the item that mChosenItems remembers
 * for that parameter and then marks the new one. The comboboxes are not owned, so listener calls
 * and null slots keep the pointers valid.
 */
#include "jucevelmoralib/src/actions/ExclusiveComboboxValue.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/combos/Combobox.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;
using Node = rapidxml::xml_node<char>;

std::unique_ptr<ExclusiveComboboxValue> ExclusiveComboboxValue::Create(const Node* element, const std::string& title,
                                                                       SShared& context)
{
    const ParametersAttributes record(element, title, context);
    auto action = std::make_unique<ExclusiveComboboxValue>(title, context.mParamControllerGenerator, record.mParamIds);
    // Comboboxes are looked up by title among the components already in the context, so they have
    // to be registered there before this element is read. A component of another type is passed
    // over.
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string name(child->name(), child->name_size());
        if (name == "combobox")
        {
            const std::string componentName = XMLUtils::GetRequiredStringAttribute(context, "title", child, nullptr,
                                                                                   std::string_view());
            const auto found = context.mComponents.find(componentName);
            if (found == context.mComponents.end() || found->second == nullptr)
                THROW_CEXCEPTION("The ExclusiveComboboxValue target component " + componentName +
                                 " has not been found.");
            if (auto* combobox = dynamic_cast<Combobox*>(found->second))
                action->AddCombobox(combobox);
        }
        else if (name != "multiple_params")
            THROW_CEXCEPTION("[ExclusiveComboboxValue] Unknown node " + name);
    }
    // These are item indices, counted from 0, that are not disabled when chosen; "0,3" exempts the
    // first and fourth items.
    if (const auto* values = XMLUtils::FindAttribute("non-excl-values", element, nullptr))
        for (const std::string& piece :
             stlutils::Split(std::string_view(values->value(), values->value_size()), ",", false))
            action->mNonExclusiveValues.insert(LeadingInteger(piece));
    return action;
}

ExclusiveComboboxValue::ExclusiveComboboxValue(const std::string& name, IParameterControllerGenerator* generator,
                                               const std::vector<std::int32_t>& paramIds)
    : IViewControlled(generator, paramIds, nullptr), ISmartComponentListener(name)
{
    // The first parameter's item count is the reference, because UpdateViewFromModel uses it to
    // convert the value of whichever parameter changed.
    const int count = GetParamControllerAt(0).GetItemCount();
    for (size_t i = 0; i < GetEntries().size(); ++i)
    {
        // -1 means no item is remembered yet, so the first update has no flag to clear.
        mChosenItems[static_cast<std::uint32_t>(GetEntries()[i].mParamId)] = -1;
        if (GetParamControllerAt(static_cast<int>(i)).GetItemCount() != count)
            THROW_CEXCEPTION("[ExclusiveComboboxValue] Not all the parameters have the same number of items");
    }
}

ExclusiveComboboxValue::~ExclusiveComboboxValue()
{
    // Unregistering prevents a surviving combobox from notifying a destroyed listener.
    for (Combobox* combobox : mComboboxes)
        if (combobox != nullptr)
            combobox->RemoveListener(this);
}

void ExclusiveComboboxValue::AddCombobox(Combobox* combobox)
{
    combobox->AddListener(this);
    mComboboxes.push_back(combobox);
}

void ExclusiveComboboxValue::UpdateViewFromModel(std::int32_t paramId)
{
    try
    {
        const float value = GetParamController(paramId).GetValue();
        const int count = GetParamControllerAt(0).GetItemCount();
        std::int32_t chosen = 0;
        if (count > 0)
        {
            // Maps a value from 0 to 1 onto an item: with four items 0.5 gives 2, while 1.0 gives
            // 4 and is cut to 3.
            const double product = std::trunc(static_cast<double>(count) * static_cast<double>(value));
            // Converting NaN, infinity or an out-of-range double to an integer is undefined, so
            // these become INT_MIN, which the clamp turns into item 0.
            chosen = std::isfinite(product) && product >= INT_MIN && product <= INT_MAX
                         ? static_cast<std::int32_t>(product)
                         : INT_MIN;
            chosen = std::max(0, std::min(chosen, count - 1));
        }
        const bool exclusive = mNonExclusiveValues.count(chosen) == 0;
        const auto key = static_cast<std::uint32_t>(paramId);
        const auto previous = mChosenItems.find(key);
        const std::int32_t old = previous == mChosenItems.end() ? -1 : previous->second;
        for (Combobox* combobox : mComboboxes)
        {
            if (combobox == nullptr)
                continue;
            std::vector<bool>& flags = combobox->GetDisabledFlags();
            const auto length = static_cast<std::int64_t>(flags.size());
            // The old flag is cleared before the new one is set; in the reverse order, choosing
            // the same item again would leave it enabled. The bounds tests cover comboboxes with
            // fewer flags than items.
            if (old >= 0 && old < length)
                flags[static_cast<size_t>(old)] = false;
            if (chosen >= 0 && chosen < length)
                flags[static_cast<size_t>(chosen)] = exclusive;
        }
        // Stored only after the loop, since each combobox needs the previous item.
        mChosenItems[key] = chosen;
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "ExclusiveComboboxValue ", GetListenerName(), ": ", e.what());
    }
}

void ExclusiveComboboxValue::onComponentBeingDeleted(SmartComponent* component)
{
    const auto found = std::find(mComboboxes.begin(), mComboboxes.end(), component);
    // A null slot is skipped by the update loop and the destructor, so neither touches the deleted
    // combobox.
    if (found != mComboboxes.end())
        *found = nullptr;
}
} // namespace JuceVelmoraLib
