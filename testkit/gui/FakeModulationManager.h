#pragma once

// A modulation manager for tests: it finds its destinations by dynamic cast, binds their assigned, amount and
// activation entries as the real manager does and switches their display on while a source is selected.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/widgets/sliders/features/ModulationManagerDest.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace testkit::gui
{
class FakeModulationManager
{
public:
    // A source's parameters for each destination, in destination order; -1 leaves an entry unbound.
    struct Source
    {
        std::vector<std::int32_t> amountIds;
        std::vector<std::int32_t> activationIds;
    };

    // Registers the component as the next destination; its assigned entry is bound to assignedId when given.
    JuceVelmoraLib::ModulationManagerDest& AddDestination(juce::Component& component, std::int32_t assignedId = -1)
    {
        auto* destination = dynamic_cast<JuceVelmoraLib::ModulationManagerDest*>(&component);
        auto* view = dynamic_cast<JuceVelmoraLib::DeclarativeUI::IViewControlled*>(&component);
        if (destination == nullptr || view == nullptr)
            throw std::invalid_argument("not a modulation destination");
        destination->SetDestinationIndex(mDestinations.size());
        mDestinations.push_back({destination, view});
        if (assignedId != -1)
            Rebind(mDestinations.back(), destination->GetAssignedParamIndex(), assignedId);
        return *destination;
    }

    // Binds the source's entries and turns each display on when asked to or when its amount is not neutral.
    void SelectSource(const Source& source, bool alwaysOn = false)
    {
        for (std::size_t i = 0; i < mDestinations.size(); ++i)
        {
            Destination& d = mDestinations[i];
            const std::int32_t amount = i < source.amountIds.size() ? source.amountIds[i] : -1;
            Rebind(d, d.dest->GetAmountParamIndex(), amount);
            const std::int32_t activation = i < source.activationIds.size() ? source.activationIds[i] : -1;
            if (d.dest->GetActivationParamIndex() != -1 && activation != -1)
                Rebind(d, d.dest->GetActivationParamIndex(), activation);
            const float value = amount != -1 ? d.view->GetParamController(amount).GetValue()
                                             : d.dest->GetNeutralAmount();
            d.dest->SetModulationActive(alwaysOn || value != d.dest->GetNeutralAmount());
        }
    }

    void SelectNone()
    {
        for (Destination& d : mDestinations)
            d.dest->SetModulationActive(false);
    }

private:
    struct Destination
    {
        JuceVelmoraLib::ModulationManagerDest* dest;
        JuceVelmoraLib::DeclarativeUI::IViewControlled* view;
    };

    static void Rebind(Destination& d, int index, std::int32_t id)
    {
        if (index < 0 || id == -1)
            return;
        d.view->SetParamIdAt(index, id);
        d.view->UpdateViewFromModel(id);
    }

    std::vector<Destination> mDestinations;
};
} // namespace testkit::gui
