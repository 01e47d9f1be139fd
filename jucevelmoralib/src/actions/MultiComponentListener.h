#pragma once

// An action that watches an ordered list of components and, on any showing change of one of them, reports
// the index of the first whose own visibility flag is set ("sendfirstvisible").

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib
{
class MultiComponentListener : public DeclarativeUI::ISmartComponentListener,
                               public DeclarativeUI::Signals,
                               public DeclarativeUI::Slots
{
public:
    static std::unique_ptr<MultiComponentListener> Create(const rapidxml::xml_node<char>* element,
                                                          const std::string& title, DeclarativeUI::SShared& context);
    explicit MultiComponentListener(const std::string& name);
    ~MultiComponentListener() override;

    // Watches the component (a component may come more than once).
    void Add(DeclarativeUI::SmartComponent* component);

    void onShowingChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

    size_t GetComponentCount() const { return mComponents.size(); }

private:
    std::vector<DeclarativeUI::SmartComponent*> mComponents;
    DeclarativeUI::Signal<void(std::int32_t)> mFirstVisible;
};
} // namespace JuceVelmoraLib
