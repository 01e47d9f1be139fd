/*
 * Maps slot parameters to effect views and resolves conflicts between slots. The loading step
 * sorts the child views by slot and records each slot's parameter value; until it has finished,
 * updates return at once. After that, UpdateViewFromModel detects a conflict from the controllers'
 * current indexes and uses mLastValues, which still holds the value from before the change, to
 * hand this slot's former effect to the other slot. Two more parameters, found by name, bracket a
 * load: while it runs no button is switched on, and its end fills the empty slots. Both places
 * that write a slot's parameter record the value in mLastValues first.
 */
#include "jucevelmoralib/src/widgets/effects/Stomps.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/ViewParameters.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonControlled.h"
#include "jucevelmoralib/src/widgets/effects/ModuleManager.h"

#include "basictools/CException.h"

#include <algorithm>

namespace JuceVelmoraLib
{
namespace
{
// Throws CException when the attribute is absent, so callers need no default.
std::int32_t RequiredDecimal(const rapidxml::xml_node<char>* element, const char* name)
{
    const rapidxml::xml_attribute<char>* attribute = XMLUtils::FindAttribute(name, element, nullptr);
    if (attribute == nullptr)
        throw Velmora::CException(std::string("Attribute (") + name + ") required not defined", __FILE__, __LINE__);
    return LeadingDecimal(attribute->value());
}
} // namespace

Stomps::Stomps(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
               const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames,
               std::int32_t slotCount)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mSlotCount(std::max(0, slotCount))
{
    // Checked before the copy below, which would otherwise run past the end of paramIds. A
    // negative count has already become 0.
    if (static_cast<size_t>(mSlotCount) > paramIds.size())
        throw Velmora::CException("Stomps " + name + ": nb-effects is larger than the parameter list", __FILE__,
                                  __LINE__);
    mSlotViews.resize(static_cast<size_t>(mSlotCount));
    // The slots are the leading parameters: with six ids and four slots, the first four select
    // effects and the other two can be the loading markers matched by name below.
    mSlotParamIds.assign(paramIds.begin(), paramIds.begin() + mSlotCount);
    for (size_t i = 0; i < paramNames.size() && i < paramIds.size(); ++i)
    {
        if (paramNames[i] == "Stop Loading Stomps")
            mStopLoadingId = paramIds[i];
        if (paramNames[i] == "Start Loading Stomps")
            mStartLoadingId = paramIds[i];
    }
}

Stomps* Stomps::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                       DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(element, name, context);
    const std::int32_t slots = RequiredDecimal(element, "nb-effects");
    const rapidxml::xml_attribute<char>* empty = XMLUtils::FindAttribute("empty-index", element, nullptr);
    std::vector<std::int32_t> ids;
    std::vector<std::string> names;
    FullParamList(parameters, ids, names);
    // Held by a unique_ptr until the end, so an exception while the empty index is parsed does not
    // leak the component.
    auto stomps = std::make_unique<Stomps>(name, parameters.mGenerator, ids, names, slots);
    // Without the attribute the index is -1, so none of the items 0 and up counts as empty.
    stomps->mEmptyIndex = empty != nullptr ? LeadingDecimal(empty->value()) : -1;
    return stomps.release();
}

std::int32_t Stomps::ItemIndexOf(std::int32_t paramId)
{
    return GetParamController(paramId).GetItemIndex();
}

bool Stomps::IsUsedByAnySlot(std::int32_t index)
{
    // Asks the controllers for their current indexes; the map serves here only as the list of slot
    // parameters, and its stored values are not read.
    return std::any_of(mLastValues.begin(), mLastValues.end(),
                       [&](const auto& entry) { return ItemIndexOf(static_cast<std::int32_t>(entry.first)) == index; });
}

void Stomps::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (const NamedChild& child : GetNamedChildren())
    {
        // Only the last character of the name is read as the slot number, so "EffectDelay2" goes
        // to slot 2 and a name can address slots 1 to 9 at most. Within a slot the order of the
        // children gives the item index. Numbers outside 1 to mSlotCount are ignored.
        if (child.mName.compare(0, 6, "Effect") != 0)
            continue;
        // The standard conversion's refusal ("invalid stoi argument") for a name that ends in no digit.
        const int n = ParseDecimalInt(child.mName.substr(child.mName.size() - 1));
        if (n < 1 || n > mSlotCount)
            continue;
        mSlotViews[static_cast<size_t>(n - 1)].push_back(child.mChild.get());
        child.mChild->setVisible(false);
        child.mChild->setAlwaysOnTop(true);
    }
    // Gives the first swap a former value to hand over. Only then is mInitialised set, which lets
    // updates through.
    for (const std::int32_t id : mSlotParamIds)
        mLastValues[static_cast<std::uint32_t>(id)] = GetParamController(id).GetValue();
    mInitialised = true;
}

void Stomps::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (!mSlotViews.empty())
        UpdateViewFromModel(-1);
}

