/*
 * Hosts a VST2 effect behind the IFakeHost interface. The constructor loads the module and creates
 * the effect, Init opens and resumes it, Setup gives it the sample rate, and Quit closes it. Calls
 * to the effect go through Dispatch or its function pointers, and its requests come back through
 * staticHostCallback, which finds the owning object in the effect's user field. The time info, the
 * current render context and the view container are the state that both directions share. Without
 * an effect the methods do nothing or give a neutral answer.
 */
#include "fennick/src/vst2/CFakeHostVST2.h"

#include "basictools/CLog.h"
#include "basictools/CheckAssertion.h"
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/HostedStateBlob.h"
#include "platform/aax/AaxAssert.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace Vst2Abi;

namespace
{
constexpr const char* kHostName = "Velmora Fennick";
constexpr VstInt32 kAudioMasterIdle = 3;
constexpr VstInt32 kAudioMasterGetSampleRate = 16;
constexpr VstInt32 kAudioMasterGetVendorString = 32;
using EntryProc = AEffect* (*)(audioMasterCallback);
} // namespace

// Failure does not throw: a path that is not absolute, a module that does not open, a missing
// entry point or a null effect each leave mEffect null, which the other methods test for.
CFakeHostVST2::CFakeHostVST2(Fennick_Parameters* model, const std::string& path) : IFakeHost(model)
{
    CLOG("bundle", LogLevel::Info, "HOST> Load library...");
    if (path.empty() || path.front() != '/' || !mModule.Open(path))
    {
        CLOG("process", LogLevel::Notice, "Library not found - Path = ", path);
        return;
    }
    CLOG("process", LogLevel::Notice, "Loaded.");
    EntryProc entry = nullptr;
    // The names are tried in order and the first symbol found wins.
    for (const char* name : {"VSTPluginMain", "main", "main_macho"})
        if ((entry = reinterpret_cast<EntryProc>(mModule.FindSymbol(name))))
            break;
    if (!entry)
    {
        CLOG("bundle", LogLevel::Error, "VST Plugin main entry not found (", path, ")");
        return;
    }
    CLOG("bundle", LogLevel::Debug, "HOST> Create effect in progress...");
    // The effect may already call back while it is being created. Its user field is not set yet,
    // so staticHostCallback answers the few opcodes it handles itself and gives 0 for the rest.
    mEffect = entry(&CFakeHostVST2::staticHostCallback);
    if (mEffect)
        CLOG("bundle", LogLevel::Notice, "Audio Effect ok");
    else
        CLOG("bundle", LogLevel::Error, "Failed to create effect instance (", path, ")");
}

CFakeHostVST2::~CFakeHostVST2()
{
    CLOG("bundle", LogLevel::Info, "HOST> Unload library...");
    if (mOpen)
        Quit();
    mEffect = nullptr;
    // The module goes last because the effect's code lives in it, and Quit above still calls into
    // that code.
    mModule.Close();
}

// Answers 0 when there is no effect or no dispatcher, so callers can dispatch without a check as
// long as 0 is a harmless result for them.
VstIntPtr CFakeHostVST2::Dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    return mEffect && mEffect->dispatcher ? mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt) : 0;
}

void CFakeHostVST2::Init()
{
    if (!mEffect)
        return;
    CLOG("bundle", LogLevel::Debug, "HOST> Create effect done");
    // Must be set before effOpen: callbacks raised while the effect opens reach this object only
    // through this pointer.
    mEffect->user = this;
    Dispatch(effOpen);
    Dispatch(effMainsChanged, 0, 1);
    // Quit does nothing until this is set, so effClose is sent only to an effect that was opened.
    mOpen = true;
    if (CLog::GetInstance()->IsEnabled("bundle", LogLevel::Debug))
        SelfTest();
    // SelfTest can leave another program selected, so the first one is chosen again after it.
    Dispatch(effSetProgram, 0, 0);
    mEvent = {};
    mEvents = {};
}

