// vst3_editor_check: loads a built VST3 bundle, opens its editor in a real X window on the current display
// through a host frame that is also the host's run loop, and checks the embedding: the accepted platform
// types, one viewable child window of the view's size, the host window's visibility reaching "GUI Visible",
// no window left after removal, and no X error. Exits 0 when every check holds.

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <dlfcn.h>
#include <unistd.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>

using namespace Steinberg;

namespace
{
int gXErrors = 0;
int CountXError(::Display*, XErrorEvent* event)
{
    // Without a window manager the toolkit asks for properties whose atoms nobody made.
    if (event->error_code == BadAtom && (event->request_code == 18 || event->request_code == 20))
        return 0;
    ++gXErrors;
    std::fprintf(stderr, "X error %d, request %d.%d\n", int(event->error_code), int(event->request_code),
                 int(event->minor_code));
    return 0;
}

int gFailures = 0;
void Check(bool condition, const char* what)
{
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition)
        ++gFailures;
}

// The host frame and run loop: descriptors and timers served by Pump on this thread.
class Frame : public IPlugFrame, public Linux::IRunLoop
{
public:
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override
    {
        return view != nullptr && newSize != nullptr ? view->onSize(newSize) : kInvalidArgument;
    }
    tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        mHandlers.push_back({handler, fd});
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* handler) override
    {
        std::erase_if(mHandlers, [handler](const auto& h) { return h.first == handler; });
        return kResultTrue;
    }
    tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler, Linux::TimerInterval ms) override
    {
        mTimers.push_back({handler, ms, Clock::now()});
        return kResultTrue;
    }
    tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override
    {
        std::erase_if(mTimers, [handler](const Timer& t) { return t.handler == handler; });
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
        {
            *obj = static_cast<IPlugFrame*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid))
        {
            *obj = static_cast<Linux::IRunLoop*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    void Pump(int milliseconds)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
        while (Clock::now() < end)
        {
            std::vector<pollfd> fds;
            for (const auto& h : mHandlers)
                fds.push_back({h.second, POLLIN, 0});
            poll(fds.data(), fds.size(), 5);
            const auto handlers = mHandlers;
            for (size_t i = 0; i < fds.size() && i < handlers.size(); ++i)
                if ((fds[i].revents & POLLIN) != 0)
                    handlers[i].first->onFDIsSet(handlers[i].second);
            const auto now = Clock::now();
            const auto timers = mTimers;
            for (const Timer& t : timers)
                if (now - t.last >= std::chrono::milliseconds(t.interval))
                {
                    t.handler->onTimer();
                    for (Timer& live : mTimers)
                        if (live.handler == t.handler)
                            live.last = now;
                }
        }
    }
    size_t HandlerCount() const { return mHandlers.size() + mTimers.size(); }

private:
    using Clock = std::chrono::steady_clock;
    struct Timer
    {
        Linux::ITimerHandler* handler;
        Linux::TimerInterval interval;
        Clock::time_point last;
    };
    std::vector<std::pair<Linux::IEventHandler*, Linux::FileDescriptor>> mHandlers;
    std::vector<Timer> mTimers;
};

struct ChildWindow
{
    int width;
    int height;
    int mapState;
};

