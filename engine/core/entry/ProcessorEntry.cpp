#include "engine/core/Zorvek3ProcessorFactory.h"

// The library's only export. Each call returns a new factory, which the caller deletes.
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
