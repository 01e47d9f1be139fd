#pragma once
// The process-wide table of the audio processors that instrument descriptions declare.
#include "basictools/CSingleton.h"

#include <cstdint>
#include <string>
#include <vector>

namespace WrapperLib
{
struct ProcessorDescriptor
{
    // The library file: libpath64 + "\" + libname + ".dll".
    std::string mType;
    // The instance name, unique in the table.
    std::string mName;
    int32_t mId = -1;
    bool mIsMain = false;
};

class ProcessorDescriptors : public CSingleton<ProcessorDescriptors>
{
public:
    // False (logged) for an empty type or name.
    bool AddDescriptor(const std::string& type, const std::string& name, bool isMain);
    // Out of range: logged, the default descriptor (id -1).
    const ProcessorDescriptor& GetDescriptor(int32_t index) const;
    // Unknown name: logged, the default descriptor.
    const ProcessorDescriptor& GetDescriptorByName(const std::string& name) const;
    // Whether a descriptor bears the name (no log).
    bool HasDescriptor(const std::string& name) const;
    // The first descriptor with the main flag; null when none has it.
    const ProcessorDescriptor* FindMainProcessor() const;
    // What a failed look-up stands for: id -1, no name, no type.
    const ProcessorDescriptor& GetFallbackDescriptor() const { return mDefaultDescriptor; }
    std::string ToString() const;

    size_t Size() const { return mDescriptors.size(); }
    std::vector<ProcessorDescriptor>::const_iterator begin() const { return mDescriptors.begin(); }
    std::vector<ProcessorDescriptor>::const_iterator end() const { return mDescriptors.end(); }

    // Drops the descriptors added after the first count ones.
    void TruncateTo(size_t count);

private:
    friend class CSingleton<ProcessorDescriptors>;
    ProcessorDescriptors() = default;

    std::vector<ProcessorDescriptor> mDescriptors;
    ProcessorDescriptor mDefaultDescriptor;
};
} // namespace WrapperLib
