#pragma once

#include "engine/core/LFO.h"
#include "engine/core/ModuleContainer.h"

#include <cstdint>
#include <string>
#include <tuple>

namespace dsp
{
// A module container over one LFO child named "LFO" (parameters 0 to 24) with own parameters from a
// list of names (identity, 0 to 1, value 0), numbered from 25. The base of the phaser, the
// bucket-brigade flanger and the ensemble chorus.
class LFOContainer : public ModuleContainer<LFO>
{
public:
    static constexpr uint32_t kFirstOwnParameter = LFO::kParameterCount;

    template <typename NameList>
    LFOContainer(std::string name, const NameList& ownParameterNames, uint32_t lfoSeed, int32_t inputCount = 4,
                 int32_t outputCount = 2)
        : ModuleContainer<LFO>(std::move(name), inputCount, outputCount, ownParameterNames,
                               std::make_tuple(std::string("LFO"), lfoSeed))
    {
    }

    LFO& GetLFO() { return Child<0>(); }
    const LFO& GetLFO() const { return Child<0>(); }

protected:
    // Own parameter by container index.
    ModuleParameter& Own(uint32_t index) { return OwnParameter(index - kFirstOwnParameter); }
    bool OwnDirty(uint32_t index) const { return IsOwnDirty(index - kFirstOwnParameter); }
};
} // namespace dsp
