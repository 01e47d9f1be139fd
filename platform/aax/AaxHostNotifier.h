#pragma once
// The AAX wrapper's gesture hook in a hosted plug-in's editor. The wrapper finds the AAXHostNotifier base of
// the editor view by run-time type and sets its first member; the view then reports presses, drags and
// releases on its parameter controls, so the AAX host can apply its own modifier-key gestures.
#include <cstdint>

class IAAXHost
{
public:
    enum MouseEventKind : int32_t
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseDrag = 2
    };
    virtual void NotifyParameterMouseEvent(int32_t parameterId, int32_t kind) = 0;

protected:
    ~IAAXHost() = default;
};

class AAXHostNotifier
{
public:
    IAAXHost* mAAXHost = nullptr;
    virtual ~AAXHostNotifier() = default;
};