// The effect is suspended around the rate change and resumed afterwards. The rate is also kept in
// mTimeInfo, from which the sample rate and time callbacks are answered before the first block is
// rendered.
void CFakeHostVST2::Setup()
{
    if (!mEffect)
        return;
    const float rate = HostSampleRate("CFakeHostVST2.cpp:" + std::to_string(__LINE__));
    mTimeInfo.sampleRate = rate;
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effSetSampleRate, 0, 0, nullptr, rate);
    Dispatch(effMainsChanged, 0, 1);
}

// The order matters: the editor closes while the effect still exists, then processing is
// suspended, then the effect is closed. A second call returns at once, because mEffect is null and
// mOpen is false by then.
void CFakeHostVST2::Quit()
{
    if (!mEffect || !mOpen)
        return;
    if (mViewContainer)
        CloseGUI();
    CLOG("fakehost", LogLevel::Info, "CFakeHostVST2.cpp:", __LINE__, " [CFakeHostVST2::Quit] ");
    Dispatch(effMainsChanged, 0, 0);
    Dispatch(effClose);
    // The effect deletes itself when it is closed.
    mEffect = nullptr;
    mOpen = false;
}

std::string CFakeHostVST2::GetVendorName()
{
    // One byte more than the longest vendor string, with the last byte set to zero again after the
    // call, so the text ends even if the effect fills the whole buffer.
    char text[kVstMaxVendorStrLen + 1] = {};
    Dispatch(effGetVendorString, 0, 0, text);
    text[kVstMaxVendorStrLen] = '\0';
    return text;
}

std::string CFakeHostVST2::GetVersionString()
{
    auto version = static_cast<uint32_t>(Dispatch(effGetVendorVersion));
    CLOG("fakehost", LogLevel::Debug, "Vendor version = _", version, "_");
    if (version == 0)
        return {};
    std::vector<uint32_t> bytes;
    // Splits the number into bytes, lowest first, and the loop below prints them in reverse. For
    // example, 0x010203 gives 3, 2, 1 and the text "V1.2.3". Zero bytes at the top vanish, while
    // inner ones stay: 0x010002 gives "V1.0.2".
    for (; version != 0; version >>= 8)
        bytes.push_back(version & 0xFF);
    std::string text = "V";
    for (auto it = bytes.rbegin(); it != bytes.rend(); ++it)
        text += std::to_string(*it) + (it + 1 == bytes.rend() ? "" : ".");
    return text;
}

int32_t CFakeHostVST2::GetUniqueID()
{
    return mEffect ? mEffect->uniqueID : -1;
}

int32_t CFakeHostVST2::GetParameterCount()
{
    return mEffect ? mEffect->numParams : -1;
}

bool CFakeHostVST2::GetParameterInfo(int32_t index, std::string& outName, float& outValue, bool& outAutomatable)
{
    if (!mEffect)
        return false;
    // Shielded turns an exception from the check or from the plug-in into false.
    return Shielded("CFakeHostVST2::GetParameterInfo", false, [&] {
        const bool inRange = index >= 0 && index < GetParameterCount();
        CheckAssertion(inRange, "0<=inID && inID<GetParameterCount()", "fakehost", __FILE__, __LINE__,
                       "Bad access to parameters info\n[LOG] ## inID = ", index,
                       "\n[LOG] ## GetParameterCount() = ", GetParameterCount());
        // Needed besides the check above, which may report the failure without throwing. The index
        // must not reach the effect when it is out of range.
        if (!inRange)
            return false;
        char name[256] = {};
        Dispatch(effGetParamName, index, 0, name);
        name[255] = '\0';
        outName = name;
        outValue = mEffect->getParameter ? mEffect->getParameter(mEffect, index) : 0.0f;
        outAutomatable = true;
        return true;
    });
}

// A change for an unknown parameter is dropped without an error. The value is narrowed to float,
// the type the effect's setter takes.
void CFakeHostVST2::AddInputChangeForProcessing(int32_t id, double value)
{
    CLOG("process", LogLevel::Debug, "VST2> AddInputChangeForProcessing... ", id, " ", value);
    if (mEffect && mEffect->setParameter && id >= 0 && id < mEffect->numParams)
        mEffect->setParameter(mEffect, id, static_cast<float>(value));
}

