/*
 * Decodes the block's packets one by one and sorts them by kind: notes and polyphonic pressure go
 * to the loader's mBlockEvents, while controllers, pitch bend, channel aftertouch and program
 * changes are turned into changes of mapped parameters. It keeps no state of its own; the mapping
 * from channel and controller to a parameter id comes from the loader. A message without a mapped
 * parameter, or too short for its kind, is skipped and the rest of the block goes on.
 */
#include "fennick/src/vst3/CHandleMidi.h"

#include "basictools/CLog.h"
#include "fennick/src/vst3/CVST3Loader.h"

#include <algorithm>

using namespace Steinberg;

namespace fennick::vst3
{
namespace
{
constexpr const char* kMidiCat = "midi";
} // namespace

void CHandleMidi::PushInputMidiEvents(CVST3Loader& loader, const AAX_CMidiStream* stream, int32_t length)
{
    if (!stream || !stream->mBuffer)
        return;
    for (uint32_t i = 0; i < stream->mBufferSize; ++i)
    {
        const AAX_CMidiPacket& packet = stream->mBuffer[i];
        if (packet.mLength == 0)
            continue;
        const uint8_t status = packet.mData[0];
        const uint8_t kind = status & 0xF0;
        const int16 channel = status & 0x0F;
        // Bytes the packet doesn't have read as 0; the length tests below keep such a 0 from
        // passing as real data.
        const uint8_t data1 = packet.mLength > 1 ? packet.mData[1] & 0x7F : 0;
        const uint8_t data2 = packet.mLength > 2 ? packet.mData[2] & 0x7F : 0;
        Vst::Event e {};
        e.busIndex = 0;
        // Keeps the offset inside the block: with a length of 64 a timestamp of 100 becomes 63,
        // and with a length of 0 it becomes 0.
        e.sampleOffset = static_cast<int32>(std::min<uint32_t>(packet.mTimestamp, uint32_t(std::max(length - 1, 0))));
        e.flags = packet.mIsImmediate ? Vst::Event::kIsLive : 0;
        if (kind == 0x90 || kind == 0x80)
        {
            if (packet.mLength < 3)
                continue;
            if (kind == 0x90)
            {
                CLOG(kMidiCat, LogLevel::Debug, "CHandleMidi::PushInputMidiEvents kNoteOn - pitch:", int(data1));
                e.type = Vst::Event::kNoteOnEvent;
                // The two note structs order their fields differently: here tuning stands before
                // velocity, in noteOff velocity comes first and tuning last. The -1 is the note id
                // when none is assigned.
                e.noteOn = {channel, data1, 0.0f, data2 / 127.0f, 0, -1};
            }
            else
            {
                CLOG(kMidiCat, LogLevel::Debug, "CHandleMidi::PushInputMidiEvents kNoteOff - pitch:", int(data1));
                e.type = Vst::Event::kNoteOffEvent;
                e.noteOff = {channel, data1, data2 / 127.0f, -1, 0.0f};
            }
            loader.mBlockEvents.addEvent(e);
        }
        else if (kind == 0xA0 && packet.mLength >= 3)
        {
            CLOG(kMidiCat, LogLevel::Debug, "CHandleMidi::PushInputMidiEvents kPolyPressure");
            e.type = Vst::Event::kPolyPressureEvent;
            e.polyPressure = {channel, data1, data2 / 127.0f, -1};
            loader.mBlockEvents.addEvent(e);
        }
        else if (kind == 0xB0 && packet.mLength >= 3)
        {
            // The acquire load comes before the controller lookup, so table entries written before
            // a release store of this flag are visible to it.
            if (!loader.mHasMidiTables.load(std::memory_order_acquire))
            {
                CLOG(kMidiCat, LogLevel::Error,
                     "CHandleMidi::PushInputMidiEvents Input Controller Event - channel empty");
                continue;
            }
            const int32_t id = loader.MidiControllerTarget(channel, data1);
            if (id < 0)
            {
                CLOG(kMidiCat, LogLevel::Warning, "CHandleMidi::PushInputMidiEvents Param not define");
                continue;
            }
            const double value = data2 / 127.0;
            int32 index = 0;
            if (auto* queue = loader.mInputChanges.addParameterData(static_cast<Vst::ParamID>(id), index))
            {
                CLOG(kMidiCat, LogLevel::Debug, "CHandleMidi::PushInputMidiEvents kController AddPoint index ", index,
                     " - value ", value, " timestamp ", packet.mTimestamp);
                queue->addPoint(e.sampleOffset, value, index);
            }
            // The controller isn't called from the render thread; the echo is queued here and
            // forwarded on the GUI timer through TimerWakeup.
            loader.mMidiEcho.Push({static_cast<uint32_t>(id), value});
        }
        else if (kind == 0xE0 && packet.mLength >= 3)
        {
            CLOG(kMidiCat, LogLevel::Debug, "CHandleMidi::PushInputMidiEvents kPitchBendStatus");
            const int32_t id = loader.MidiControllerTarget(channel, kPitchBendEntry);
            // Joins two 7-bit halves to 0..16383: data2 = 64 and data1 = 0 give 8192, about
            // 0.50003, and 127 with 127 gives exactly 1.
            if (id >= 0)
                loader.ConvertMidiParameter(id, ((data2 << 7) | data1) / 16383.0, e.sampleOffset);
        }
        else if (kind == 0xD0 && packet.mLength >= 2)
        {
            CLOG(kMidiCat, LogLevel::Debug, "CHandleMidi::PushInputMidiEvents kAfterTouchStatus");
            const int32_t id = loader.MidiControllerTarget(channel, kChannelAftertouchEntry);
            if (id >= 0)
                loader.ConvertMidiParameter(id, data1 / 127.0, e.sampleOffset);
        }
        else if (kind == 0xC0 && packet.mLength >= 2)
        {
            CLOG(kMidiCat, LogLevel::Debug, "CHandleMidi::PushInputMidiEvents kProgramChangeStatus");
            // Straight into this block's changes: the render thread never writes the shared input ring.
            const int32_t id = loader.ProgramChangeTarget(channel);
            const int32_t steps = loader.mProgramChangeSteps[static_cast<size_t>(channel)].load(
                std::memory_order_relaxed);
            // Zero steps would divide by zero, and a program above the last step would exceed 1.
            // With 9 steps program 3 becomes 0.333 and program 10 is dropped.
            if (id < 0 || steps <= 0 || data1 > steps)
                continue;
            int32 index = 0;
            if (auto* queue = loader.mInputChanges.addParameterData(static_cast<Vst::ParamID>(id), index))
                queue->addPoint(e.sampleOffset, static_cast<double>(data1) / steps, index);
        }
    }
}
} // namespace fennick::vst3
