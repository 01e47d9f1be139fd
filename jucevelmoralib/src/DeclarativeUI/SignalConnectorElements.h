#pragma once

// The "connect" and "multi_connect" elements of a GUI description's actions section: each joins named signals
// of components or actions to named slots through the signal connector. Every failure throws CException.

#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <string>
#include <string_view>

namespace JuceVelmoraLib::DeclarativeUI
{
class Signals;
class Slots;
class SShared;

// What the connection elements need of the builder.
class IConnectionTargets
{
public:
    using Visit = std::function<void(const std::string& name, Slots* slots)>;

    virtual ~IConnectionTargets();

    // The build context: constants, the connector-attribute readers and GetSlotsOf.
    virtual BasicShared& GetContext() = 0;
    // A builder of a part slot's GUI (builder index not 0), where the main view's own components are missing.
    virtual bool IsSlotBuilder() const = 0;
    // Every component (every action) with its slot registry (null when it has none), in the table's order.
    virtual void ForEachComponent(const Visit& visit) = 0;
    virtual void ForEachAction(const Visit& visit) = 0;
    // The signal registry of the component of that name, else of the action of that name; null for neither.
    virtual Signals* FindSignals(const std::string& name) = 0;
};

// The targets of a builder's context: its component and action tables, each name's registries as the context's
// GetSignalsOf and GetSlotsOf give them (a name they refuse has none), and its builder index.
class BuildContextTargets : public IConnectionTargets
{
public:
    explicit BuildContextTargets(SShared& context) : mContext(context) {}

    BasicShared& GetContext() override;
    bool IsSlotBuilder() const override;
    void ForEachComponent(const Visit& visit) override;
    void ForEachAction(const Visit& visit) override;
    Signals* FindSignals(const std::string& name) override;

private:
    SShared& mContext;
};

// The components that only the main view has; connections from them are skipped in a slot builder.
bool IsMainViewOnlyComponent(std::string_view name);

// "connect": one signal to one slot, or to that slot of every component (and action) whose name matches
// "dest" ("*" or "subname"). Answers true; every failure throws.
bool ConnectElement(IConnectionTargets& targets, const rapidxml::xml_node<char>* element);
// "multi_connect": one signal of each "src" child to one slot of each "dest" child. Answers true; every failure
// throws.
bool MultiConnectElement(IConnectionTargets& targets, const rapidxml::xml_node<char>* element);
} // namespace JuceVelmoraLib::DeclarativeUI
