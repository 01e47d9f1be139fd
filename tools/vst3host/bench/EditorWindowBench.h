#pragma once
// The idle editor in a real window: each case measures in a fresh process of the benchmark program.

#include <optional>

namespace editorwindow
{
// Called first in main, before anything changes the environment: the program and the display the cases use.
void Remember();
// In a measuring process (the program started with the case's option): measures, prints the figures and
// answers the exit code; nothing otherwise.
std::optional<int> RunIdleEditorProcess(int argc, char** argv);
} // namespace editorwindow
