#include "wrapperlib/src/GUI/DrawingChoice.h"

#include "jucevelmoralib/src/Preset/UserDataFolders.h"
#include "platform/ProcessMemory.h"
#include "platform/SharedLibrary.h"

#include "basictools/CLog.h"

#include <cstdlib>
#include <optional>

namespace WrapperLib
{
platform::DrawingRequest ProcessDrawingRequest(const std::string& preference)
{
    platform::DrawingRequest request;
    const char* forced = std::getenv("ZORVEK_DRAWING");
    request.forced = forced != nullptr && *forced != '\0' ? std::string(forced) : preference;
    if (const char* display = std::getenv("DISPLAY"))
        request.display = display;
    const std::string module = platform::ModuleFileOf(reinterpret_cast<const void*>(&ProcessDrawingRequest));
    if (!module.empty())
        request.probeProgram = module.substr(0, module.find_last_of('/') + 1) + kRendererProbeName;
    request.environment = platform::DriverEnvironment();
    request.driverFolder = platform::SystemLibraryFolder();
    return request;
}

std::string DescribeDrawingChoice(const platform::DrawingChoice& choice)
{
    std::string text = choice.path == platform::DrawingPath::Software ? "Drawing in software" : "Drawing with OpenGL";
    if (!choice.answer.renderer.empty())
        text += ", renderer \"" + choice.answer.renderer + "\" (" + choice.answer.version + ")";
    else
        text += ", renderer unknown";
    return text + ": " + choice.how;
}

const platform::DrawingChoice& ProcessDrawingChoice(const std::string& preference)
{
    static std::optional<platform::DrawingChoice> choice;
    if (!choice)
    {
        platform::DrawingRequest request = ProcessDrawingRequest(preference);
        if (!platform::ForcedDrawingPath(request.forced))
            request.cacheFolder = JuceVelmoraLib::GetUserTmpFolder();
        choice = platform::ChooseDrawingPath(request);
        CLOG("gui", LogLevel::Notice, DescribeDrawingChoice(*choice));
        // The OpenGL drawing's large buffers (the driver's textures and frames, the toolkit's images) are made and
        // freed on the renderer's and the driver's threads at each opening: mapped on their own, a closing gives
        // them back instead of leaving them in those threads' heaps.
        if (choice->path == platform::DrawingPath::OpenGL)
            platform::KeepLargeBlocksMapped();
    }
    return *choice;
}
} // namespace WrapperLib
