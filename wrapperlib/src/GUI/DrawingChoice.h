#pragma once

// The drawing path of this process's editors: chosen once, at the first editor view, from the "ZORVEK_DRAWING"
// environment setting, else the "Drawing" preference ("software" or "opengl" force that path), else the
// renderer the display gives, as the renderer probe beside the module answers it. The choice is logged once.

#include "platform/runloop/RendererChoice.h"

#include <string>

namespace WrapperLib
{
// The probe program's file name, in the module's folder of the bundle.
inline constexpr const char* kRendererProbeName = "zorvek3_renderer_probe";

// The choice made at the first call; later calls answer it whatever their preference. Message thread.
const platform::DrawingChoice& ProcessDrawingChoice(const std::string& preference);

// The request the process's choice makes: the module's probe, the user's "tmp" folder as the cache's folder.
platform::DrawingRequest ProcessDrawingRequest(const std::string& preference);

// The log line of a choice.
std::string DescribeDrawingChoice(const platform::DrawingChoice& choice);
} // namespace WrapperLib
