#include "fennick/src/PluginDiscovery.h"
#include "fennick/src/vst2/CFakeHostVST2.h"
#include "fennick/src/vst3/CFakeHostVST3.h"

namespace fennick
{
std::unique_ptr<IFakeHost> MakeBackend(const std::string& extension, Fennick_Parameters* model, const std::string& path)
{
    if (extension == "vst3")
        return std::make_unique<CFakeHostVST3>(model, path);
    // The VST2 form is the same module, entered through VSTPluginMain.
    if (extension == "vst")
        return std::make_unique<CFakeHostVST2>(model, path);
    return nullptr;
}
} // namespace fennick
