#pragma once
// The plug-in's parameter values as a host reads them, for comparing two moments of an instance.
#include "tools/vst3host/HeadlessHost.h"

#include <string>
#include <vector>

namespace vst3hosttest
{
// The values of the plug-in's own parameters as the host reads them, the program parameters left out.
inline std::vector<float> Values(vst3host::HeadlessHost& host)
{
    std::vector<float> values;
    for (auto* parameter : host.Plugin().getParameters())
    {
        const std::string name = parameter->getName(1024).toStdString();
        values.push_back(name.rfind("VST_ProgramChange_", 0) == 0 ? 0.0f : parameter->getValue());
    }
    return values;
}
} // namespace vst3hosttest
