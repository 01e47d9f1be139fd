#pragma once

#include <string>

// Gives the calling thread a name (UTF-8) visible in debuggers.
void SetCurrentThreadName(const std::string& utf8Name);