void CFakeHostVST2::Process(Fennick_AlgorithmContext* context)
{
    if (!mEffect || !mEffect->processReplacing || !context->mBufferLength || !context->mOutputs)
        return;
    // Published for the length of the block, so that audioMasterProcessEvents, raised by the
    // effect while it renders, can find the MIDI output. It is cleared at the end, and events sent
    // between blocks are dropped.
    mRenderContext.store(context, std::memory_order_release);
    // The render thread's lines go through the logger's preallocated audio queue.
    CLOG("process", LogLevel::Debug, "VST2> Process Replacing...");
    // Assigned afresh for each block, so the playing bit of an earlier block does not linger after
    // the transport stops.
    mTimeInfo.flags = 0x2600;
    if (context->mSampleRate)
        mTimeInfo.sampleRate = *context->mSampleRate;
    // Without a transport, the position, tempo and meter keep their earlier values; only the flags
    // and the sample rate are renewed.
    if (AAX_ITransport* transport = context->mTransportNode ? context->mTransportNode->GetTransport() : nullptr)
    {
        int64_t location = 0, ticks = 0;
        transport->GetCurrentNativeSampleLocation(&location);
        mTimeInfo.samplePos = static_cast<double>(location);
        transport->GetCurrentTempo(&mTimeInfo.tempo);
        transport->GetCurrentMeter(&mTimeInfo.timeSigNumerator, &mTimeInfo.timeSigDenominator);
        transport->GetCurrentTickPosition(&ticks);
        // AAX counts 960000 ticks to a quarter note and VST2 wants quarter notes, so 480000 ticks
        // become 0.5.
        mTimeInfo.ppqPos = static_cast<double>(ticks) / 960000.0;
        bool playing = false;
        transport->IsTransportPlaying(&playing);
        if (playing)
            mTimeInfo.flags |= kVstTransportPlaying;
    }
    // Input events go to the effect before processReplacing, so that they apply to the block about
    // to be rendered. Each goes in a list of its own, which lets one mEvent and one mEvents serve
    // for all of them.
    if (AAX_CMidiStream* stream = context->mMIDIInput ? context->mMIDIInput->GetNodeBuffer() : nullptr)
        for (uint32_t i = 0; stream->mBuffer && i < stream->mBufferSize; ++i)
        {
            const AAX_CMidiPacket& packet = stream->mBuffer[i];
            CLOG("midi", LogLevel::Error, "VST2 > Push Input Event... NdNode = ", stream->mBufferSize);
            // Channel messages only, data bytes masked to 7 bits.
            if (packet.mLength == 0 || packet.mData[0] < 0x80 || packet.mData[0] >= 0xF0)
                continue;
            // Cleared for each packet, so a two-byte message such as a program change does not
            // carry the third byte of the message before it.
            mEvent = {};
            mEvent.type = kVstMidiType;
            mEvent.byteSize = static_cast<VstInt32>(sizeof mEvent);
            mEvent.deltaFrames = static_cast<VstInt32>(packet.mTimestamp);
            mEvent.flags = packet.mIsImmediate ? 1 : 0;
            mEvent.midiData[0] = static_cast<char>(packet.mData[0]);
            // At most two data bytes follow the status byte, however long the packet is. Masking
            // keeps them valid as MIDI data: 0xBC becomes 0x3C.
            for (uint32_t b = 1; b < std::min<uint32_t>(packet.mLength, 3); ++b)
                mEvent.midiData[b] = static_cast<char>(packet.mData[b] & 0x7F);
            mEvents.numEvents = 1;
            mEvents.events[0] = reinterpret_cast<VstEvent*>(&mEvent);
            Dispatch(effProcessEvents, 0, 0, &mEvents);
        }
    mEffect->processReplacing(mEffect, context->mInputs, context->mOutputs, *context->mBufferLength);
    mRenderContext.store(nullptr, std::memory_order_release);
}

