/*
 * Turns the bytes of a standard MIDI file into channel messages timed in seconds. The header is
 * checked first, then the chunks are walked, and each track is read through a cursor confined to
 * its chunk. The tracks add to two shared lists, channel messages and tempo changes, both in
 * absolute ticks with a common order number. Ticks become seconds only after the last track,
 * because a tempo change in one track also governs the others.
 */
#include "tools/render/MidiFile.h"

#include <algorithm>
#include <cstddef>

namespace render
{
namespace
{
// Limits the channel messages of the whole file, as its tracks share one list. A message can take
// two bytes in the file but a full RawEvent in memory.
constexpr size_t kMaxEvents = 4'000'000;
constexpr uint32_t kDefaultMicrosPerQuarter = 500'000; // 120 bpm

// A channel message still in ticks from the start. mOrder is its place in reading order and
// settles ties between equal ticks.
struct RawEvent
{
    uint64_t mTick = 0;
    size_t mOrder = 0;
    uint8_t mStatus = 0;
    uint8_t mData1 = 0;
    uint8_t mData2 = 0;
};

// Numbered from the same counter as the events.
struct TempoChange
{
    uint64_t mTick = 0;
    size_t mOrder = 0;
    uint32_t mMicrosPerQuarter = kDefaultMicrosPerQuarter;
};

// A bounds-checked cursor over the file's bytes.
class Reader
{
public:
    // Needs begin <= end <= bytes.size(). Only a reference is kept, so the bytes must outlive the
    // cursor.
    Reader(const std::vector<uint8_t>& bytes, size_t begin, size_t end) : mBytes(bytes), mPos(begin), mEnd(end) {}

    size_t Position() const { return mPos; }
    bool AtEnd() const { return mPos >= mEnd; }
    // Compares with the bytes left, as mPos + count could wrap. The subtraction needs mPos <=
    // mEnd, which holds because each method checks before it moves.
    bool Has(size_t count) const { return count <= mEnd - mPos; }

