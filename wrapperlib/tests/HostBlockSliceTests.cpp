// Stretches of a long host block: each sees its own samples, events, parameter curves and transport.
#include "wrapperlib/src/VST3/HostBlockSlice.h"
#include "wrapperlib/src/VST3/HostProcessBuffers.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using WrapperLib::FixedEventList;
using WrapperLib::FixedParameterChanges;
using WrapperLib::HostBlockSlice;

namespace
{
// Not a multiple of the 4096 samples the tests cut: two full stretches leave a last one of 10000 -
// 8192 = 1808, so the short end of a block is covered too.
constexpr int32 kHostSamples = 10000;

// Holds one complete host block for each test. mHost refers to the buses, events, changes and
// transport by raw pointer, and they are members here so that they live as long as it does.
class HostBlockSliceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSlice.Prepare(64, 8);
        mEvents.Prepare(64);
        mOutputEvents.Prepare(64);
        mChanges.Prepare(8, 8);
        // The channels get their size before their addresses are taken below, because assign may
        // move the storage.
        for (auto& channel : mChannels)
            channel.assign(kHostSamples, 0.0f);
        mPointers = {mChannels[0].data(), mChannels[1].data()};
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mPointers.data();
        // In VST3 these flags say which fields of the context are valid, so the tempo, time
        // signature and positions set below count only together with them.
        mContext.state = ProcessContext::kPlaying | ProcessContext::kTempoValid | ProcessContext::kBarPositionValid |
                         ProcessContext::kTimeSigValid | ProcessContext::kProjectTimeMusicValid;
        mContext.sampleRate = 48000.0;
        mContext.tempo = 120.0;
        mContext.timeSigNumerator = 4;
        mContext.timeSigDenominator = 4;
        // The positions agree with each other: 96000 samples at 48 kHz are 2 seconds, which at 120
        // beats per minute are 4 quarter notes, the start of the second 4/4 bar.
        mContext.projectTimeSamples = 96000;
        mContext.projectTimeMusic = 4.0;
        mContext.barPositionMusic = 4.0;
        mHost.numSamples = kHostSamples;
        mHost.numOutputs = 1;
        mHost.outputs = &mBus;
        mHost.inputEvents = &mEvents;
        mHost.outputEvents = &mOutputEvents;
        mHost.inputParameterChanges = &mChanges;
        mHost.processContext = &mContext;
    }

    // The offset goes in unchecked, which lets a test place notes before or after the host block.
    void AddNote(int32 offset, int16 pitch)
    {
        Event event {};
        event.type = Event::kNoteOnEvent;
        event.sampleOffset = offset;
        event.noteOn.pitch = pitch;
        event.noteOn.velocity = 0.5f;
        mEvents.addEvent(event);
    }

    void AddCurve(ParamID id, const std::vector<std::pair<int32, double>>& points)
    {
        int32 index = 0;
        IParamValueQueue* queue = mChanges.addParameterData(id, index);
        // A failed ASSERT leaves only this helper, not the test that called it. It also needs a
        // function returning void, which is why the helper gives nothing back.
        ASSERT_NE(queue, nullptr);
        for (const auto& [offset, value] : points)
            queue->addPoint(offset, value, index);
    }

    // Reads every event as a note-on without checking its type, so it fits only lists filled by
    // AddNote. The check inside is an EXPECT because an ASSERT cannot be used in a function that
    // returns a value.
    static std::vector<std::pair<int32, int16>> Notes(ProcessData& data)
    {
        std::vector<std::pair<int32, int16>> notes;
        for (int32 i = 0; i < data.inputEvents->getEventCount(); ++i)
        {
            Event event {};
            EXPECT_EQ(data.inputEvents->getEvent(i, event), kResultOk);
            notes.emplace_back(event.sampleOffset, event.noteOn.pitch);
        }
        return notes;
    }

    // A missing parameter and a queue without points both give an empty result. Tests that must
    // tell them apart also check getParameterCount.
    static std::vector<std::pair<int32, double>> Curve(ProcessData& data, ParamID id)
    {
        for (int32 q = 0; q < data.inputParameterChanges->getParameterCount(); ++q)
        {
            IParamValueQueue* queue = data.inputParameterChanges->getParameterData(q);
            if (queue->getParameterId() != id)
                continue;
            std::vector<std::pair<int32, double>> points;
            for (int32 i = 0; i < queue->getPointCount(); ++i)
            {
                int32 offset = 0;
                ParamValue value = 0.0;
                EXPECT_EQ(queue->getPoint(i, offset, value), kResultOk);
                points.emplace_back(offset, value);
            }
            return points;
        }
        return {};
    }

    HostBlockSlice mSlice;
    FixedEventList mEvents;
    FixedEventList mOutputEvents;
    FixedParameterChanges mChanges;
    std::array<std::vector<float>, 2> mChannels;
    std::array<float*, 2> mPointers {};
    AudioBusBuffers mBus {};
    ProcessContext mContext {};
    ProcessData mHost {};
};
} // namespace