// Logs the effect's properties, programs, parameters and capabilities, then renders a few silent
// blocks. It needs a non-null mEffect, which Init has checked, and it calls the real effect, so it
// may change the effect's state.
void CFakeHostVST2::SelfTest()
{
    constexpr const char* kInit = "init";
    CLOG(kInit, LogLevel::Debug, "*** This is a 64 Bit Build! ***");
    CLOG(kInit, LogLevel::Debug, "VstIntPtr = ", sizeof(VstIntPtr), " Bytes, VstInt32 = ", sizeof(VstInt32),
         " Bytes, Pointer = ", sizeof(void*), " Bytes, AEffect = ", sizeof(AEffect), " Bytes");
    CLOG(kInit, LogLevel::Debug, "HOST> Init check sequence...");

    CLOG(kInit, LogLevel::Debug, "HOST> Gathering properties...");
    char name[256] = {}, vendor[256] = {}, product[256] = {};
    Dispatch(effGetEffectName, 0, 0, name);
    Dispatch(effGetVendorString, 0, 0, vendor);
    Dispatch(effGetProductString, 0, 0, product);
    // The last byte of each buffer is forced to zero, so the log calls read a terminated string
    // whatever the effect wrote.
    name[255] = vendor[255] = product[255] = '\0';
    CLOG(kInit, LogLevel::Debug, "Name = ", name);
    CLOG(kInit, LogLevel::Debug, "Vendor = ", vendor);
    CLOG(kInit, LogLevel::Debug, "Product = ", product);
    CLOG(kInit, LogLevel::Debug, "numPrograms = ", mEffect->numPrograms);
    CLOG(kInit, LogLevel::Debug, "numParams = ", mEffect->numParams);
    CLOG(kInit, LogLevel::Debug, "numInputs = ", mEffect->numInputs);
    CLOG(kInit, LogLevel::Debug, "numOutputs = ", mEffect->numOutputs);

    for (VstInt32 i = 0; i < mEffect->numPrograms; ++i)
    {
        char program[256] = {};
        // An effect that cannot name a program by index answers 0. The program is then selected
        // and its name read as the current one, which changes the selection.
        if (Dispatch(effGetProgramNameIndexed, i, 0, program) == 0)
        {
            Dispatch(effSetProgram, 0, i);
            Dispatch(effGetProgramName, 0, 0, program);
        }
        program[255] = '\0';
        CLOG(kInit, LogLevel::Debug, "Program ", i, ": ", program);
    }
    CLOG(kInit, LogLevel::Debug, "Iterate Program OK");

    for (VstInt32 i = 0; i < mEffect->numParams; ++i)
    {
        char parameter[256] = {}, label[256] = {}, display[256] = {};
        Dispatch(effGetParamName, i, 0, parameter);
        Dispatch(effGetParamLabel, i, 0, label);
        Dispatch(effGetParamDisplay, i, 0, display);
        parameter[255] = label[255] = display[255] = '\0';
        const float value = mEffect->getParameter ? mEffect->getParameter(mEffect, i) : 0.0f;
        CLOG(kInit, LogLevel::Debug, "Param ", i, ": ", parameter, "[", display, ",", label, "] normalized = ", value);
    }
    CLOG(kInit, LogLevel::Debug, "Iterate parameters OK");

    for (const char* capability : {"receiveVstEvents", "receiveVstMidiEvent", "midiProgramNames"})
    {
        CLOG(kInit, LogLevel::Debug, "Can do ", capability);
        // Dispatch takes a pointer to mutable data, so the effect gets a writable copy and not the
        // string literal.
        char text[64] = {};
        std::strncpy(text, capability, sizeof text - 1);
        const VstIntPtr answer = Dispatch(effCanDo, 0, 0, text);
        CLOG(kInit, LogLevel::Debug,
             answer == -1  ? "definitely not!"
             : answer == 0 ? "don't know"
             : answer == 1 ? "yes"
                           : "?????");
        CLOG(kInit, LogLevel::Debug, "");
    }
    CLOG(kInit, LogLevel::Debug, "Can-Do OK");

    constexpr VstInt32 kFrames = 512;
    // A negative channel count is raised to 0, since as a size_t it would ask for a huge vector.
    std::vector<std::vector<float>> inputs(static_cast<size_t>(std::max(mEffect->numInputs, 0)),
                                           std::vector<float>(kFrames, 0.0f));
    std::vector<std::vector<float>> outputs(static_cast<size_t>(std::max(mEffect->numOutputs, 0)),
                                            std::vector<float>(kFrames, 0.0f));
    // processReplacing wants an array of channel pointers. The sample vectors are not resized
    // after this, so the pointers stay valid through the loop.
    std::vector<float*> inputPointers, outputPointers;
    for (auto& channel : inputs)
        inputPointers.push_back(channel.data());
    for (auto& channel : outputs)
        outputPointers.push_back(channel.data());
    CLOG(kInit, LogLevel::Debug, "HOST> Resume effect...");
    Dispatch(effMainsChanged, 0, 1);
    // Five blocks of 512 frames push 2560 frames of silence through the effect.
    for (int i = 0; i < 5; ++i)
    {
        CLOG(kInit, LogLevel::Debug, "HOST> Process Replacing...");
        if (mEffect->processReplacing)
            mEffect->processReplacing(mEffect, inputPointers.data(), outputPointers.data(), kFrames);
    }
    CLOG(kInit, LogLevel::Debug, "HOST> Suspend effect...");
    Dispatch(effMainsChanged, 0, 0);
    CLOG(kInit, LogLevel::Debug, "HOST> Done...");
    // The effect stays resumed after Init.
    Dispatch(effMainsChanged, 0, 1);
}

