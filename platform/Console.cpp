/*
 * Tests standard output for a terminal and sends debug text to standard error.
 */
#include "platform/Console.h"

#include <cstdio>
#include <cstring>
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
        const size_t length = std::strlen(text);
        // Empty text still produces a line, and text already ending in a newline gets no second
        // one.
        if (length == 0 || text[length - 1] != '\n')
            std::fputc('\n', stderr);
        std::fflush(stderr);
    }
}

void SetConsoleOutputUtf8() {}
} // namespace platform
