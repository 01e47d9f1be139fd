// Answers which OpenGL renderer the display of "DISPLAY" gives, so that the editor can choose its drawing path
// without loading the GL driver into the host's process. Prints "renderer=", "version=" and "accelerated=" lines
// (accelerated is 1, 0 or -1 when the driver does not say) and exits 0, or prints "failure=" and exits 1.
#include "platform/glprobe/GlxContextFacts.h"

#include <cstdio>
#include <string>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>

namespace
{
// One line per value: line breaks in the driver's texts become spaces.
std::string OneLine(std::string text)
{
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}
} // namespace

int main()
{
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::printf("failure=no connection to the display\n");
        return 1;
    }
    const platform::GlxContextFacts facts = platform::ReadGlxContextFacts(display);
    XCloseDisplay(display);
    if (facts.version.empty())
    {
        std::printf("failure=%s\n", facts.failure.c_str());
        return 1;
    }
    std::printf("renderer=%s\nversion=%s\naccelerated=%d\n", OneLine(facts.renderer).c_str(),
                OneLine(facts.version).c_str(), facts.accelerated);
    return 0;
}