// May answer null, and the check may throw as well, so both callers run it inside Shielded and
// test the result. The rectangle belongs to the effect and must not be freed here.
ERect* CFakeHostVST2::EditorRect()
{
    ERect* rect = nullptr;
    Dispatch(effEditGetRect, 0, 0, &rect);
    CheckAssertion(rect != nullptr, "eRect != 0", "gui", __FILE__, __LINE__);
    return rect;
}

void CFakeHostVST2::CreateGUI(AAX_IViewContainer* container)
{
    mResizePending = true;
    // Stored before effEditOpen, so a resize the effect asks for while opening already finds its
    // container.
    mViewContainer = container;
    if (!mEffect || !container)
        return;
    ERect* rect = nullptr;
    Dispatch(effEditGetRect, 0, 0, &rect);
    char cockos[] = "hasCockosViewAsConfig";
    Dispatch(effCanDo, 0, 0, cockos);
    if (Dispatch(effEditOpen, 0, 0, container->GetPtr()) == 0)
        CLOG("gui", LogLevel::Error, "CFakeHostVST2::CreateGUI: the effect did not open its editor");
}

// Width is right minus left and height is bottom minus top: left 10, right 610, top 0 and bottom
// 400 give 600 by 400.
void CFakeHostVST2::GetViewSize(float& outWidth, float& outHeight)
{
    if (!mEffect)
        return;
    CLOG("gui", LogLevel::Info, "CFakeHostVST2.cpp:", __LINE__, " Ask Get View Size...");
    // Without a rectangle the outputs stay as they were.
    Shielded("CFakeHostVST2::GetViewSize", [&] {
        const ERect* rect = EditorRect();
        if (!rect)
            return;
        outWidth = static_cast<float>(rect->right - rect->left);
        outHeight = static_cast<float>(rect->bottom - rect->top);
        CLOG("gui", LogLevel::Info, "VST2 Get View Size Width = ", outWidth, " - Height = ", outHeight);
        CLOG("gui", LogLevel::Debug, "[LOG] ## eRect->bottom = ", rect->bottom, "\n[LOG] ## eRect->top = ", rect->top,
             "\n[LOG] ## eRect->right = ", rect->right, "\n[LOG] ## eRect->left = ", rect->left);
    });
}

