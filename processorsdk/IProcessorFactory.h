#pragma once

#include <cstdint>

namespace Processor
{
class IProcessor_V9;

// What the DSP library's GetProcessorFactory returns. After its virtual table the object holds three
// zero-terminated texts, which the plug-in reads directly.
class IProcessorFactory
{
public:
    static constexpr uint32_t kTextSize = 256;
    static constexpr uint32_t kInterfaceVersion = 9;

    IProcessorFactory() = default;
    IProcessorFactory(const IProcessorFactory&) = delete;
    IProcessorFactory& operator=(const IProcessorFactory&) = delete;

    // The processor interface version the factory creates.
    virtual uint32_t GetInterfaceVersion() noexcept { return kInterfaceVersion; }
    // A new processor, or null on failure. The caller deletes it through its virtual destructor.
    virtual IProcessor_V9* CreateProcessor() noexcept = 0;
    virtual ~IProcessorFactory() = default;

    const char* GetVersionText() const noexcept { return mVersion; }
    const char* GetVendorText() const noexcept { return mVendor; }
    const char* GetProductNameText() const noexcept { return mProductName; }

protected:
    char mVersion[kTextSize] = {};
    char mVendor[kTextSize] = {};
    char mProductName[kTextSize] = {};
};

// The C entry point of a DSP library.
using GetProcessorFactoryFunction = IProcessorFactory* (*)();
} // namespace Processor
