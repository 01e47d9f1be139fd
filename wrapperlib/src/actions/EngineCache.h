#pragma once
// Action "engine_cache": the settings of the pool of ready engines that the engine host keeps. It watches and
// writes no parameter.
#include "wrapperlib/src/actions/ActionCommon.h"

#include <memory>
#include <unordered_map>
#include <utility>

namespace WrapperLib
{
class EngineCache : public IParamAction
{
public:
    enum TransitionKind : int
    {
        kNoTransition = 0,
        kSwitchAtFirstNote = 1,
        kPlayBoth = 2,
        kAuto = 3,
    };
    // Instrument id -> (minimum, maximum) number of ready engines.
    using Counts = std::unordered_map<int, std::pair<uint32_t, uint32_t>>;

    static std::unique_ptr<EngineCache> Create(const ActionNode& node, IParamManager* manager,
                                               JuceVelmoraLib::BasicShared& context);
    EngineCache(Counts counts, uint32_t total) : mCounts(std::move(counts)), mTotal(total) {}
    void ParamChangedNotification(ParamId, const ParamValue&, int) override {}

    const Counts& GetCounts() const { return mCounts; }
    uint32_t GetTotalCount() const { return mTotal; }
    int GetTransitionKind() const { return mTransition; }
    bool GetWaitForAsyncLoad() const { return mWaitForAsyncLoad; }

private:
    Counts mCounts;
    uint32_t mTotal = 0;
    int mTransition = kNoTransition;
    bool mWaitForAsyncLoad = false;
};
} // namespace WrapperLib
