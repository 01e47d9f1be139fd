#pragma once

// An effect chain shown as a row of slots: each slot's discrete parameter names the effect in it, and of the
// slot's child views (one per effect) only that effect's is shown. Choosing an effect that another slot holds
// swaps the two; at the end of a preset load every empty slot gets the first unused effect and the effects
// left unused get their parameters back to their defaults. A "stomp-cable" is a drawn child between slots.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <map>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class Stomps : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    // Throws CException when the parameter list is shorter than the slot count.
    Stomps(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
           const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames,
           std::int32_t slotCount);
    static Stomps* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                          DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void RefreshVisibleEffects();

    const std::vector<std::vector<DeclarativeUI::SmartComponent*>>& GetSlotViews() const { return mSlotViews; }
    bool IsLoading() const { return mLoading; }
    std::int32_t mEmptyIndex = -1;

private:
    void FillEmptySlots();
    // Every parameter-bound named child of view j of the first slot goes back to its defaults.
    void ResetEffect(std::int32_t j);
    bool IsUsedByAnySlot(std::int32_t index);
    std::int32_t ItemIndexOf(std::int32_t paramId);

    std::vector<std::vector<DeclarativeUI::SmartComponent*>> mSlotViews;
    std::int32_t mSlotCount = 0;
    std::vector<std::int32_t> mSlotParamIds;
    std::map<std::uint32_t, float> mLastValues;
    bool mInitialised = false;
    bool mLoading = false;
    std::int32_t mStartLoadingId = -1;
    std::int32_t mStopLoadingId = -1;
};

class StompCable : public DeclarativeUI::SmartComponent
{
public:
    StompCable(const std::string& name, std::int32_t fromSlot, std::int32_t toSlot);
    // Throws CException for a missing "from-slot" or "to-slot".
    static StompCable* Create(const rapidxml::xml_node<char>* element, const std::string& name);

    std::int32_t mFromSlot = 0;
    std::int32_t mToSlot = 0;
};
} // namespace JuceVelmoraLib