// Hides all views before showing at most one per slot. A slot whose index has no view, such as an
// empty one beyond its list, shows nothing.
void Stomps::RefreshVisibleEffects()
{
    for (const auto& views : mSlotViews)
        for (SmartComponent* view : views)
            view->setVisible(false);
    for (size_t s = 0; s < mSlotViews.size(); ++s)
    {
        const std::int32_t i = ItemIndexOf(mSlotParamIds[s]);
        if (i >= 0 && static_cast<size_t>(i) < mSlotViews[s].size())
            mSlotViews[s][static_cast<size_t>(i)]->setVisible(true);
    }
}

void Stomps::UpdateViewFromModel(std::int32_t p)
{
    Guarded("UpdateViewFromModel", [&] {
        if (!mInitialised)
            return;
        // A start marker goes on to the slot lookup, which returns because the id is not a slot's;
        // the stop marker finishes the load here. mLoading is cleared before the slots are filled.
        if (p == mStartLoadingId)
            mLoading = true;
        else if (p == mStopLoadingId)
        {
            mLoading = false;
            FillEmptySlots();
            RefreshVisibleEffects();
            return;
        }
        const auto found = std::find(mSlotParamIds.begin(), mSlotParamIds.end(), p);
        if (found == mSlotParamIds.end())
            return;
        const auto s = static_cast<size_t>(found - mSlotParamIds.begin());
        const std::int32_t i = ItemIndexOf(p);
        // Outside a load, and when the controller is not busy, the last named child of the newly
        // chosen view is switched on if it is a Button.
        if (!GetParamController(p).IsControllerBusy() && i >= 0 && static_cast<size_t>(i) < mSlotViews[s].size())
        {
            SmartComponent* view = mSlotViews[s][static_cast<size_t>(i)];
            if (auto* button = dynamic_cast<Button*>(view->FindChild(view->GetLastNamedChild(), false)))
                if (!mLoading)
                    button->SetToggleState(true);
        }
        const float v = GetParamController(p).GetValue();
        const auto key = static_cast<std::uint32_t>(p);
        // Swap: say five items, slot 1 at 0.25 and slot 2 at 0.5. When slot 1 changes to 0.5, slot
        // 2 holds the same index and receives slot 1's recorded 0.25. The empty index is exempt,
        // so several slots can be empty together.
        if (i != mEmptyIndex)
            for (auto& [q, last] : mLastValues)
                if (q != key && ItemIndexOf(static_cast<std::int32_t>(q)) == i)
                {
                    last = mLastValues[key];
                    SetValueOf(static_cast<std::int32_t>(q), last, false);
                }
        // Must follow the loop, which still needs this slot's former value; storing v earlier
        // would hand the other slot the very effect that was just chosen.
        mLastValues[key] = v;
        RefreshVisibleEffects();
    });
}

// j is an effect's index, not a slot's: the first slot's view of that effect stands for it. Only
// direct named children are visited, and an index without a view is ignored.
void Stomps::ResetEffect(std::int32_t j)
{
    if (mSlotViews.empty() || j < 0 || static_cast<size_t>(j) >= mSlotViews[0].size())
        return;
    for (const NamedChild& child : mSlotViews[0][static_cast<size_t>(j)]->GetNamedChildren())
        if (auto* bound = dynamic_cast<DeclarativeUI::IViewControlled*>(child.mChild.get()))
            bound->ResetAllToDefault(true);
}

void Stomps::FillEmptySlots()
{
    // Takes the lowest unused index for each empty slot. The search reads the current indexes, so
    // it relies on the value written for one slot being visible when the next is searched. If no
    // effect is left, the slot stays empty.
    for (const std::int32_t id : mSlotParamIds)
    {
        if (ItemIndexOf(id) != mEmptyIndex)
            continue;
        const int n = GetParamController(id).GetItemCount();
        for (std::int32_t j = 0; j < n; ++j)
        {
            if (j == mEmptyIndex || IsUsedByAnySlot(j))
                continue;
            // With five items, effect 2 becomes 2 / 4 = 0.5; a single item would divide by zero,
            // so it maps to 0.
            const float value = n > 1 ? static_cast<float>(j) / static_cast<float>(n - 1) : 0.0f;
            mLastValues[static_cast<std::uint32_t>(id)] = value;
            SetValueOf(id, value, false);
            ResetEffect(j);
            break;
        }
    }
    if (mSlotParamIds.empty())
        return;
    // Runs after the filling, so an effect just placed in a slot is not treated as unused. The
    // first slot's item count is used for the whole list.
    const int items = GetParamController(mSlotParamIds[0]).GetItemCount();
    for (std::int32_t j = 0; j < items; ++j)
        if (j != mEmptyIndex && !IsUsedByAnySlot(j))
            ResetEffect(j);
}

StompCable::StompCable(const std::string& name, std::int32_t fromSlot, std::int32_t toSlot)
    : SmartComponent(name), mFromSlot(fromSlot), mToSlot(toSlot)
{
}

StompCable* StompCable::Create(const rapidxml::xml_node<char>* element, const std::string& name)
{
    // Both attributes are read before the allocation, so a missing one throws with nothing to
    // release.
    const std::int32_t from = RequiredDecimal(element, "from-slot");
    const std::int32_t to = RequiredDecimal(element, "to-slot");
    return new StompCable(name, from, to);
}
} // namespace JuceVelmoraLib
