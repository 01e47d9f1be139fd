#include "platform/Console.h"

#include <cstdio>
#include <unistd.h>

namespace platform
{
bool StdoutIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

void DebuggerOutput(const char* text)
{
    if (text != nullptr)
    {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

void SetConsoleOutputUtf8()
{
}
} // namespace platform
