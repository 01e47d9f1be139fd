#pragma once
// What a host embedding an editor sees of X: the child windows of its window, and the protocol errors.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <cstdio>
#include <vector>

namespace testkit
{
struct ChildWindow
{
    int width;
    int height;
    int mapState;
    ::Window window;
};

inline std::vector<ChildWindow> Children(::Display* display, ::Window parent)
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
        found.push_back({attributes.width, attributes.height, attributes.map_state, children[i]});
    }
    if (children != nullptr)
        XFree(children);
    return found;
}
// Whether every pixel of the window (sampled every other row and column) has the colour of its first one:
// nothing drawn yet.
inline bool IsUniform(::Display* display, const ChildWindow& child)
{
    XImage* image = XGetImage(display, child.window, 0, 0, static_cast<unsigned>(child.width),
                              static_cast<unsigned>(child.height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return true;
    const unsigned long first = XGetPixel(image, 0, 0);
    bool uniform = true;
    for (int y = 0; y < child.height && uniform; y += 2)
        for (int x = 0; x < child.width && uniform; x += 2)
            uniform = XGetPixel(image, x, y) == first;
    XDestroyImage(image);
    return uniform;
}

// Counts X errors instead of ending the process, as hosts do. Without a window manager the toolkit asks
// for properties whose atoms nobody made: those are not counted.
class XErrorCounter
{
public:
    XErrorCounter() : mPrevious(XSetErrorHandler(&XErrorCounter::Count)) { Errors() = 0; }
    ~XErrorCounter() { XSetErrorHandler(mPrevious); }
    XErrorCounter(const XErrorCounter&) = delete;
    XErrorCounter& operator=(const XErrorCounter&) = delete;
    static std::atomic<int>& Errors()
    {
        static std::atomic<int> errors {0};
        return errors;
    }

private:
    static int Count(::Display*, XErrorEvent* event)
    {
        if (event->error_code == BadAtom && (event->request_code == 18 || event->request_code == 20))
            return 0;
        ++Errors();
        std::fprintf(stderr, "X error %d, request %d.%d\n", int(event->error_code), int(event->request_code),
                     int(event->minor_code));
        return 0;
    }
    int (*mPrevious)(::Display*, XErrorEvent*);
};
} // namespace testkit
