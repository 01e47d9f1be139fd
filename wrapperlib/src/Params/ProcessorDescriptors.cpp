#include "wrapperlib/src/Params/ProcessorDescriptors.h"

#include "basictools/CLog.h"

namespace WrapperLib
{
bool ProcessorDescriptors::AddDescriptor(const std::string& type, const std::string& name, bool isMain)
{
    if (type.empty() || name.empty())
    {
        CLOG("description", LogLevel::Error, "empty id or type of descriptor");
        return false;
    }
    ProcessorDescriptor descriptor;
    descriptor.mType = type;
    descriptor.mName = name;
    descriptor.mId = static_cast<int32_t>(mDescriptors.size());
    descriptor.mIsMain = isMain;
    mDescriptors.push_back(std::move(descriptor));
    return true;
}

const ProcessorDescriptor& ProcessorDescriptors::GetDescriptor(int32_t index) const
{
    if (index >= 0 && static_cast<size_t>(index) < mDescriptors.size())
        return mDescriptors[static_cast<size_t>(index)];
    CLOG("description", LogLevel::Error, "parameter not found");
    return mDefaultDescriptor;
}

const ProcessorDescriptor& ProcessorDescriptors::GetDescriptorByName(const std::string& name) const
{
    for (const ProcessorDescriptor& descriptor : mDescriptors)
        if (descriptor.mName == name)
            return descriptor;
    CLOG("description", LogLevel::Error, "ProcessorDescriptors: processor not found: ", name);
    return mDefaultDescriptor;
}

bool ProcessorDescriptors::HasDescriptor(const std::string& name) const
{
    for (const ProcessorDescriptor& descriptor : mDescriptors)
        if (descriptor.mName == name)
            return true;
    return false;
}

const ProcessorDescriptor* ProcessorDescriptors::FindMainProcessor() const
{
    for (const ProcessorDescriptor& descriptor : mDescriptors)
        if (descriptor.mIsMain)
            return &descriptor;
    return nullptr;
}

std::string ProcessorDescriptors::ToString() const
{
    std::string text;
    for (size_t i = 0; i < mDescriptors.size(); ++i)
    {
        const ProcessorDescriptor& d = mDescriptors[i];
        text += "ProcessorDescriptor idx" + std::to_string(i) + " Type:" + d.mType + " Name:" + d.mName +
                " Id:" + std::to_string(d.mId) + "\n";
    }
    return text;
}

void ProcessorDescriptors::TruncateTo(size_t count)
{
    if (count < mDescriptors.size())
        mDescriptors.resize(count);
}
} // namespace WrapperLib
