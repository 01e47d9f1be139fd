#pragma once

#include <cstddef>
#include <cstdint>

namespace Processor
{
// Implemented by the plug-in and handed to the processor's Init.
class IProcessorHandler
{
public:
    enum LogType : int32_t
    {
        kLogNotice = 0,
        kLogWarning = 1,
        kLogError = 2,
    };

    // type: 1 warning, 2 error, anything else notice.
    virtual void Log(const char* text, int32_t type) noexcept = 0;
    virtual void DumpData(const void* data, std::size_t length) noexcept = 0;
    virtual ~IProcessorHandler() = default;
};
} // namespace Processor
