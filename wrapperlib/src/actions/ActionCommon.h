#pragma once
// Shared pieces of the parameter actions: the constants context of one actions file, the element walker
// that expands "group", "for" and "if", and parameter reads through the parameter manager.
#include "jucevelmoralib/src/Utils/BasicShared.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/ParamId.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
class IParameterControllerGenerator;
}

namespace WrapperLib
{
struct ActionPeers;
class IParamManager;
struct ParamDescriptor;

using ActionNode = rapidxml::xml_node<char>;

// The constants context of one actions file load.
struct ActionsContext : JuceVelmoraLib::BasicShared
{
    JuceVelmoraLib::DeclarativeUI::Signals* GetSignalsOf(const std::string&) override { return nullptr; }
    JuceVelmoraLib::DeclarativeUI::Slots* GetSlotsOf(const std::string&) override { return nullptr; }

    uint32_t mSlot = 0;
    std::string mResourcesFolder;
    // Makes the parameter controllers of the actions that need one; none outside the controller.
    JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator* mParamControllerGenerator = nullptr;
};

// The resolver context of a creation function: the parameter manager, the controller states and the slot.
struct ActionEnvironment
{
    IParamManager* mManager = nullptr;
    ActionPeers* mPeers = nullptr;
};

// Walks the element children of parent in document order: "group" and a true "if" are replaced by their
// children, "for" by its children once per loop value; the other elements reach the callback when the
// filter is empty or equals their name. Nesting is limited, and so are the loop passes of one walk, nested
// loops and walks started from its callback included (CException "for: too many iterations").
void ForEachActionElement(const ActionNode& parent, JuceVelmoraLib::BasicShared& context, std::string_view filter,
                          const std::function<void(const ActionNode&)>& callback);

std::string NodeName(const ActionNode& node);

// The current float value; -1 when the id names no parameter or the parameter holds data.
float GetParamFloatValue(IParamManager& manager, ParamId id);
// The current data bytes; empty when the id names no parameter or the parameter holds a float.
std::vector<uint8_t> GetParamData(IParamManager& manager, ParamId id);
// The descriptor, or null when the id names no parameter.
const ParamDescriptor* FindDescriptor(IParamManager& manager, ParamId id);
// The number of item names of the parameter's descriptor (0 when none or unknown).
int GetItemCount(IParamManager& manager, ParamId id);
// The normalised value of item k of n items.
float ItemToNormalized(int k, int n);
bool HasFloatDefault(const ParamDescriptor& descriptor);
} // namespace WrapperLib
