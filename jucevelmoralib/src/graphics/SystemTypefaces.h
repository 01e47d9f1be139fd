#pragma once

#include <string>
#include <vector>

namespace JuceVelmoraLib::SystemTypefaces
{
// The names of the typefaces installed on the system, listed once per process. The toolkit scans every font
// folder when a font is first used; StartListing has that scan done on a worker thread while the first
// editor's view and window are made, so that the build finds it done or nearly. Until the
// worker ended, nothing else may use a font: Names and Wait are the gates, to be passed before the first font
// use of an editor.

// Starts the worker unless the list is made or being made. Any thread.
void StartListing();
// Waits for a running worker. Any thread.
void Wait();
// Whether the list is made or being made. Any thread.
bool Started();
// The installed typeface names, made on this thread when no worker was started.
const std::vector<std::string>& Names();
} // namespace JuceVelmoraLib::SystemTypefaces
