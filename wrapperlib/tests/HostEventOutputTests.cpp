// The plug-in's output events as the host's list receives them, block by block: every event once, inside the
// block it goes out with, at its own time, in time order.
#include "wrapperlib/src/VST3/HostEventOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using WrapperLib::HostEventOutput;

namespace
{
// The host's list: what it received, with the block it came in.
class RecordingList : public WrapperLib::HostFace<IEventList>
{
public:
    int32 PLUGIN_API getEventCount() override { return static_cast<int32>(mEvents.size()); }
    tresult PLUGIN_API getEvent(int32 index, Event& e) override
    {
        e = mEvents.at(static_cast<size_t>(index)).second;
        return kResultOk;
    }
    tresult PLUGIN_API addEvent(Event& e) override
    {
        mEvents.push_back({mBlock, e});
        return kResultOk;
    }
    int mBlock = 0;
    std::vector<std::pair<int, Event>> mEvents;
};

Event NoteOn(int32 id, int32 offset)
{
    Event e {};
    e.type = Event::kNoteOnEvent;
    e.sampleOffset = offset;
    e.noteOn.noteId = id;
    return e;
}
} // namespace

// Blocks of uneven lengths, as a DAW cuts its cycles (one sample, shorter than the engine's block, long), each
// handed events in time order, some stamped before the block or up to 600 samples past its end: each event goes out
// once, at its own time in the render (an early one at its block's start), inside its block, in time order.
TEST(HostEventOutput, EventsPastTheBlockGoOutLaterAtTheirOwnTime)
{
    const std::vector<int32> lengths {212, 300, 44, 1, 979, 43, 45, 512, 7, 1024, 88, 600, 13};
    std::mt19937 random(154);
    HostEventOutput output;
    RecordingList host;
    std::map<int32, int64_t> expected; // event id: its sample in the render
    std::vector<int64_t> blockStarts;
    int32 id = 0;
    int64_t start = 0;
    for (size_t block = 0; block < lengths.size(); ++block)
    {
        const int32 length = lengths[block];
        host.mBlock = static_cast<int>(block);
        blockStarts.push_back(start);
        output.Begin(&host, length);
        std::vector<int32> offsets(random() % 6);
        for (int32& offset : offsets)
            offset = static_cast<int32>(random() % static_cast<uint32_t>(length + 605)) - 5;
        std::sort(offsets.begin(), offsets.end());
        for (const int32 offset : offsets)
        {
            Event e = NoteOn(id, offset);
            EXPECT_EQ(output.addEvent(e), kResultOk);
            expected[id++] = start + std::max(offset, 0);
        }
        output.End();
        start += length;
    }
    // Enough silent blocks for the last events to leave.
    for (int k = 0; k < 4; ++k)
    {
        host.mBlock = static_cast<int>(blockStarts.size());
        blockStarts.push_back(start);
        output.Begin(&host, 200);
        output.End();
        start += 200;
    }
    blockStarts.push_back(start);

    EXPECT_EQ(output.CarriedCount(), 0);
    ASSERT_EQ(host.mEvents.size(), expected.size());
    std::map<int32, int> seen;
    int64_t last = -1;
    for (const auto& [block, event] : host.mEvents)
    {
        const int64_t blockStart = blockStarts[static_cast<size_t>(block)];
        const int64_t length = blockStarts[static_cast<size_t>(block) + 1] - blockStart;
        SCOPED_TRACE(testing::Message() << "event " << event.noteOn.noteId << " in block " << block);
        EXPECT_GE(event.sampleOffset, 0);
        EXPECT_LT(event.sampleOffset, length);
        EXPECT_EQ(blockStart + event.sampleOffset, expected[event.noteOn.noteId]);
        EXPECT_GE(blockStart + event.sampleOffset, last) << "out of time order";
        last = blockStart + event.sampleOffset;
        ++seen[event.noteOn.noteId];
    }
    for (const auto& [each, count] : seen)
        EXPECT_EQ(count, 1) << "event " << each;
}

// Past its room an event stamped beyond the block is refused and counted; those already waiting still go out.
TEST(HostEventOutput, AFullRoomRefusesAndCountsWhatCannotWait)
{
    HostEventOutput output;
    RecordingList host;
    output.Begin(&host, 10);
    for (int32 i = 0; i < HostEventOutput::kCarriedCapacity; ++i)
    {
        Event e = NoteOn(i, 20);
        ASSERT_EQ(output.addEvent(e), kResultOk);
    }
    Event refused = NoteOn(-1, 15);
    EXPECT_EQ(output.addEvent(refused), kResultFalse);
    EXPECT_EQ(output.TakeDropped(), 1);
    EXPECT_EQ(output.TakeDropped(), 0);
    output.End();
    EXPECT_TRUE(host.mEvents.empty());
    output.Begin(&host, 32);
    output.End();
    ASSERT_EQ(host.mEvents.size(), static_cast<size_t>(HostEventOutput::kCarriedCapacity));
    EXPECT_EQ(host.mEvents.front().second.sampleOffset, 10);
    EXPECT_EQ(host.mEvents.front().second.noteOn.noteId, 0);
}
