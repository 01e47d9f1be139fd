#pragma once
// What a window's client drew into it, as the X server reports it (the DAMAGE extension): every drawing request's
// rectangle, in the window's coordinates. Read on the recorder's own display connection.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <vector>

namespace testkit
{
struct DamagedRect
{
    int x;
    int y;
    int width;
    int height;
};

class DamageRecorder
{
public:
    DamageRecorder(::Display* display, ::Window window) : mDisplay(display)
    {
        int error = 0;
        if (XDamageQueryExtension(display, &mEventBase, &error) == 0)
            return;
        mDamage = XDamageCreate(display, window, XDamageReportRawRectangles);
        XSync(display, False);
    }
    ~DamageRecorder()
    {
        if (mDamage != 0)
            XDamageDestroy(mDisplay, mDamage);
        XSync(mDisplay, False);
    }
    DamageRecorder(const DamageRecorder&) = delete;
    DamageRecorder& operator=(const DamageRecorder&) = delete;

    bool Usable() const { return mDamage != 0; }

    // The rectangles reported since the last call (or since the recorder was made).
    std::vector<DamagedRect> Take()
    {
        XSync(mDisplay, False);
        std::vector<DamagedRect> taken;
        while (XPending(mDisplay) > 0)
        {
            XEvent event {};
            XNextEvent(mDisplay, &event);
            if (mDamage == 0 || event.type != mEventBase + XDamageNotify)
                continue;
            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (notify.damage == mDamage)
                taken.push_back({notify.area.x, notify.area.y, notify.area.width, notify.area.height});
        }
        return taken;
    }

private:
    ::Display* mDisplay;
    int mEventBase = 0;
    Damage mDamage = 0;
};

// The smallest rectangle holding them all; zero-sized when there are none.
inline DamagedRect Union(const std::vector<DamagedRect>& rects)
{
    if (rects.empty())
        return {0, 0, 0, 0};
    int left = rects[0].x;
    int top = rects[0].y;
    int right = rects[0].x + rects[0].width;
    int bottom = rects[0].y + rects[0].height;
    for (const DamagedRect& r : rects)
    {
        left = std::min(left, r.x);
        top = std::min(top, r.y);
        right = std::max(right, r.x + r.width);
        bottom = std::max(bottom, r.y + r.height);
    }
    return {left, top, right - left, bottom - top};
}

// The pixels reported, counted once per report (overlaps counted again).
inline long long ReportedPixels(const std::vector<DamagedRect>& rects)
{
    long long pixels = 0;
    for (const DamagedRect& r : rects)
        pixels += static_cast<long long>(r.width) * r.height;
    return pixels;
}
} // namespace testkit