// Gives the editor its idle time, then, on the first call after CreateGUI with a container, passes
// the editor's size on to the AAX view.
int32_t CFakeHostVST2::TimerWakeup()
{
    if (!mEffect)
        return 0;
    Dispatch(effEditIdle);
    if (!mResizePending || !mViewContainer)
        return 0;
    // One try per opened editor, whether or not it gives a rectangle.
    mResizePending = false;
    Shielded("CFakeHostVST2::TimerWakeup", [this] {
        if (const ERect* rect = EditorRect())
        {
            AAX_Point size;
            size.vert = static_cast<float>(rect->bottom - rect->top);
            size.horz = static_cast<float>(rect->right - rect->left);
            CLOG("gui", LogLevel::Info, "VST2 - TimerWakeup set view size to ", size.vert, "x", size.horz);
            mViewContainer->SetViewSize(size);
        }
    });
    return 0;
}

// The effect closes its editor while the container is still known. Clearing the pointer afterwards
// stops later resize requests and timer calls from using a view that is gone.
void CFakeHostVST2::CloseGUI()
{
    if (mEffect)
    {
        CLOG("gui", LogLevel::Info, "CFakeHostVST2.cpp:", __LINE__, " HOST> Close editor...");
        Dispatch(effEditClose);
    }
    mViewContainer = nullptr;
    mResizePending = false;
}

// Meant to be called twice, first for the size and then for the data. The first call keeps the
// chunk it measured in mSizedChunk and the second writes that copy, so the size cannot change in
// between even if the effect's state does.
bool CFakeHostVST2::GetState(int32_t* ioSize, void* data)
{
    if (!ioSize)
        return false;
    if (!mEffect)
    {
        // Without an effect the size query succeeds with 0, while a request for data fails.
        if (!data)
            *ioSize = 0;
        return !data;
    }
    std::vector<unsigned char> bytes;
    // The kept copy serves one data call only. A data call without an earlier size query fetches a
    // fresh chunk.
    if (data && mSizedChunk)
        bytes = std::move(*mSizedChunk);
    else
    {
        void* chunk = nullptr;
        const VstIntPtr length = Dispatch(effGetChunk, 0, 0, &chunk);
        // A zero length with a null chunk is accepted as an empty state. A negative length, or a
        // positive one without a chunk, is a failure.
        if (length < 0 || (length > 0 && !chunk))
            return false;
        const auto* first = static_cast<const unsigned char*>(chunk);
        // Copied at once, because the memory belongs to the effect, which may reuse or free it.
        bytes.assign(first, first + length);
    }
    // Dropped on each path from here, so after a failed data call the next one asks the effect
    // again.
    mSizedChunk.reset();
    // The reported size is the chunk's length plus 60: 40 bytes report 100. A length that would
    // overflow the 32-bit size gives no value and ends the call.
    const auto size = fennick::HostedStateSize(bytes.size());
    if (!size)
        return false;
    if (!data)
    {
        *ioSize = *size;
        mSizedChunk = std::move(bytes);
        return true;
    }
    if (*ioSize < *size)
        return false;
    if (!bytes.empty())
        std::memcpy(data, bytes.data(), bytes.size());
    *ioSize = *size;
    return true;
}

// The length given to the effect is the size field minus 60, so a size of 100 passes 40 bytes and
// a size of exactly 60 passes none.
bool CFakeHostVST2::SetState(int32_t size, const void* data)
{
    if (!data || size < fennick::kHostedStateOverhead)
        return false;
    if (mEffect)
        Dispatch(effSetChunk, 0, size - fennick::kHostedStateOverhead, const_cast<void*>(data));
    return true;
}

