#pragma once
// Loads the DSP library and makes its processor factories.
#include "basictools/DynamicLibrary.h"
#include "processorsdk/IProcessorFactory.h"

#include <memory>
#include <string>

namespace WrapperLib
{
// The factories of one processor library. Both are null whenever the processor factory is null.
// They must be destroyed before the library that made them is unloaded.
struct ProcessorFactories
{
    std::unique_ptr<Processor::IProcessorFactory> mPreProcessorFactory;
    std::unique_ptr<Processor::IProcessorFactory> mProcessorFactory;
};

// Unloads whatever library is still held, loads the one at the absolute path and creates its factories
// through "GetPreProcessorFactory" (optional) and "GetProcessorFactory" (required). Never throws: every
// failure gives the null pair and a log line in category "process". A loaded library stays loaded.
ProcessorFactories LoadProcessorLibrary(Velmora::DynamicLibrary& library, const std::string& path);
} // namespace WrapperLib
