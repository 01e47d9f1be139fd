// Preloaded into Ardour's Lua session by the Ardour check: the variable "ZORVEK_HEAP_IN_USE_KB" reads as the KB
// the allocator hands out at that moment (every arena and mapped block), which the session's script reads with
// os.getenv. Every other name is looked up in the environment as before. The heap in use does not move with the
// pages the allocator keeps of freed memory, which the resident size does by hundreds of KB from run to run.
#include <malloc.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace
{
constexpr char kProbeName[] = "ZORVEK_HEAP_IN_USE_KB";
// The last answer; the script reads it before it asks again.
char gAnswer[32];
} // namespace

extern "C" __attribute__((visibility("default"))) char* getenv(const char* name)
{
    if (name == nullptr || *name == '\0')
        return nullptr;
    if (std::strcmp(name, kProbeName) == 0)
    {
        const struct mallinfo2 info = mallinfo2();
        std::snprintf(gAnswer, sizeof gAnswer, "%zu", (info.uordblks + info.hblkhd) / 1024);
        return gAnswer;
    }
    const size_t length = std::strlen(name);
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
        if (std::strncmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    return nullptr;
}
