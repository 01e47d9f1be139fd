#pragma once

// The editor's drawing path follows the OpenGL renderer its display gives: a CPU rasteriser gets the editor's
// software drawing, a hardware renderer OpenGL. The renderer is asked by a small program in a process of its
// own, so that the host's process loads no GL driver for the question, once per display and driver: the answer
// is kept in a cache file per display whose key changes with the driver's environment and its files.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace platform
{
enum class DrawingPath
{
    Software,
    OpenGL,
};

struct RendererAnswer
{
    std::string renderer;
    std::string version;
    // 1 or 0 as the driver says; -1 when it does not.
    int accelerated = -1;
};

// Reads the "renderer=", "version=" and "accelerated=" lines of a probe's answer; false, with the answer left as
// it was, without a renderer and a version.
bool ParseRendererAnswer(const std::string& text, RendererAnswer& answer);
// The lines ParseRendererAnswer reads.
std::string FormatRendererAnswer(const RendererAnswer& answer);
// A renderer that says it is not accelerated, or whose name has llvmpipe, softpipe, swrast or "software
// rasterizer" in it (any case).
bool IsSoftwareRenderer(const RendererAnswer& answer);
// "software" and "opengl" (any case) force that path; anything else leaves the choice to the renderer.
std::optional<DrawingPath> ForcedDrawingPath(const std::string& setting);

struct DrawingRequest
{
    // A ForcedDrawingPath text.
    std::string forced;
    // The display's name, as "DISPLAY" gives it.
    std::string display;
    // The probe program's absolute path; it must pass CheckTrustedProgram.
    std::string probeProgram;
    // The folder of the cache files; none is read or written when empty.
    std::string cacheFolder;
    // "NAME=value" texts: the probe's whole environment, and a part of the key.
    std::vector<std::string> environment;
    // The folder of the system's GL libraries, whose driver files are a part of the key.
    std::string driverFolder;
    std::chrono::milliseconds timeLimit {5000};
};

struct DrawingChoice
{
    DrawingPath path = DrawingPath::OpenGL;
    // Empty when the renderer is not known.
    RendererAnswer answer;
    // How it was chosen: forced, cached, probed, or why the probe gave no answer (the path is then OpenGL).
    std::string how;
};

// Forced, else the cached answer of the display when its key matches, else the probe's answer, which is then
// cached. Without an answer the path is OpenGL (whose own version check still refuses an old driver).
DrawingChoice ChooseDrawingPath(const DrawingRequest& request);

// The key of a display's cache file: a text that changes with the environment and with the name, size or time
// of any driver file in the folder (its GL vendor libraries and its "dri" folder).
std::string RendererCacheKey(const std::vector<std::string>& environment, const std::string& driverFolder);
// The cache file of a display in the folder.
std::string RendererCacheFile(const std::string& cacheFolder, const std::string& display);

// The part of this process's environment that reaches the display and its driver: DISPLAY, XAUTHORITY, HOME,
// XDG_RUNTIME_DIR, LD_LIBRARY_PATH and the settings of Mesa, GLVND and the vendors' drivers.
std::vector<std::string> DriverEnvironment();
// The folder of the X library this process uses, beside which the GL libraries lie; empty when unknown.
std::string SystemLibraryFolder();
} // namespace platform
