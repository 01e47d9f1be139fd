#pragma once

namespace platform
{
// True when standard output is a terminal (ANSI colour sequences are then understood).
bool StdoutIsTerminal();

// Debugger output: written to standard error on this platform, as one line.
void DebuggerOutput(const char* text);

// Switches the console's output code page to UTF-8 (terminals here are UTF-8 already).
void SetConsoleOutputUtf8();
} // namespace platform
