// The VST2 entry points of the plug-in module.
#include "platform/Vst2Abi.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"
#include "wrapperlib/src/VST3/PluginClasses.h"
#include "wrapperlib/src/VST3/PluginFactoryEntry.h"
#include "wrapperlib/src/VST3/Vst2Wrapper.h"

namespace
{
Vst2Abi::AEffect* CreateVst2Effect(Vst2Abi::audioMasterCallback host)
{
    if (host == nullptr)
        return nullptr;
    try
    {
        // A host that answers 0 to the version query gets no effect, and the factory is never
        // asked for.
        if (host(nullptr, Vst2Abi::audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
            return nullptr;
        Steinberg::IPluginFactory* factory = WrapperLib::GetPluginFactory();
        if (factory == nullptr)
            return nullptr;
        // May yield null, which the return below passes on; the factory reference taken here is
        // released in both cases.
        Vst2Abi::AudioEffectX* effect = Steinberg::Vst::Vst2Wrapper::create(
            factory, WrapperLib::kInstrumentClassId, static_cast<Vst2Abi::VstInt32>(WrapperLib::kVst2UniqueId), host);
        // The wrapper keeps its own reference to the factory.
        factory->release();
        return effect ? effect->getAeffect() : nullptr;
    }
    catch (...)
    {
        // The callers are C entry points, so every exception ends here as a log entry and a null
        // effect instead of unwinding into the host.
        WrapperLib::LogEntryPointException(__FILE__, __LINE__);
        return nullptr;
    }
}
} // namespace

extern "C"
{
    __attribute__((visibility("default"))) Vst2Abi::AEffect* VSTPluginMain(Vst2Abi::audioMasterCallback host)
    {
        return CreateVst2Effect(host);
    }

    // The same entry under a second exported name; both give the host an identical result.
    __attribute__((visibility("default"))) Vst2Abi::AEffect* MAIN(Vst2Abi::audioMasterCallback host)
    {
        return CreateVst2Effect(host);
    }
}
