#pragma once

#include "engine/core/ModuleContainer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine
{
// A container whose children are alternatives of which one runs at a time, chosen by its "ModuleType"
// parameter. NumSharedInputs and NumChannels are the shared inputs and the audio channels that bypass
// and fades act on; the processing of an instance (bypass, crossfades, fades on a type change) is
// written by the instance. This base holds the five own parameters that follow the alternatives'
// parameters, the active type and the operations every variant relies on.
template <uint32_t NumSharedInputs, uint32_t NumChannels, typename... Alternatives>
class ModuleVariant : public dsp::ModuleContainer<Alternatives...>
{
public:
    using Container = dsp::ModuleContainer<Alternatives...>;

    static constexpr uint32_t kSharedInputCount = NumSharedInputs;
    static constexpr uint32_t kChannelCount = NumChannels;
    static constexpr uint32_t kAlternativeCount = sizeof...(Alternatives);

    // Own parameter positions.
    enum VariantParameter : uint32_t
    {
        kModuleType = 0,
        kBypass = 1,
        kCopyOnBypass = 2,
        kCrossfadeOnBypass = 3,
        kFadeOnModuleChange = 4,
        kVariantParameterCount = 5,
    };

    static constexpr uint32_t kParameterCount = Container::kChildParameterCount + kVariantParameterCount;

    // childArgs: one tuple of constructor arguments per alternative (or none: all default-constructed).
    template <typename... ChildArgs>
    ModuleVariant(std::string name, int32_t inputCount, int32_t outputCount, ChildArgs&&... childArgs)
        : Container(std::move(name), inputCount, outputCount, MakeVariantParameters(),
                    std::forward<ChildArgs>(childArgs)...)
    {
    }

    // The plain value of "ModuleType" (computed first when stale), truncated to an unsigned integer.
    uint64_t GetRequestedType()
    {
        const float plain = this->mOwnParameters[kModuleType].GetPlain();
        if (!(plain > 0.0f))
            return 0;
        if (plain >= 18446744073709551616.0f)
            return UINT64_MAX;
        return static_cast<uint64_t>(plain);
    }

    // The alternative to run in this block. A changed request switches at once unless
    // "FadeOnModuleChange" is on; then the active type stays until the fade switches it.
    uint64_t UpdateActiveType()
    {
        const uint64_t requested = GetRequestedType();
        if (requested == mActiveType)
            return mActiveType;
        if (this->mOwnParameters[kFadeOnModuleChange].GetPlain() <= 0.5f)
            mActiveType = requested;
        return mActiveType;
    }

    // Resets the one alternative of that index (a leaf: ResetImpl(full), needs-update, and with full
    // all its parameters dirty; a container: its own Reset(full)). Other indices reset nothing.
    void ResetModule(uint64_t alternative, bool fullReset)
    {
        uint64_t index = 0;
        this->ForEachChild([&](dsp::Module& child) {
            if (index++ == alternative)
                child.Reset(fullReset);
        });
    }

    uint64_t GetActiveType() const { return mActiveType; }
    void SetActiveType(uint64_t type) { mActiveType = type; }

protected:
    static std::vector<dsp::ModuleParameter> MakeVariantParameters()
    {
        std::vector<dsp::ModuleParameter> parameters;
        parameters.reserve(kVariantParameterCount);
        parameters.emplace_back("ModuleType", kAlternativeCount, 0.0f, 1.0f);
        parameters.emplace_back("Bypass", 2u, 0.0f, 1.0f);
        parameters.emplace_back("CopyOnBypass", 2u, 0.0f, 1.0f);
        parameters.emplace_back("CrossfadeOnBypass", 2u, 0.0f, 1.0f);
        parameters.emplace_back("FadeOnModuleChange", 2u, 0.0f, 1.0f);
        return parameters;
    }

    uint64_t mActiveType = 0;
};
} // namespace engine
