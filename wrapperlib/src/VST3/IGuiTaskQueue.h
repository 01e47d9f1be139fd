#pragma once
// Work that waits for the editor's GUI: each task runs once the GUI has been built.
#include <functional>

namespace WrapperLib
{
class IGuiTaskQueue
{
public:
    virtual ~IGuiTaskQueue() = default;

    virtual void QueueGuiTask(std::function<void()> task) = 0;
};
} // namespace WrapperLib
