#pragma once
// The editor of a VST3 bundle pictured to a PNG file, without a window or a display.
#include <string>

namespace vst3host
{
// 0: written; 1: written, but the GUI failed to build (the picture shows its error screen); 2: nothing
// written, with error set.
int WriteEditorPng(const std::string& bundlePath, const std::string& pngPath, float scale, const std::string& page,
                   std::string& error);
} // namespace vst3host
