// Opens the bundle's editor in a plain X window on a display without a window manager, with Xlib's default
// error handler in place, which ends the process at any X error it receives; lets the editor draw and run its
// timers for a while, then closes it; as many times as asked, each with a new view. Exits 0 when the editor
// opened, ran and closed every time.
// Usage: bare_display_editor BUNDLE [SECONDS] [OPENINGS]
#include "tools/vst3host/EditorPng.h"

#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <X11/Xlib.h>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: bare_display_editor BUNDLE [SECONDS] [OPENINGS]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 3.0;
    const int openings = argc > 3 ? std::atoi(argv[3]) : 1;
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    const int screen = DefaultScreen(display);
    const ::Window parent = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 1200, 760, 0,
                                                BlackPixel(display, screen), BlackPixel(display, screen));
    XMapWindow(display, parent);
    XSync(display, False);

    std::string error;
    std::unique_ptr<vst3host::BundleModule> module = vst3host::BundleModule::Load(argv[1], error);
    std::unique_ptr<vst3host::EditorInstance> instance;
    for (int opening = 1; opening <= openings; ++opening)
    {
        // Even openings reuse the instance, odd ones make a new one, as a host does when a project is reopened.
        if (instance == nullptr || opening % 2 == 1)
        {
            instance.reset();
            instance = module != nullptr ? vst3host::EditorInstance::Create(*module, error) : nullptr;
        }
        Steinberg::IPlugView* view = instance != nullptr ? instance->CreateView() : nullptr;
        if (view == nullptr)
        {
            std::fprintf(stderr, "no editor: %s\n", error.c_str());
            return 2;
        }
        // No frame, so no host run loop: the plug-in serves its toolkit from its own thread meanwhile.
        if (view->attached(reinterpret_cast<void*>(parent), Steinberg::kPlatformTypeX11EmbedWindowID) !=
            Steinberg::kResultOk)
        {
            std::fprintf(stderr, "the editor refused the window at opening %d\n", opening);
            view->release();
            return 1;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            while (XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        view->removed();
        view->release();
        std::printf("opening %d: the editor opened, ran and closed\n", opening);
        std::fflush(stdout);
    }
    instance.reset();
    module.reset();
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
    return 0;
}