TEST_F(HostBlockSliceTest, EachStretchGetsItsSamplesAndEventsWithOffsetsFromItsStart)
{
    // The offsets sit on both sides of the borders: 4095 is the last sample of the first stretch,
    // 4096 the first of the second and 8191 its last. -3 and 12000 lie outside the host block.
    for (const auto& [offset, pitch] :
         std::vector<std::pair<int32, int16>> {{-3, 1}, {0, 2}, {4095, 3}, {4096, 4}, {8191, 5}, {9000, 6}, {12000, 7}})
        AddNote(offset, pitch);

    ProcessData& first = mSlice.Cut(mHost, 0, 4096);
    EXPECT_EQ(first.numSamples, 4096);
    EXPECT_EQ(first.outputs[0].channelBuffers32[1], mChannels[1].data());
    // The note before the block goes to the first stretch and keeps its offset of -3; it is not
    // moved to 0.
    EXPECT_EQ(Notes(first), (std::vector<std::pair<int32, int16>> {{-3, 1}, {0, 2}, {4095, 3}}));

    ProcessData& second = mSlice.Cut(mHost, 4096, 4096);
    EXPECT_EQ(second.outputs[0].channelBuffers32[0], mChannels[0].data() + 4096);
    EXPECT_EQ(Notes(second), (std::vector<std::pair<int32, int16>> {{0, 4}, {4095, 5}}));

    // Events stamped past the host block belong to its last stretch, as they belong to its last sample.
    ProcessData& last = mSlice.Cut(mHost, 8192, kHostSamples - 8192);
    EXPECT_EQ(last.numSamples, kHostSamples - 8192);
    // 9000 - 8192 = 808 and 12000 - 8192 = 3808. The second is beyond the stretch's 1808 samples,
    // so late offsets are shifted but not clamped.
    EXPECT_EQ(Notes(last), (std::vector<std::pair<int32, int16>> {{808, 6}, {3808, 7}}));

    // What the engines send out lands at its place in the host block.
    Event out {};
    out.type = Event::kNoteOffEvent;
    out.sampleOffset = 10;
    EXPECT_EQ(last.outputEvents->addEvent(out), kResultOk);
    Event seen {};
    ASSERT_EQ(mOutputEvents.getEvent(0, seen), kResultOk);
    // The stretch starts at 8192, so its offset 10 becomes 8202 in the host's own list.
    EXPECT_EQ(seen.sampleOffset, 8202);
    EXPECT_FALSE(mSlice.TakeOverflow());
}

TEST_F(HostBlockSliceTest, ParameterCurvesKeepTheirShapeAcrossStretches)
{
    // Parameter 7 has a ramp across each border, at 4096 and at 8192. Parameter 8 is finished
    // within the first stretch, and the only point of 9 falls exactly on a border.
    AddCurve(7, {{1000, 0.2}, {5096, 0.6}, {9000, 1.0}});
    AddCurve(8, {{100, 0.9}});
    AddCurve(9, {{4096, 0.3}});

    ProcessData& first = mSlice.Cut(mHost, 0, 4096);
    // Parameters 7 and 8. The point of 9 at 4096 is already the first sample of the next stretch.
    EXPECT_EQ(first.inputParameterChanges->getParameterCount(), 2);
    EXPECT_EQ(Curve(first, 7), (std::vector<std::pair<int32, double>> {{1000, 0.2}}));
    EXPECT_EQ(Curve(first, 8), (std::vector<std::pair<int32, double>> {{100, 0.9}}));

    // A ramp running into the stretch starts it at its value there; a finished change is not sent again.
    ProcessData& second = mSlice.Cut(mHost, 4096, 4096);
    EXPECT_EQ(second.inputParameterChanges->getParameterCount(), 2);
    const auto ramp = Curve(second, 7);
    ASSERT_EQ(ramp.size(), 2u);
    EXPECT_EQ(ramp[0].first, 0);
    // The ramp from 1000 to 5096 is 4096 samples long and the border lies 3096 samples into it,
    // which gives about 0.502. The tolerance allows for rounding in the interpolation.
    EXPECT_NEAR(ramp[0].second, 0.2 + 0.4 * 3096.0 / 4096.0, 1e-12);
    EXPECT_EQ(ramp[1], (std::pair<int32, double> {1000, 0.6}));
    EXPECT_EQ(Curve(second, 9), (std::vector<std::pair<int32, double>> {{0, 0.3}}));

    ProcessData& last = mSlice.Cut(mHost, 8192, kHostSamples - 8192);
    const auto end = Curve(last, 7);
    ASSERT_EQ(end.size(), 2u);
    // The same for the ramp from 5096 to 9000: 3904 samples long, with the border at 8192 again
    // 3096 samples in, so about 0.917.
    EXPECT_NEAR(end[0].second, 0.6 + 0.4 * 3096.0 / 3904.0, 1e-12);
    EXPECT_EQ(end[1], (std::pair<int32, double> {808, 1.0}));
}