std::vector<ChildWindow> Children(::Display* display, ::Window parent)
{
    XSync(display, False);
    ::Window root = 0;
    ::Window up = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    std::vector<ChildWindow> found;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0)
        return found;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes(display, children[i], &attributes);
        found.push_back({attributes.width, attributes.height, attributes.map_state});
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// The id of the controller's parameter with that title, -1 when none is listed.
Vst::ParamID FindParameter(Vst::IEditController& controller, const char* title)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo(i, info) != kResultOk)
            continue;
        std::string text;
        for (const char16* c = info.title; *c != 0; ++c)
            text += static_cast<char>(*c);
        if (text == title)
            return info.id;
    }
    return Vst::kNoParamId;
}
} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: vst3_editor_check BUNDLE.vst3\n");
        return 2;
    }
    const std::filesystem::path bundle = std::filesystem::absolute(argv[1]);
    const std::filesystem::path library =
        bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so");
    void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", library.c_str(), dlerror());
        return 2;
    }
    using EntryFunction = bool (*)(void*);
    using FactoryFunction = IPluginFactory* (*)();
    auto moduleEntry = reinterpret_cast<EntryFunction>(dlsym(module, "ModuleEntry"));
    auto moduleExit = reinterpret_cast<bool (*)()>(dlsym(module, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFunction>(dlsym(module, "GetPluginFactory"));
    if (moduleEntry == nullptr || getFactory == nullptr || !moduleEntry(module))
    {
        std::fprintf(stderr, "the bundle has no usable entry points\n");
        return 2;
    }
    IPluginFactory* factory = getFactory();
    Vst::HostApplication host;
    Vst::IComponent* component = nullptr;
    for (int32 i = 0; factory != nullptr && i < factory->countClasses() && component == nullptr; ++i)
    {
        PClassInfo info {};
        if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
            factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&component));
    }
    if (component == nullptr || component->initialize(&host) != kResultOk)
    {
        std::fprintf(stderr, "no instrument in the bundle\n");
        return 2;
    }
    TUID controllerId {};
    Vst::IEditController* controller = nullptr;
    if (component->getControllerClassId(controllerId) == kResultOk)
        factory->createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
    else
        component->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
    if (controller == nullptr)
    {
        std::fprintf(stderr, "no controller\n");
        return 2;
    }
    const tresult initialized = controller->initialize(&host);
    if (initialized != kResultOk)
        std::printf("note: the controller's initialize answered %d\n", int(initialized));

    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const ::Window parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1280, 900, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    Frame frame;
    XSetErrorHandler(CountXError);
    IPlugView* view = controller->createView(Vst::ViewType::kEditor);
    Check(view != nullptr, "createView gives a view");
    if (view == nullptr)
        return 1;
    Check(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) == kResultTrue, "X11EmbedWindowID accepted");
    Check(view->isPlatformTypeSupported(kPlatformTypeHWND) == kResultFalse, "HWND refused");
    Check(view->isPlatformTypeSupported("X11Embed") == kResultFalse, "a prefix refused");
    Check(view->isPlatformTypeSupported(nullptr) == kResultFalse, "null refused");
    view->setFrame(&frame);
    ViewRect size;
    Check(view->getSize(&size) == kResultOk && size.getWidth() > 0 && size.getHeight() > 0, "getSize");
    Check(view->attached(reinterpret_cast<void*>(parent), kPlatformTypeX11EmbedWindowID) == kResultOk, "attached");
    Check(frame.HandlerCount() > 0, "the run loop serves the toolkit");
    bool embedded = false;
    for (int i = 0; i < 100 && !embedded; ++i)
    {
        frame.Pump(20);
        const auto children = Children(display, parent);
        embedded = children.size() == 1 && children[0].mapState == IsViewable &&
                   children[0].width == size.getWidth() && children[0].height == size.getHeight();
    }
    Check(embedded, "one viewable child window of getSize's size");

    const Vst::ParamID visible = FindParameter(*controller, "GUI Visible");
    if (visible != Vst::kNoParamId)
    {
        XUnmapWindow(display, parent);
        XSync(display, False);
        frame.Pump(300);
        Check(controller->getParamNormalized(visible) < 0.5, "an unmapped parent gives GUI Visible 0");
        XMapWindow(display, parent);
        XSync(display, False);
        frame.Pump(300);
        Check(controller->getParamNormalized(visible) > 0.5, "a mapped parent gives GUI Visible 1");
    }
    else
        std::printf("note: GUI Visible is not a listed parameter; its checks are left out\n");

    Check(view->removed() == kResultOk, "removed");
    frame.Pump(100);
    Check(Children(display, parent).empty(), "removed leaves no window");
    Check(frame.HandlerCount() == 0, "removed leaves no run-loop handler");
    view->setFrame(nullptr);
    view->release();
    frame.Pump(50);
    XSync(display, False);
    Check(gXErrors == 0, "no X error");

    controller->terminate();
    controller->release();
    component->terminate();
    component->release();
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
    if (moduleExit != nullptr)
        moduleExit();
    std::printf("%s\n", gFailures == 0 ? "all checks passed" : "checks failed");
    std::fflush(stdout);
    return gFailures == 0 ? 0 : 1;
}
