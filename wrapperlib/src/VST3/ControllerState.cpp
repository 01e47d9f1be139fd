/*
 * Moves preset records between archive text and host streams, and finds the archive inside
 * whatever a host hands over. ReadState tries a VST2 bank or program first, then an archive at the
 * stream position, then one behind foreign bytes, and fills a scratch record that reaches the
 * caller only after every step succeeded. The stream position is what the helpers share, so those
 * that only look ahead note it with Tell and return to it with SeekTo. The reserved key functions
 * work on the record's string values alone and reach the browser and the MIDI configuration
 * through IControllerStateContext.
 */
#include "wrapperlib/src/VST3/ControllerState.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"

#include "basictools/AtomicFile.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <vector>

using JuceVelmoraLib::PresetArchive;
using JuceVelmoraLib::PresetData;
using JuceVelmoraLib::PresetDataId;
using Steinberg::IBStream;
using Steinberg::int32;
using Steinberg::int64;
using Steinberg::tresult;

namespace WrapperLib
{
namespace
{
constexpr size_t kSignatureLength = 25; // strlen(kArchiveSignature)
// StreamStartsWithArchive reads and compares exactly this many bytes, so a changed signature text
// has to stop the build until the count follows.
static_assert(kSignatureLength == std::char_traits<char>::length(kArchiveSignature));

constexpr uint32_t FourCc(char a, char b, char c, char d)
{
    // The first character lands in the highest byte, matching what BigEndian32 reads from a
    // stream: "CcnK" gives 0x43636E4B. Going through uint8_t keeps a negative char from spreading
    // its sign into the other bytes.
    return (uint32_t(uint8_t(a)) << 24) | (uint32_t(uint8_t(b)) << 16) | (uint32_t(uint8_t(c)) << 8) |
           uint32_t(uint8_t(d));
}
// CcnK opens a VST2 bank or program. The mark 8 bytes further on tells a bank (FxBk, FBCh) from a
// program (FxCk, FPCh); the two ending in "Ch" carry an opaque chunk.
constexpr uint32_t kCcnK = FourCc('C', 'c', 'n', 'K');
constexpr uint32_t kFxBk = FourCc('F', 'x', 'B', 'k');
constexpr uint32_t kFBCh = FourCc('F', 'B', 'C', 'h');
constexpr uint32_t kFxCk = FourCc('F', 'x', 'C', 'k');
constexpr uint32_t kFPCh = FourCc('F', 'P', 'C', 'h');
constexpr uint32_t kVstW = FourCc('V', 's', 't', 'W');
// Offsets in a VST2 program (fxp) and bank (fxb) file.
constexpr size_t kFxMagicOffset = 8;
constexpr size_t kFxIdOffset = 16;
// Both size offsets count from the CcnK mark, and the chunk follows its 4-byte size: at 60 in a
// program, at 160 in a bank.
constexpr size_t kProgramChunkSizeOffset = 56;
constexpr size_t kBankChunkSizeOffset = 156;
constexpr size_t kMaxWrapperHeaderSize = 1024;

bool Tell(IBStream* stream, int64& position)
{
    position = 0;
    return stream->tell(&position) == Steinberg::kResultOk;
}

bool SeekTo(IBStream* stream, int64 position)
{
    int64 result = 0;
    // A stream may report success yet stop elsewhere, for instance at its end, so the position it
    // reached has to match as well.
    return stream->seek(position, IBStream::kIBSeekSet, &result) == Steinberg::kResultOk && result == position;
}

// Bytes from the position to the end; -1 when the stream cannot tell. The position is restored.
int64 RemainingLength(IBStream* stream)
{
    int64 start = 0;
    if (!Tell(stream, start))
        return -1;
    // The length is measured by seeking to the end, which moves the shared position; it is put
    // back on the failure path too.
    int64 end = start;
    if (stream->seek(0, IBStream::kIBSeekEnd, &end) != Steinberg::kResultOk)
    {
        SeekTo(stream, start);
        return -1;
    }
    SeekTo(stream, start);
    // A position beyond the end counts as unknown instead of giving a negative length. Start 10
    // and end 110 give 100.
    return end >= start ? end - start : -1;
}

// Everything from the position to the end. Throws on a stream that cannot tell its size or is above the
// state limit; a short read is logged and the text keeps what arrived.
std::string ReadRemaining(IBStream* stream)
{
    const int64 length = RemainingLength(stream);
    if (length < 0)
        THROW_CEXCEPTION("The state stream cannot tell its size");
    // The limit is checked before the buffer is allocated, and it keeps the length within the
    // int32 that read takes.
    if (length > kMaxStateSize)
        THROW_CEXCEPTION("The state stream holds " + std::to_string(length) + " bytes, more than " +
                         std::to_string(kMaxStateSize));
    std::string bytes(size_t(length), '\0');
    int32 read = 0;
    if (length > 0 && stream->read(bytes.data(), int32(length), &read) != Steinberg::kResultOk)
        read = 0;
    // The buffer was allocated at full length with zeros, so it is cut to the bytes that arrived;
    // otherwise the archive reader would meet padding. A failed read counts as 0 bytes and gives
    // an empty text.
    if (read < length)
    {
        CLOG("preset", LogLevel::Error, "error while reading in IBstream");
        bytes.resize(size_t(read > 0 ? read : 0));
    }
    return bytes;
}

// Does no bounds check: the caller must know that offset + 4 bytes are there.
uint32_t BigEndian32(const std::string& bytes, size_t offset)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

std::optional<Vst2State> ParseVst2State(const std::string& bytes, std::optional<int32_t> expectedUniqueId)
{
    size_t start = 0;
    // The wrapper header is its mark, a 4-byte size and that many bytes, so a size of 8 puts CcnK
    // at byte 16. Bytes without the mark are taken to begin with CcnK directly.
    if (bytes.size() >= 8 && BigEndian32(bytes, 0) == kVstW)
    {
        const uint32_t headerSize = BigEndian32(bytes, 4);
        if (headerSize > kMaxWrapperHeaderSize)
            return std::nullopt;
        start = 8 + size_t(headerSize);
    }
    // Asking for 20 bytes from start covers the mark, the format and the id, the fields read
    // before the chunk size.
    if (bytes.size() < start + kFxIdOffset + 4 || BigEndian32(bytes, start) != kCcnK)
        return std::nullopt;

    Vst2State state;
    state.mFormat = BigEndian32(bytes, start + kFxMagicOffset);
    state.mUniqueId = int32_t(BigEndian32(bytes, start + kFxIdOffset));
    if (expectedUniqueId && *expectedUniqueId != state.mUniqueId)
        return std::nullopt;

    size_t chunkSizeOffset = 0;
    switch (state.mFormat)
    {
    case kFxBk:
    case kFxCk: return state; // plain parameter values: no chunk
    case kFBCh: chunkSizeOffset = start + kBankChunkSizeOffset; break;
    case kFPCh: chunkSizeOffset = start + kProgramChunkSizeOffset; break;
    default: return std::nullopt;
    }
    if (bytes.size() < chunkSizeOffset + 4)
        return std::nullopt;
    const uint32_t chunkSize = BigEndian32(bytes, chunkSizeOffset);
    const size_t chunkStart = chunkSizeOffset + 4;
    // Subtracting from the size avoids a sum that could overflow, and the check above guarantees
    // that chunkStart is not past the end. In a bare program of 100 bytes the chunk starts at 60,
    // so a size of 40 fits and 41 is refused.
    if (chunkSize > bytes.size() - chunkStart)
    {
        CLOG("state", LogLevel::Warning, "VST2 state chunk of ", chunkSize, " bytes, only ", bytes.size() - chunkStart,
             " in the stream");
        return std::nullopt;
    }
    // Bytes after the chunk are ignored.
    state.mChunk.assign(bytes, chunkStart, chunkSize);
    return state;
}

bool IsPlainFileName(const std::string& name)
{
    // A separator or a dot name could lead out of the dump folder, and a NUL would cut the path
    // short in C file calls.
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

bool WriteDump(const std::string& bytes, const std::string& fileName, const std::string& folder)
{
    if (folder.empty() || !IsPlainFileName(fileName))
    {
        CLOG_AT("state", LogLevel::Error, "Refused dump file name ", fileName, " in folder ", folder);
        return false;
    }
    const std::string path = folder + "/" + fileName;
    if (!WriteFileAtomically(path, bytes))
    {
        CLOG_AT("state", LogLevel::Error, "Cannot write ", path);
        return false;
    }
    return true;
}

// Answers whether the key was there, so one call can both test for a key and take it out.
bool Erase(PresetData& record, const char* key)
{
    return record.mStringValues.erase(key) != 0;
}

// The pointer leads into the record's own map and ends with the entry: use the text before erasing
// the key.
const std::string* Find(const PresetData& record, const char* key)
{
    const auto it = record.mStringValues.find(key);
    return it != record.mStringValues.end() ? &it->second : nullptr;
}
} // namespace

// The cause follows the located line: without it the log of a refused state would not say what was wrong with it.
void LogStateFailure(const char* file, int line, const char* what)
{
    CLOG("state", LogLevel::Error, "Condition failed  => false\nin file : ", LogShortNameView(file, "/\\"), ':', line,
         '\n', what != nullptr ? what : "");
}

bool WriteStateToStream(IBStream* stream, PresetData& record)
{
    return WriteStateTextToStream(stream, PresetArchive::Write(record));
}

bool WriteStateTextToStream(IBStream* stream, const std::string& text)
{
    int32 written = 0;
    // The size test comes before the conversion to int32, and a missing stream, an oversized text
    // and a failed write all count as 0 bytes written. The const_cast is needed because
    // IBStream::write takes a non-const pointer.
    if (stream == nullptr || text.size() > size_t(kMaxStateSize) ||
        stream->write(const_cast<char*>(text.data()), int32(text.size()), &written) != Steinberg::kResultOk)
        written = 0;
    if (size_t(written) < text.size())
    {
        CLOG("preset", LogLevel::Error, "error while writing in IBstream");
        return false;
    }
    return true;
}

void ReadStateFromStream(PresetData& record, IBStream* stream)
{
    if (stream == nullptr)
        THROW_CEXCEPTION("No state stream");
    PresetArchive::ReadOrThrow(ReadRemaining(stream), record);
}

std::string PeekStreamBytes(IBStream* stream)
{
    int64 start = 0;
    if (stream == nullptr || !Tell(stream, start))
        return {};
    const int64 length = RemainingLength(stream);
    if (length <= 0 || length > kMaxStateSize)
        return {};
    std::string bytes(size_t(length), '\0');
    int32 read = 0;
    // Unlike ReadRemaining, a short read yields nothing here: the caller gets all the bytes or an
    // empty string.
    const bool whole = stream->read(bytes.data(), int32(length), &read) == Steinberg::kResultOk && read == length;
    SeekTo(stream, start);
    return whole ? bytes : std::string();
}

bool StreamStartsWithArchive(IBStream* stream)
{
    int64 start = 0;
    if (stream == nullptr || !Tell(stream, start))
        return false;
    // The comparison includes equality, so a stream of exactly 25 bytes is no archive: it could
    // hold the signature but nothing behind it. An unknown length of -1 ends here as well.
    if (RemainingLength(stream) <= int64(kSignatureLength))
        return false;
    char head[kSignatureLength] = {};
    int32 read = 0;
    const bool ok = stream->read(head, int32(kSignatureLength), &read) == Steinberg::kResultOk &&
                    read == int32(kSignatureLength) && std::memcmp(head, kArchiveSignature, kSignatureLength) == 0;
    SeekTo(stream, start);
    return ok;
}

void SeekToArchiveHeader(IBStream* stream)
{
    int64 start = 0;
    if (stream == nullptr || !Tell(stream, start))
        return;
    const std::string bytes = ReadRemaining(stream);
    std::vector<size_t> hits;
    // Two hits are enough to decide, so the search stops there. Each new search begins one byte
    // after the last hit.
    for (size_t pos = bytes.find(kArchiveSignature); pos != std::string::npos && hits.size() < 2;
         pos = bytes.find(kArchiveSignature, pos + 1))
        hits.push_back(pos);
    size_t offset = 0;
    if (hits.empty())
        CLOG("preset", LogLevel::Error, "No VST3 State found in IBstream");
    else
        offset = hits.size() == 1 ? hits[0] : hits[1];
    // Hits count from the position at entry, so that is added back: with start 100, a single hit
    // at 40 seeks to 140, hits at 40 and 300 seek to 400, and no hit returns to 100.
    SeekTo(stream, start + int64(offset));
}

std::optional<Vst2State> LoadVst2State(IBStream* stream, std::optional<int32_t> expectedUniqueId)
{
    if (stream == nullptr)
        return std::nullopt;
    const int64 length = RemainingLength(stream);
    // Also catches the -1 of a stream that cannot tell its size, and leaves at least the 4 bytes
    // the mark needs.
    if (length < 8 || length > kMaxStateSize)
        return std::nullopt;
    // Only a VST2 header is worth reading the whole stream for.
    int64 start = 0;
    Tell(stream, start);
    std::string head(4, '\0');
    int32 read = 0;
    stream->read(head.data(), 4, &read);
    SeekTo(stream, start);
    // A failed or short read shows in the count, so the result code of read is not needed. The
    // position is already back at the mark, where ParseVst2State expects its bytes to begin.
    if (read != 4 || (BigEndian32(head, 0) != kVstW && BigEndian32(head, 0) != kCcnK))
        return std::nullopt;
    return ParseVst2State(ReadRemaining(stream), expectedUniqueId);
}

tresult ReadState(IBStream* stream, PresetData& record, const PresetDataId& previous)
{
    CONTROLLER_TRACE("state", LogLevel::Debug, "In : ");
    if (stream == nullptr)
    {
        CLOG_AT("state", LogLevel::Notice, "Empty component state");
        return Steinberg::kInvalidArgument;
    }
    try
    {
        int64 start = 0;
        Tell(stream, start);
        char first = 0;
        int32 read = 0;
        // One byte is read as a probe, so that an empty stream answers kInvalidArgument and not
        // the kResultFalse of a damaged state.
        if (stream->read(&first, 1, &read) != Steinberg::kResultOk || read < 1)
        {
            CLOG_AT("state", LogLevel::Notice, "Size null");
            return Steinberg::kInvalidArgument;
        }
        // The probe moved the position by one byte; without this step every later reader would
        // miss the first character.
        SeekTo(stream, start);
        const int64 length = RemainingLength(stream);
        // An unknown length of -1 passes this test; ReadRemaining then throws on it and the call
        // ends in kResultFalse.
        if (length > kMaxStateSize)
        {
            CLOG_AT("state", LogLevel::Error, "State of ", length, " bytes refused, the limit is ", kMaxStateSize);
            return Steinberg::kResultFalse;
        }

        // Everything is read into a scratch record: a state that fails part way changes nothing.
        PresetData parsed;
        if (const std::optional<Vst2State> vst2 = LoadVst2State(stream))
        {
            // Banks and programs of plain parameter values parse correctly but hold no archive, so
            // there is nothing to fill the record from.
            if (vst2->mChunk.empty())
            {
                CLOG_AT("state", LogLevel::Warning, "VST2 state without a chunk");
                return Steinberg::kResultFalse;
            }
            PresetArchive::ReadOrThrow(vst2->mChunk, parsed);
        }
        else
        {
            // LoadVst2State may have read to the end before it found no VST2 state, so the archive
            // reader needs the position set again.
            SeekTo(stream, start);
            try
            {
                ReadStateFromStream(parsed, stream);
            }
            catch (const std::exception& e)
            {
                SeekTo(stream, start);
                // With the signature at the start, the search further on is skipped: it could pick
                // a second signature inside the damaged archive and load a fragment as if it were
                // the whole state.
                if (StreamStartsWithArchive(stream))
                    throw; // an archive that fails part way is refused whole
                CLOG_AT("state", LogLevel::Notice, "No archive at the stream start (", e.what(),
                        "), looking for one further on");
                SeekToArchiveHeader(stream);
                ReadStateFromStream(parsed, stream);
            }
        }
        parsed.mId.MarkRestoredFromState();
        // Runtime fields are set here and not left to what was parsed: the text carries over from
        // the caller's previous identity and both flags start cleared.
        parsed.mId.mRuntimeText = previous.mRuntimeText;
        parsed.mId.mRuntimeFlag2 = false;
        parsed.mId.mRuntimeFlag3 = false;
        // Migration still works on the scratch record, so an exception from it leaves the caller's
        // record untouched. The move has to stay after the last step that can fail.
        parsed.Migrate();
        record = std::move(parsed);
        return Steinberg::kResultOk;
    }
    catch (const std::exception& e)
    {
        LogStateFailure(__FILE__, __LINE__, e.what());
    }
    catch (...)
    {
        // Nothing may be thrown past this function to the host, so exceptions of unknown type are
        // turned into kResultFalse as well.
        LogStateFailure(__FILE__, __LINE__, "unknown exception");
    }
    return Steinberg::kResultFalse;
}

namespace
{
// The slot a record's key names ("_Slot<n>_" and the parameter's name; slot 0 without it) and the name.
std::pair<uint32_t, std::string> SplitSlotKey(const std::string& key)
{
    constexpr const char* kPrefix = "_Slot";
    const size_t digits = std::char_traits<char>::length(kPrefix);
    if (key.compare(0, digits, kPrefix) != 0)
        return {0, key};
    size_t end = digits;
    uint32_t slot = 0;
    // At most three digits are read, which keeps the number far from overflowing. "_Slot2_Volume"
    // gives slot 2 and "Volume"; in "_Slot1234_Volume" a digit stands where the underscore must
    // be.
    while (end < key.size() && end < digits + 3 && key[end] >= '0' && key[end] <= '9')
        slot = slot * 10 + uint32_t(key[end++] - '0');
    // A key that only resembles the pattern is an ordinary name of slot 0 and is kept whole,
    // prefix included.
    if (end == digits || end >= key.size() || key[end] != '_')
        return {0, key};
    return {slot, key.substr(end + 1)};
}

// A key as a log line shows it: control characters as '?'.
std::string Printable(const std::string& key)
{
    std::string text = key;
    // The unsigned cast matters for bytes from 0x80 up, such as UTF-8 text: as negative chars they
    // would compare below 0x20 and be replaced.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}
} // namespace

size_t DropUnknownParamValues(PresetData& record, int32_t ownInstrumentId)
{
    InstrumentParamDescArray* descriptions = InstrumentParamDescArray::GetInstance();
    // Slot 0's keys are its parameters' own names, met in name order: one walk beside the description's
    // names finds them, without a lookup for each.
    const int32_t mainInstrument = record.mId.mInstrumentId != 0 ? record.mId.mInstrumentId : ownInstrumentId;
    const InstrumentParamDesc* mainDesc = mainInstrument != 0 ? descriptions->FindInstrumentParamDesc(mainInstrument)
                                                              : nullptr;
    std::shared_ptr<const std::vector<uint32_t>> order;
    // The order stays null when the main description is missing or empty. Slot 0's keys then take
    // the general branch below, which keeps them.
    if (mainDesc != nullptr && !mainDesc->mVstParamDescriptors.empty())
        order = mainDesc->NameOrder();
    size_t next = 0;
    // The cursor only moves forward, past names smaller than the key, so a whole pass costs one
    // walk over the descriptors. A key that does not match at the cursor, for example one arriving
    // out of order, is still looked up by name before it counts as unknown.
    const auto knownInMain = [&](const std::string& name) {
        while (next < order->size() && mainDesc->GetDescriptor((*order)[next]).mName < name)
            ++next;
        return (next < order->size() && mainDesc->GetDescriptor((*order)[next]).mName == name) ||
               mainDesc->FindParamIndexByName(name).has_value();
    };
    constexpr std::string_view kSlotPrefix = "_Slot";
    std::vector<std::string> dropped;
    for (auto it = record.mParamValues.begin(); it != record.mParamValues.end();)
    {
        bool known = true;
        // Prefixed keys sort by their prefix and not by the parameter's name, so they would upset
        // the walk and are split first.
        if (order != nullptr && std::string_view(it->first).substr(0, kSlotPrefix.size()) != kSlotPrefix)
            known = knownInMain(it->first);
        else
        {
            const auto [slot, name] = SplitSlotKey(it->first);
            int32_t instrument = 0;
            // Slot 0 is the main instrument and slot n is child n - 1, so slot 2 reads
            // mChildren[1]. A slot without a child keeps instrument 0, which has no description
            // and therefore keeps its values.
            if (slot == 0)
                instrument = mainInstrument;
            else if (slot <= record.mChildren.size())
                instrument = record.mChildren[slot - 1].mInstrumentId;
            const InstrumentParamDesc* desc = instrument != 0 ? descriptions->FindInstrumentParamDesc(instrument)
                                                              : nullptr;
            // An instrument whose description is not read yet cannot tell.
            const bool unread = desc == nullptr || desc->mVstParamDescriptors.empty();
            // The slot range is checked first: a slot at or above kControllerSlotCount is dropped
            // even when its instrument cannot be checked.
            known = slot < kControllerSlotCount && (unread || desc->FindParamIndexByName(name));
        }
        if (known)
        {
            ++it;
            continue;
        }
        // The name is copied before the erase, which destroys the key; erase then hands back the
        // next entry to continue from.
        dropped.push_back(Printable(it->first));
        it = record.mParamValues.erase(it);
    }
    if (!dropped.empty())
    {
        constexpr size_t kNamesShown = 8;
        std::string names;
        // The line stays short however many values go: 10 dropped ones show 8 names "and 2 more".
        for (size_t i = 0; i < dropped.size() && i < kNamesShown; ++i)
            names += (i == 0 ? "\"" : ", \"") + dropped[i] + "\"";
        if (dropped.size() > kNamesShown)
            names += " and " + std::to_string(dropped.size() - kNamesShown) + " more";
        CLOG_AT("state", LogLevel::Warning, "The state holds ", dropped.size(),
                " value(s) under a name no parameter has, dropped: ", names);
    }
    return dropped.size();
}

void SetStateIdentity(PresetData& record, const PresetData& current)
{
    record.mId = current.mId;
    // One empty name is enough to replace both, so a state never pairs a real name with a
    // placeholder.
    if (record.mId.mName.empty() || record.mId.mPackName.empty())
    {
        record.mId.mName = "STATE";
        record.mId.mPackName = "STATE";
    }
    record.mChildren = current.mChildren;
    record.mChildrenOfChildren = current.mChildrenOfChildren;
}

void AddReservedStateKeys(PresetData& record, IControllerStateContext& context)
{
    if (!context.HasPresetManager())
        return;
    record.mStringValues[StateKeys::kModified] = context.IsPresetModified() ? "1" : "0";
    if (!context.HasBrowserController())
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    // Only the key's presence counts when the state is read, so it is written for a favourite in
    // browsing mode 1 and otherwise not added. ConsumeReservedStateKeys answers it by setting mode
    // 1 again.
    if (context.GetBrowsingMode() == 1 && record.mId.mFavorite)
        record.mStringValues[StateKeys::kLiked] = "1";
    if (context.HasPlaylistController())
    {
        const std::string uuid = context.GetCurrentPlaylistEntryUuid();
        // Name and UUID are written as a pair; without a current entry neither is added.
        if (!uuid.empty())
        {
            record.mStringValues[StateKeys::kPlaylist] = context.GetCurrentPlaylistName();
            record.mStringValues[StateKeys::kPlaylistUuid] = uuid;
        }
    }
    // Not added when the view is off, so a state without the key leaves the stage view as it is on
    // reading.
    if (context.IsStageView())
        record.mStringValues[StateKeys::kStageView] = "1";
    // Erasing, and not merely skipping, matters here: the record may already carry a configuration
    // from an earlier state, which would be saved again.
    if (context.IsStandaloneHost() && !context.MidiConfigHasEmbeddedMark())
        Erase(record, StateKeys::kMidiConfig);
    else
        record.mStringValues[StateKeys::kMidiConfig] = context.GetMidiConfigXml();
}

ReservedKeysOutcome ConsumeReservedStateKeys(PresetData& record, IControllerStateContext& context, bool consumeModified,
                                             bool initialized)
{
    if (!context.HasBrowserController())
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    ReservedKeysOutcome outcome;
    if (Erase(record, StateKeys::kLiked))
    {
        context.SetBrowsingMode(1, true);
        outcome.mBrowserStateRestored = true;
    }
    if (const std::string* playlist = Find(record, StateKeys::kPlaylist))
    {
        // A playlist that no longer exists changes nothing in the browser and does not count as
        // restored, but its keys are still removed below.
        if (context.PlaylistExists(*playlist))
        {
            context.SelectPlaylist(*playlist);
            // The entry is looked up in the current playlist, so this must follow SelectPlaylist.
            // The first preset stands in only when a UUID was saved and not found.
            if (const std::string* uuid = Find(record, StateKeys::kPlaylistUuid))
                if (!context.SelectPlaylistEntry(*uuid))
                    context.SelectFirstPresetOfFirstSong();
            outcome.mBrowserStateRestored = true;
        }
        // Both keys go whatever happened above. The playlist pointer ends with the second erase
        // and must not be used after it.
        Erase(record, StateKeys::kPlaylistUuid);
        Erase(record, StateKeys::kPlaylist);
    }
    if (const std::string* stage = Find(record, StateKeys::kStageView))
    {
        // Any text other than "1" turns the view off, and that too counts as restored browser
        // state.
        context.SetStageView(*stage == "1");
        Erase(record, StateKeys::kStageView);
        outcome.mBrowserStateRestored = true;
    }
    // Called with false as well, so the mark of an earlier state does not outlast this one.
    context.SetBrowserStateRestored(outcome.mBrowserStateRestored);
    // When the caller does not consume it, or the controller is not initialised, the key stays in
    // the record for a later call. A value other than "1" stays too.
    if (consumeModified && initialized)
    {
        const std::string* modified = Find(record, StateKeys::kModified);
        if (modified != nullptr && *modified == "1")
        {
            Erase(record, StateKeys::kModified);
            outcome.mModified = true;
        }
    }
    return outcome;
}

void RestoreMidiConfigFromState(const PresetData& record, IControllerStateContext& context)
{
    RestoreMidiConfigFromState(Find(record, StateKeys::kMidiConfig), context);
}

std::optional<std::string> StateMidiConfig(const PresetData& record)
{
    // Returns a copy, which stays valid after the record is changed or destroyed, unlike the
    // pointer from Find.
    if (const std::string* xml = Find(record, StateKeys::kMidiConfig))
        return *xml;
    return std::nullopt;
}

void RestoreMidiConfigFromState(const std::string* xml, IControllerStateContext& context)
{
    if (xml != nullptr)
    {
        // A text that is too large or refused ends the call without selecting anything again; the
        // fallback below is only for a state with no text at all.
        if (xml->size() > kMaxStateMidiConfigSize)
        {
            CLOG_AT("state", LogLevel::Warning, "MIDI configuration of ", xml->size(),
                    " bytes in the state refused, the limit is ", kMaxStateMidiConfigSize);
            return;
        }
        if (!context.ApplyMidiConfigXml(*xml))
            CLOG_AT("state", LogLevel::Warning, "The MIDI configuration of the state was refused");
        return;
    }
    if (context.IsStandaloneHost())
        return;
    const std::string name = context.GetCurrentMidiConfigName();
    if (!name.empty())
        context.SelectMidiConfig(name);
}

std::string MapSavedMidiControllerName(const std::string& saved)
{
    // Comparison is exact and case-sensitive, so each known spelling is listed. The four size
    // variants share one name, and a name not listed is returned unchanged.
    if (saved == "Marlix 25" || saved == "Marlix 49" || saved == "Marlix 61" || saved == "Marlix 88")
        return "Marlix";
    if (saved == "Marlix 3" || saved == "Marlix mk3")
        return "Marlix mk3";
    if (saved == "Marlix mkII 88")
        return "Marlix mkII";
    if (saved == "Pellix mkII" || saved == "Pellix MKII")
        return "Pellix mkII";
    return saved;
}

bool DumpStreamToFile(IBStream* stream, const std::string& fileName, const std::string& folder)
{
    // The log level is asked before the stream is touched, so without debug logging the call costs
    // no reading.
    if (stream == nullptr || !CLog::GetInstance()->IsEnabled("state", LogLevel::Debug))
        return false;
    int64 start = 0;
    if (!Tell(stream, start))
        return false;
    try
    {
        int64 end = 0;
        stream->seek(0, IBStream::kIBSeekEnd, &end);
        SeekTo(stream, start);
        // The end is an absolute position: 0 means an empty stream, or a seek that failed and left
        // the initial value.
        if (end == 0)
        {
            CLOG("state", LogLevel::Error, "Error when writing file to stream");
            return false;
        }
        const std::string bytes = ReadRemaining(stream);
        SeekTo(stream, start);
        return WriteDump(bytes, fileName, folder);
    }
    catch (const std::exception& e)
    {
        // ReadRemaining can throw after the position has moved, so it is restored here too; the
        // caller goes on reading the same stream.
        SeekTo(stream, start);
        CLOG_AT("state", LogLevel::Error, "No dump of the state stream: ", e.what());
    }
    return false;
}

bool DumpPresetDataToFile(const PresetData& record, const std::string& fileName, const std::string& folder)
{
    if (!CLog::GetInstance()->IsEnabled("state", LogLevel::Debug))
        return false;
    try
    {
        // The archive is written from a copy because the record is const here, while
        // WriteStateToStream passes PresetArchive::Write a non-const one.
        PresetData copy = record;
        return WriteDump(PresetArchive::Write(copy), fileName, folder);
    }
    catch (const std::exception& e)
    {
        // A dump is only a debugging aid, so a failed one is logged and answered false and does
        // not disturb the state operation around it.
        CLOG_AT("state", LogLevel::Error, "No dump of the state record: ", e.what());
    }
    return false;
}
} // namespace WrapperLib
