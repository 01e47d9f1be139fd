#pragma once

#include "wrapperlib/src/VST3/IPluginCompatibility.h"

#include <atomic>
#include <string>

namespace WrapperLib
{
// Tells hosts that this plug-in replaces its VST2 version.
class PluginCompatibility : public Steinberg::IPluginCompatibility
{
public:
    PluginCompatibility() = default;
    PluginCompatibility(const PluginCompatibility&) = delete;
    PluginCompatibility& operator=(const PluginCompatibility&) = delete;

    Steinberg::tresult PLUGIN_API getCompatibilityJSON(Steinberg::IBStream* stream) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    // The one-line text written by getCompatibilityJSON.
    static std::string CompatibilityJSON();

private:
    virtual ~PluginCompatibility() = default;

    std::atomic<Steinberg::uint32> mRefCount {1};
};

// Creation callback of the compatibility class.
Steinberg::FUnknown* createCompatibilityInstance(void* context);
} // namespace WrapperLib