TEST_F(HostBlockSliceTest, AFilterLeavesOutOnlyThePointsAtTheStretchStartItNames)
{
    // Leaves out the points of parameter 7 whose value is 0.5.
    struct HalfOfSeven final : HostBlockSlice::StartPointFilter
    {
        // Comparing with == is exact here, as 0.5 has an exact binary form and the curves below
        // use the same literal.
        bool LeavesOut(ParamID id, ParamValue value) const override { return id == 7 && value == 0.5; }
    } filter;
    AddCurve(7, {{4096, 0.5}, {5096, 0.8}});
    AddCurve(8, {{4096, 0.5}});
    // This curve has the filtered value before, at and after the start of the stretch. Its id is
    // not 7, so both points inside are kept, the later one at 6000 - 4096 = 1904.
    AddCurve(9, {{1000, 0.5}, {4096, 0.5}, {6000, 0.5}});

    ProcessData& second = mSlice.Cut(mHost, 4096, 4096, &filter);
    // The stretch's start point of 7 goes, and with it any ramp from it: 7 starts at its next point.
    EXPECT_EQ(Curve(second, 7), (std::vector<std::pair<int32, double>> {{1000, 0.8}}));
    EXPECT_EQ(Curve(second, 8), (std::vector<std::pair<int32, double>> {{0, 0.5}}));
    EXPECT_EQ(Curve(second, 9), (std::vector<std::pair<int32, double>> {{0, 0.5}, {1904, 0.5}}));

    // A point later in the stretch, and a stretch without the filter, keep theirs.
    mChanges.Clear();
    // The start point has another value and the 0.5 comes 904 samples later, so neither meets both
    // conditions, the place and the value.
    AddCurve(7, {{4096, 0.2}, {5000, 0.5}});
    EXPECT_EQ(Curve(mSlice.Cut(mHost, 4096, 4096, &filter), 7),
              (std::vector<std::pair<int32, double>> {{0, 0.2}, {904, 0.5}}));
    mChanges.Clear();
    AddCurve(7, {{4096, 0.5}});
    EXPECT_EQ(Curve(mSlice.Cut(mHost, 4096, 4096), 7), (std::vector<std::pair<int32, double>> {{0, 0.5}}));
    // When the filter takes a parameter's only point, the parameter disappears from the stretch
    // altogether; no empty queue is left.
    EXPECT_EQ(mSlice.Cut(mHost, 4096, 4096, &filter).inputParameterChanges->getParameterCount(), 0);
}

TEST_F(HostBlockSliceTest, TransportMovesToTheStretchAndOverflowIsReported)
{
    ProcessData& second = mSlice.Cut(mHost, 4096, 4096);
    EXPECT_EQ(second.processContext->projectTimeSamples, 96000 + 4096);
    // At 120 beats per minute and 48 kHz a quarter note lasts 24000 samples, so the stretch starts
    // at about 4.17. That is still inside the bar from 4 to 8, so the bar position stays at 4.
    EXPECT_NEAR(second.processContext->projectTimeMusic, 4.0 + 4096.0 / 24000.0, 1e-12);
    EXPECT_EQ(second.processContext->barPositionMusic, 4.0);
    // The host's own record is left as it was.
    EXPECT_EQ(mContext.projectTimeSamples, 96000);

    // From 7.9 the stretch starts at about 8.07, past the end of the bar. The expected bar start
    // is therefore 8, although the host's context still says 4.
    mContext.projectTimeMusic = 7.9;
    EXPECT_EQ(mSlice.Cut(mHost, 4096, 4096).processContext->barPositionMusic, 8.0);

    // A slice with room for a single event gets two notes: one comes through and the loss of the
    // other is reported.
    HostBlockSlice small;
    small.Prepare(1, 1);
    AddNote(10, 1);
    AddNote(20, 2);
    EXPECT_EQ(Notes(small.Cut(mHost, 0, 4096)).size(), 1u);
    EXPECT_TRUE(small.TakeOverflow());
    // Reading the overflow also resets it, so one overflow is reported once.
    EXPECT_FALSE(small.TakeOverflow());
}
