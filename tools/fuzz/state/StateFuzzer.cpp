// The host's project state: the plug-in's state reader over the bytes as a stream (a VST2 bank or program,
// an archive at the start or after foreign bytes), and the archive written back from what it accepted.
#include "tools/fuzz/FuzzScratch.h"

#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "wrapperlib/src/VST3/ControllerState.h"

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// A read-only stream over the input.
class InputStream : public Steinberg::IBStream
{
public:
    // Borrows the bytes without copying them, so the buffer must outlive the stream; the fuzzer's
    // input does, as the stream is a local of the entry point.
    InputStream(const uint8_t* data, size_t size) : mData(data), mSize(Steinberg::int64(size)) {}

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    // The count is constant because the stream lives on the stack: a release by the reader must
    // not delete it.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    Steinberg::tresult PLUGIN_API read(void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        // Gives what is left, at most what was asked: with 10 bytes, position 8 and a request for
        // 4, n is 2. After a seek beyond the end the remainder is negative and n becomes 0, as it
        // does for a negative request.
        const Steinberg::int64 n = std::clamp<Steinberg::int64>(mSize - mPosition, 0, std::max(numBytes, 0));
        if (n > 0)
            std::memcpy(buffer, mData + mPosition, size_t(n));
        mPosition += n;
        if (numBytesRead != nullptr)
            *numBytesRead = Steinberg::int32(n);
        // A short or empty read also answers kResultOk, so a caller learns of the end only from
        // numBytesRead.
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API write(void*, Steinberg::int32, Steinberg::int32*) override
    {
        return Steinberg::kResultFalse;
    }
    Steinberg::tresult PLUGIN_API seek(Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        // A mode other than set or current counts from the end, so -4 on 10 bytes leads to
        // position 6.
        const Steinberg::int64 base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? mPosition : mSize;
        if (base + pos < 0)
            return Steinberg::kInvalidArgument;
        // A position beyond the end is kept as it is; read then gives 0 bytes.
        mPosition = base + pos;
        if (result != nullptr)
            *result = mPosition;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API tell(Steinberg::int64* pos) override
    {
        if (pos == nullptr)
            return Steinberg::kInvalidArgument;
        *pos = mPosition;
        return Steinberg::kResultOk;
    }

private:
    const uint8_t* mData;
    Steinberg::int64 mSize;
    Steinberg::int64 mPosition = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using JuceVelmoraLib::PresetArchive;
    using JuceVelmoraLib::PresetData;
    InputStream stream(data, size);
    PresetData record;
    // A marker: if the reader refuses the state, this name must still be there and the parameter
    // values still empty.
    record.mId.mName = "Before";
    const JuceVelmoraLib::PresetDataId previous;
    const Steinberg::tresult result = WrapperLib::ReadState(&stream, record, previous);
    if (result != Steinberg::kResultOk)
    {
        if (record.mId.mName != "Before" || !record.mParamValues.empty())
            fuzz::Fail("a refused state changed the record");
        return 0;
    }
    WrapperLib::DropUnknownParamValues(record, 0);
    // What was accepted is written back, and that text reads again to the same text.
    const std::string text = PresetArchive::Write(record);
    PresetData again;
    if (!PresetArchive::Read(text, again, "fuzz"))
        fuzz::Fail("the archive written from an accepted state does not read");
    // Comparing texts needs no equality on the records, but a field that Write leaves out would go
    // unnoticed.
    const std::string rewritten = PresetArchive::Write(again);
    if (rewritten != text)
    {
        std::fprintf(stderr, "written:\n%s\nread and written again:\n%s\n", text.c_str(), rewritten.c_str());
        fuzz::Fail("the archive written from an accepted state reads to another record");
    }
    return 0;
}
