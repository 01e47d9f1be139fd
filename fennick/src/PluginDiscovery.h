#pragma once
// Where the hosted plug-in file is looked for, and which back-end opens it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IFakeHost;
class Fennick_Parameters;

namespace fennick
{
// The absolute candidates, in order: the bundle's inner library found by the absolute-folder resource
// lookup, then under ~/.vst3, /usr/local/lib/vst3 and /usr/lib/vst3.
std::vector<std::string> PluginCandidates();

// The first candidate that opens as a regular file; every one tried before it is logged as not found.
std::string ChoosePluginFile(const std::vector<std::string>& candidates);

// Records every path opened (tests watch which files the search touches); null stops recording.
void SetPathRecorder(std::function<void(const std::string&)> recorder);

// The back-end for a file kind ("vst3"); null for a kind this module has none for.
std::unique_ptr<IFakeHost> MakeBackend(const std::string& extension, Fennick_Parameters* model,
                                       const std::string& path);

// Logs "log.conf" through the absolute-folder lookup into the process logger when found.
void ConfigureLogging(const char* category);
} // namespace fennick
