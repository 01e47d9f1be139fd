#pragma once

// The least a VST3 host offers a plug-in while it initializes: its name and nothing more.
// Header only: include it where the VST3 SDK's interfaces are on the include path.
#include <pluginterfaces/vst/ivsthostapplication.h>

#include <cstring>

namespace testkit
{
class NamedVst3Host : public Steinberg::Vst::IHostApplication
{
public:
    explicit NamedVst3Host(const char* name) : mName(name) {}
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override
    {
        std::memset(name, 0, sizeof(Steinberg::Vst::String128));
        for (size_t i = 0; mName[i] != '\0' && i + 1 < 128; ++i)
            name[i] = static_cast<Steinberg::Vst::TChar>(static_cast<unsigned char>(mName[i]));
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IHostApplication::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid))
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    const char* mName;
};
} // namespace testkit
