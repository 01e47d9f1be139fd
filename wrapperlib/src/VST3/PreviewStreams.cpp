/*
 * Lets go of the two preview streams, ending each one's thread before its object is freed.
 */
#include "wrapperlib/src/VST3/PreviewStreams.h"

namespace WrapperLib
{
namespace
{
void Stop(std::unique_ptr<PreviewStreams::Stream>& stream)
{
    stream->mThread.stopThread(-1);
    stream.reset();
}
} // namespace

bool PreviewStreams::Release()
{
    if (mFirst != nullptr && !mFirstInUse)
        Stop(mFirst);
    if (!mSecondFinished.load())
        return false;
    if (mSecond != nullptr)
        Stop(mSecond);
    // Lowered even when there was no second stream, so one raised mark gives one true answer.
    mSecondFinished.store(false);
    return true;
}
} // namespace WrapperLib