// VST2 takes a plain function pointer, hence a static method. Requests that need no instance are
// answered here, also during creation, and the others go to the object in the effect's user field.
VstIntPtr CFakeHostVST2::staticHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                            void* ptr, float opt)
{
    switch (opcode)
    {
    case audioMasterVersion: return kVstVersion;
    case kAudioMasterGetVendorString:
    case audioMasterGetProductString:
        if (ptr)
        {
            // strncpy adds no terminator when the text fills its limit, so the last byte is set by
            // hand.
            std::strncpy(static_cast<char*>(ptr), kHostName, kVstMaxVendorStrLen - 1);
            static_cast<char*>(ptr)[kVstMaxVendorStrLen - 1] = '\0';
        }
        return 1;
    case kAudioMasterIdle: return 1;
    default:
        if (effect && effect->user)
            return static_cast<CFakeHostVST2*>(effect->user)->HostCallback(opcode, index, value, ptr, opt);
        return 0;
    }
}

// Serves the requests that need this instance. Opcodes it does not know are logged and answered
// with 0.
VstIntPtr CFakeHostVST2::HostCallback(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    switch (opcode)
    {
    case audioMasterAutomate:
        CLOG("fakehost", LogLevel::Debug, "Plugin asked us to automate parameter ", index, " ", opt);
        // The parameter's AAX identifier is its VST2 index written in decimal, so index 5 becomes
        // "5".
        if (mDataModel->SetParameterNormalizedValue(std::to_string(index).c_str(), opt) != AAX_SUCCESS)
        {
            aax::ReportAssert(__FILE__, __LINE__, "res == AAX_SUCCESS");
            CLOG("fakehost", LogLevel::Error,
                 "assert fail  => res == AAX_SUCCESS\nat file : CFakeHostVST2.cpp:", __LINE__);
        }
        return 0;
    // The effect gets a pointer to the member itself, not a copy. It holds what Process last wrote
    // and lives as long as this object.
    case audioMasterGetTime: return reinterpret_cast<VstIntPtr>(&mTimeInfo);
    case audioMasterProcessEvents:
    {
        // Null outside Process, in which case there is no block to post the events to and they are
        // dropped.
        Fennick_AlgorithmContext* context = mRenderContext.load(std::memory_order_acquire);
        auto* events = static_cast<VstEvents*>(ptr);
        if (!context || !context->mMIDIOutput || !events)
            return 0;
        for (VstInt32 i = 0; i < events->numEvents; ++i)
        {
            const VstEvent* e = events->events[i];
            // Only MIDI events: a SysEx event holds a size and a pointer where a MIDI event holds its bytes, so
            // read as MIDI it would post the pointer's bytes as a message.
            if (!e || e->type != kVstMidiType)
                continue;
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(e);
            // byteSize is the size of the event's record (32 from a VST2 plug-in), not of its message: a
            // channel message is at most 3 bytes. A negative delay would become a time stamp past every block.
            AAX_CMidiPacket packet {static_cast<uint32_t>(std::max(midi->deltaFrames, 0)), 3, {}, false};
            std::memcpy(packet.mData, midi->midiData, 3);
            context->mMIDIOutput->PostMIDIPacket(&packet);
        }
        return 0;
    }
    case audioMasterSizeWindow:
        CLOG("fakehost", LogLevel::Info, "VST2 - staticHostCallback - audioMasterSizeWindow ",
             "\n[LOG] ## index = ", index, "\n[LOG] ## value = ", value);
        // The width comes in index and the height in value. A size below 1, or a request with no
        // open view, is ignored, though the effect still gets 1 as the answer.
        if (mViewContainer && index >= 1 && value >= 1)
        {
            AAX_Point size;
            size.vert = static_cast<float>(value);
            size.horz = static_cast<float>(index);
            mViewContainer->SetViewSize(size);
        }
        return 1;
    case kAudioMasterGetSampleRate:
        CLOG("fakehost", LogLevel::Warning, "VST2 - audioMasterGetSampleRate ");
        // The answer is an integer, so any fraction of the rate is cut off.
        return static_cast<VstIntPtr>(mTimeInfo.sampleRate);
    default: CLOG("fakehost", LogLevel::Debug, "VST2 - staticHostCallback - .. opcode = ", opcode); return 0;
    }
}