    bool Byte(uint8_t& value)
    {
        if (!Has(1))
            return false;
        value = mBytes[mPos++];
        return true;
    }
    bool Peek(uint8_t& value) const
    {
        if (!Has(1))
            return false;
        value = mBytes[mPos];
        return true;
    }
    // At most four bytes, high byte first: 07 A1 20 gives 500000. When too few are left nothing is
    // consumed.
    bool BigEndian(size_t count, uint32_t& value)
    {
        if (!Has(count))
            return false;
        value = 0;
        for (size_t i = 0; i < count; ++i)
            value = (value << 8) | mBytes[mPos++];
        return true;
    }
    // A variable-length quantity: at most four bytes, seven bits each.
    bool VariableLength(uint32_t& value)
    {
        // A set top bit announces another byte: 81 48 gives (1 << 7) | 72 = 200. A fourth byte
        // with the bit still set is refused.
        value = 0;
        for (int i = 0; i < 4; ++i)
        {
            uint8_t b = 0;
            if (!Byte(b))
                return false;
            value = (value << 7) | (b & 0x7F);
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }
    bool Skip(size_t count)
    {
        if (!Has(count))
            return false;
        mPos += count;
        return true;
    }

private:
    const std::vector<uint8_t>& mBytes;
    size_t mPos;
    size_t mEnd;
};

// Returns false so that a caller can report and leave in one statement.
bool Fail(std::string& error, const std::string& what, size_t offset)
{
    error = what + " at byte " + std::to_string(offset);
    return false;
}

bool ReadTrack(Reader& track, size_t& order, std::vector<RawEvent>& events, std::vector<TempoChange>& tempos,
               std::string& error)
{
    // Delta times add up to an absolute tick, which makes events of different tracks comparable.
    uint64_t tick = 0;
    uint8_t running = 0;
    while (!track.AtEnd())
    {
        uint32_t delta = 0;
        if (!track.VariableLength(delta))
            return Fail(error, "bad delta time", track.Position());
        tick += delta;
        uint8_t status = 0;
        if (!track.Peek(status))
            return Fail(error, "truncated event", track.Position());
        // Running status: a byte below 0x80 is already the first data byte, so it was only peeked
        // at and stays for the data loop. In 90 3C 64 00 40 64 the second note reuses 90 after a
        // delta of 0.
        if (status < 0x80)
        {
            if (running == 0)
                return Fail(error, "data byte without a status", track.Position());
            status = running;
        }
        else
            track.Skip(1);

        if (status == 0xFF)
        {
            uint8_t type = 0;
            uint32_t length = 0;
            if (!track.Byte(type) || !track.VariableLength(length) || !track.Has(length))
                return Fail(error, "truncated meta event", track.Position());
            // End of track. Bytes after it are ignored, since the caller moves on by the chunk's
            // length.
            if (type == 0x2F)
                return true;
            if (type == 0x51)
            {
                uint32_t micros = 0;
                // A tempo of 0 would stop time and make the tempo in bpm a division by zero.
                if (length != 3 || !track.BigEndian(3, micros) || micros == 0)
                    return Fail(error, "bad tempo event", track.Position());
                tempos.push_back(TempoChange {tick, order++, micros});
            }
            else
                track.Skip(length);
            continue;
        }
        if (status == 0xF0 || status == 0xF7)
        {
            uint32_t length = 0;
            if (!track.VariableLength(length) || !track.Skip(length))
                return Fail(error, "truncated system-exclusive event", track.Position());
            // System-exclusive data cancels running status, so the next channel message must bring
            // its own.
            running = 0;
            continue;
        }
        if (status > 0xF0)
            return Fail(error, "unexpected system message", track.Position());

        running = status;
        const uint8_t kind = status & 0xF0;
        // Program change and channel pressure have one data byte; their second stays 0.
        const int dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
        uint8_t data[2] = {0, 0};
        for (int i = 0; i < dataBytes; ++i)
        {
            if (!track.Byte(data[i]))
                return Fail(error, "truncated channel message", track.Position());
            if (data[i] > 0x7F)
                return Fail(error, "data byte above 127", track.Position() - 1);
        }
        if (events.size() >= kMaxEvents)
            return Fail(error, "too many events", track.Position());
        events.push_back(RawEvent {tick, order++, status, data[0], data[1]});
    }
    // A track without its end marker still counts up to where its chunk ends.
    return true;
}
} // namespace

bool ReadMidiFile(const std::vector<uint8_t>& bytes, double fixedTempo, std::vector<TimedMidiMessage>& messages,
                  std::string& error, double* firstTempo)
{
    messages.clear();
    if (firstTempo != nullptr)
        *firstTempo = 0.0;
    Reader file(bytes, 0, bytes.size());
    uint32_t id = 0;
    uint32_t length = 0;
    if (!file.BigEndian(4, id) || id != 0x4D546864) // "MThd"
        return Fail(error, "not a standard MIDI file (no MThd header)", 0);
    uint32_t format = 0, trackCount = 0, division = 0;
    if (!file.BigEndian(4, length) || length < 6 || !file.Has(length))
        return Fail(error, "truncated header", file.Position());
    // The header may be longer than the six bytes read here; the rest is skipped. The reads below
    // cannot fail, as the length was checked.
    const size_t headerEnd = file.Position() + length;
    file.BigEndian(2, format);
    file.BigEndian(2, trackCount);
    file.BigEndian(2, division);
    file.Skip(headerEnd - file.Position());
    if (format > 1)
        return Fail(error, "MIDI file format " + std::to_string(format) + " is not supported", 8);
    if (division == 0)
        return Fail(error, "zero time division", 12);

    std::vector<RawEvent> events;
    std::vector<TempoChange> tempos;
    size_t order = 0;
    uint32_t tracksRead = 0;
    // Stops at the announced number of tracks; whatever follows is not read.
    while (!file.AtEnd() && tracksRead < trackCount)
    {
        const size_t chunkStart = file.Position();
        if (!file.BigEndian(4, id) || !file.BigEndian(4, length) || !file.Has(length))
            return Fail(error, "truncated chunk", chunkStart);
        if (id != 0x4D54726B) // "MTrk"; other chunks are skipped
        {
            file.Skip(length);
            continue;
        }
        Reader track(bytes, file.Position(), file.Position() + length);
        if (!ReadTrack(track, order, events, tempos, error))
        {
            messages.clear();
            return false;
        }
        // Skips the whole chunk, even if the track ended before its last byte.
        file.Skip(length);
        ++tracksRead;
    }
    if (tracksRead < trackCount)
        return Fail(error,
                    "the header announces " + std::to_string(trackCount) + " tracks, the file holds " +
                        std::to_string(tracksRead),
                    file.Position());

    // Order numbers are unique, so the result is fixed although std::sort is not stable: on one
    // tick, messages keep file order.
    const auto byTime = [](const auto& a, const auto& b) {
        return a.mTick != b.mTick ? a.mTick < b.mTick : a.mOrder < b.mOrder;
    };
    std::sort(events.begin(), events.end(), byTime);
    std::sort(tempos.begin(), tempos.end(), byTime);
    if (firstTempo != nullptr && !tempos.empty())
        *firstTempo = 60e6 / tempos.front().mMicrosPerQuarter;

    // Ticks to seconds.
    const bool smpte = (division & 0x8000) != 0;
    double secondsPerTick = 0.0;
    if (smpte)
    {
        // The high byte holds the negated frame rate: 0xE7 is -25, and with 40 ticks per frame a
        // tick lasts 1/1000 s.
        const int framesPerSecond = -static_cast<int8_t>(static_cast<uint8_t>(division >> 8));
        const uint32_t ticksPerFrame = division & 0xFF;
        if (framesPerSecond <= 0 || ticksPerFrame == 0)
            return Fail(error, "bad SMPTE time division", 12);
        // A rate of 29 stands for 29.97 frames per second.
        secondsPerTick = 1.0 / ((framesPerSecond == 29 ? 29.97 : framesPerSecond) * ticksPerFrame);
    }
    const double ticksPerQuarter = static_cast<double>(division);
    // A fixed tempo replaces every tempo of the file, the 120 bpm start included.
    const auto quarterSeconds = [&](uint32_t micros) { return fixedTempo > 0.0 ? 60.0 / fixedTempo : micros * 1e-6; };

    messages.reserve(events.size());
    size_t nextTempo = 0;
    uint64_t lastTick = 0;
    double lastSeconds = 0.0;
    double tickSeconds = smpte ? secondsPerTick : quarterSeconds(kDefaultMicrosPerQuarter) / ticksPerQuarter;
    for (const RawEvent& e : events)
    {
        // Closes the stretch up to each tempo change before switching. At 480 ticks per quarter
        // and 120 bpm, a change to 60 bpm at tick 960 falls at 1 s, so an event at tick 1440 falls
        // at 2 s. SMPTE ticks have a fixed length and skip this.
        while (!smpte && nextTempo < tempos.size() && tempos[nextTempo].mTick <= e.mTick)
        {
            lastSeconds += static_cast<double>(tempos[nextTempo].mTick - lastTick) * tickSeconds;
            lastTick = tempos[nextTempo].mTick;
            tickSeconds = quarterSeconds(tempos[nextTempo].mMicrosPerQuarter) / ticksPerQuarter;
            ++nextTempo;
        }
        const double seconds = lastSeconds + static_cast<double>(e.mTick - lastTick) * tickSeconds;
        messages.push_back(TimedMidiMessage {seconds, e.mStatus, e.mData1, e.mData2});
    }
    return true;
}

bool HasNotes(const std::vector<TimedMidiMessage>& messages)
{
    // A note-on with velocity 0 is a note-off by MIDI convention.
    return std::any_of(messages.begin(), messages.end(),
                       [](const TimedMidiMessage& m) { return (m.mStatus & 0xF0) == 0x90 && m.mData2 > 0; });
}
} // namespace render
