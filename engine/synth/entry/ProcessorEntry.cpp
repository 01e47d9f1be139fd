#include "basictools/CLog.h"
#include "engine/synth/Zorvek3ProcessorFactory.h"

// The library's only export. Each call returns a new factory over the synth engine, which the caller
// deletes.
extern "C" __attribute__((visibility("default"))) Processor::IProcessorFactory* GetProcessorFactory()
{
    try
    {
        return new Processor::Zorvek3ProcessorFactory();
    }
    catch (...)
    {
        return nullptr;
    }
}

// The library keeps its own logger, which its Destroy only resets. When the library is unloaded (every
// processor is gone by then) the logger is freed, so that loading and unloading the library does not
// leave it behind each time. A destructor function runs before the library's static objects go.
__attribute__((destructor)) static void ReleaseLibraryLogger()
{
    CSingleton<CLog>::DeleteAtUnload();
}
