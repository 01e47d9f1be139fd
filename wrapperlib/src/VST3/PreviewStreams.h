#pragma once
// The audio-preview player's two streams as the controller lets them go: each has a streaming thread of its
// own; the first may go once it is no longer in use, the second once it has finished.
#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

namespace WrapperLib
{
class PreviewStreams
{
public:
    struct Stream
    {
        explicit Stream(const juce::String& threadName) : mThread(threadName) {}
        juce::TimeSliceThread mThread;
    };

    // The controller's preview job: the first stream goes when it exists and is not in use; the second goes
    // when it has finished (the mark is lowered). Each thread is stopped first, waiting as long as it takes.
    // True when the second stream went: the job is done until the next preview.
    bool Release();

    std::unique_ptr<Stream> mFirst;
    bool mFirstInUse = false;
    std::unique_ptr<Stream> mSecond;
    std::atomic<bool> mSecondFinished {false};
};
} // namespace WrapperLib
