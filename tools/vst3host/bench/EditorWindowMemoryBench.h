#pragma once
// The editor's memory in a real window: each case measures in a fresh process of the benchmark program.

#include <optional>

namespace editormemory
{
// Called first in main, before anything changes the environment: the program and the display the cases use.
void Remember();
// In a measuring process (the program started with the case's option): measures, prints the figures and
// answers the exit code; nothing otherwise.
std::optional<int> RunEditorMemoryProcess(int argc, char** argv);
} // namespace editormemory
