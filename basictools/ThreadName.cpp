#include "basictools/ThreadName.h"

#include "platform/ThreadInfo.h"

void SetCurrentThreadName(const std::string& utf8Name)
{
    platform::SetNativeThreadName(utf8Name);
}
