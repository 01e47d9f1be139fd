#pragma once
// Reads one slot's parameter actions file and creates its actions. The controller owns what it answers: it
// keeps the general actions, the locks, the linked parameters, the samples manager and the engine cache in
// the slot's record, and the polyphony limiter in the record of the slot that the limiter reports.
#include "wrapperlib/src/actions/ActionHost.h"
#include "wrapperlib/src/actions/EngineCache.h"
#include "wrapperlib/src/actions/ParamLinked.h"
#include "wrapperlib/src/actions/PolyLimiter.h"
#include "wrapperlib/src/actions/PresetParametersLock.h"
#include "wrapperlib/src/actions/SamplesManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace WrapperLib
{
struct LoadedActions
{
    // In creation order.
    std::vector<std::unique_ptr<IParamAction>> mActions;
    std::vector<std::unique_ptr<PresetParametersLock>> mLocks;
    std::vector<std::unique_ptr<ParamLinked>> mLinked;
    // The last "samplesmanager" and "engine_cache" elements win, the first "poly_limiter".
    std::unique_ptr<SamplesManager> mSamplesManager;
    std::unique_ptr<EngineCache> mEngineCache;
    std::unique_ptr<PolyLimiter> mPolyLimiter;
};

// An element that no built-in action handles; null refuses it ("Unknown action: <name>").
using CustomActionFactory = std::function<std::unique_ptr<IParamAction>(
    const ActionNode& node, uint32_t slot, JuceVelmoraLib::BasicShared& context, const ParamIdResolver& resolve)>;

struct ActionsLoadOptions
{
    // The resources folder held by the constants context (the local preset resetter's base).
    std::string mResourcesFolder;
    // The instrument of the slot, given to the samples manager; by default the host's answer.
    std::optional<int32_t> mInstrumentId;
    // Name lookups; by default the descriptors of the slot's instrument (InstrumentParamDescArray).
    ParamIdResolver mResolve;
    SlotParamResolver mSlotResolve;
    CustomActionFactory mCustomAction;
    // The controller's generator of the actions' parameter controllers, carried by the constants context.
    JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator* mParamControllerGenerator = nullptr;
};

// Included actions files nest at most this deep.
inline constexpr int kMaxActionsIncludeDepth = 16;

// Loads the actions of the slot from the file. Every failure (a missing or malformed file, no "rootnode", an
// unknown element, an action's own error, includes nested too deeply) is logged and thrown as CException
// whose text begins with "[XML] Error on parse file <path>"; actions created before it are destroyed.
LoadedActions LoadActionsFile(const std::string& path, uint32_t slot, IParamManager& manager, ActionPeers& peers,
                              const ActionsLoadOptions& options = {});
} // namespace WrapperLib
