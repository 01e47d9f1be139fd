// The renderer choice's cache file: the bytes as the display's cache file, behind the key line of the request
// when the first byte is odd. A cached answer is taken only behind its own key and with a renderer line and a
// version, and the path follows it; anything else leaves the choice to the probe, which cannot run here.
#include "tools/fuzz/FuzzScratch.h"

#include "platform/runloop/RendererChoice.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::DrawingRequest request;
    request.display = "fuzz:0";
    request.cacheFolder = (fuzz::Scratch().Path() / "renderer").string();
    request.probeProgram = "/nonexistent/renderer-probe";
    request.environment = {"DISPLAY=fuzz:0"};
    const std::string key = platform::RendererCacheKey(request.environment, request.driverFolder);
    std::string text(reinterpret_cast<const char*>(data), size);
    if (size > 0 && (data[0] & 1) != 0)
        text = "key=" + key + "\n" + text.substr(1);
    const std::string file = platform::RendererCacheFile(request.cacheFolder, request.display);
    const std::string relative = std::filesystem::relative(file, fuzz::Scratch().Path()).string();
    fuzz::WriteInput(relative, reinterpret_cast<const uint8_t*>(text.data()), text.size());

    const platform::DrawingChoice choice = platform::ChooseDrawingPath(request);
    if (choice.how == "cached")
    {
        if (text.rfind("key=" + key + "\n", 0) != 0)
            fuzz::Fail("an answer was taken from a cache file of another key");
        // The renderer's line may name none (an empty string from the driver); the version must be there.
        if (choice.answer.version.empty())
            fuzz::Fail("a cached answer without a version was taken");
        const bool software = platform::IsSoftwareRenderer(choice.answer);
        if ((choice.path == platform::DrawingPath::Software) != software)
            fuzz::Fail("the path does not follow the cached renderer");
    }
    else if (choice.path != platform::DrawingPath::OpenGL || choice.how.rfind("the renderer probe cannot", 0) != 0)
        fuzz::Fail("without a cached answer the choice is not left to the probe");
    return 0;
}
