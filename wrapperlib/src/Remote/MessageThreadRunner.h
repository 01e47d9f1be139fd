#pragma once
// How the console hands work to the GUI message thread: JUCE's message queue by default, a test thread in
// tests.
#include <functional>
#include <memory>

namespace WrapperLib
{
class IMessageThreadRunner
{
public:
    virtual ~IMessageThreadRunner() = default;
    // Whether a message thread exists to run tasks.
    virtual bool IsAvailable() = 0;
    virtual bool IsMessageThread() = 0;
    // Queues the task; false when the queue did not take it.
    virtual bool Post(std::function<void()> task) = 0;
};

// JUCE's message manager (never created here).
std::shared_ptr<IMessageThreadRunner> MakeJuceMessageThreadRunner();
} // namespace WrapperLib
