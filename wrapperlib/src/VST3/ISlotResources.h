#pragma once
// What the normal set's slots hold beside their parameters: the settings of a slot's samples manager and its
// engine cache.
#include "wrapperlib/src/actions/SamplesManager.h"

#include <cstdint>
#include <optional>

namespace WrapperLib
{
class EngineCache;

class ISlotResources
{
public:
    virtual ~ISlotResources() = default;

    // The settings of the slot's samples manager; none without one.
    virtual std::optional<SampleSettings> GetSampleSettings(uint32_t slot) const = 0;
    // The slot's engine cache; null without one.
    virtual const EngineCache* GetEngineCache(uint32_t slot) const = 0;
};
} // namespace WrapperLib
