// The preview job over the player's two streams: the first goes once it is not in use, the second once it
// has finished, and only then is the job done; the controller of this product makes no player.
#include "wrapperlib/src/VST3/PreviewStreams.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include <gtest/gtest.h>

using WrapperLib::PreviewStreams;

TEST(PreviewStreams, EachStreamGoesWhenItIsFreeAndTheJobEndsWithTheFinishedOne)
{
    const struct
    {
        const char* name;
        bool firstInUse;
        bool secondFinished;
        bool firstGoes;
        bool done;
    } cases[] = {
        {"first in use, second playing", true, false, false, false},
        {"first free, second playing", false, false, true, false},
        {"first in use, second finished", true, true, false, true},
        {"both free", false, true, true, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PreviewStreams streams;
        streams.mFirst = std::make_unique<PreviewStreams::Stream>("Streaming Temp Thread");
        streams.mSecond = std::make_unique<PreviewStreams::Stream>("Streaming Thread");
        streams.mFirst->mThread.startThread();
        streams.mSecond->mThread.startThread();
        streams.mFirstInUse = c.firstInUse;
        streams.mSecondFinished = c.secondFinished;
        EXPECT_EQ(streams.Release(), c.done);
        EXPECT_EQ(streams.mFirst == nullptr, c.firstGoes);
        EXPECT_EQ(streams.mSecond == nullptr, c.done);
        EXPECT_FALSE(streams.mSecondFinished.load());
        // A stream left in place still runs its thread.
        if (streams.mSecond != nullptr)
        {
            EXPECT_TRUE(streams.mSecond->mThread.isThreadRunning());
        }
    }
    // Without streams the job ends as soon as the finished mark is up.
    PreviewStreams empty;
    EXPECT_FALSE(empty.Release());
    empty.mSecondFinished = true;
    EXPECT_TRUE(empty.Release());
}

namespace
{
class PreviewController : public ctltest::ControllerFixture
{};
} // namespace

TEST_F(PreviewController, ThisInstrumentMakesNoPlayerAndItsPreviewJobStopsAtOnce)
{
    Initialize();
    EXPECT_FALSE(mController->UsesAudioPreview());
    EXPECT_FALSE(mController->HasAudioPreview());
    mController->ReleasePreviewStreams();
    EXPECT_FALSE(mController->HasAudioPreview());
}
