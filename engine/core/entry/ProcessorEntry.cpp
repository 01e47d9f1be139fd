#include "engine/synth/Zorvek3Factory.h"

// The library's only export. Each call returns a new factory over the synth engine, which the caller
// deletes.
extern "C" __attribute__((visibility("default"))) Processor::IProcessorFactory* GetProcessorFactory()
{
    try
    {
        return new Processor::Zorvek3Factory();
    }
    catch (...)
    {
        return nullptr;
    }
}
