// Parameter mapping files: the bytes as "mapping.pref.xml" read by the mapping manager of a small instrument
// (its families, blocks, destinations and controller layouts), and a file it takes set up for slot 0.
#include "tools/fuzz/FuzzScratch.h"

#include "testkit/MappingRig.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace testkit::mapping;
    const std::string path = fuzz::WriteInput("resources/mapping.pref.xml", data, size).string();
    EnsureInstrument();
    FakeParams params;
    AddParameters(params, kInstrument, kMacros);
    FakeHost host;
    WrapperLib::ParamMappingMgr manager(params, &host.mUndo);
    host.Attach(manager);
    manager.SetMappingFilePath(path);
    manager.SetControllerNames({"Keys 49"});
    if (manager.Init(kInstrument) && manager.InitializeSlot(0, kInstrument, true))
        manager.SwapSlotMappings(0);
    return 0;
}
