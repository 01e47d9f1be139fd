/*
 * Joins a VST2 host on one side to a VST3 plug-in on the other. Vst2Wrapper derives from both the
 * shared wrapper base and the VST2 effect, so the host's calls come in as AudioEffectX overrides,
 * while the hooks of BaseWrapper carry edits, latency, bus and display changes the other way.
 * Vst2EditorWrapper holds the plug-in's view and is at the same time the frame through which that
 * view asks for a new size. It keeps a plain reference to the wrapper, so the wrapper has to
 * outlive it.
 */
#pragma once
// Presents a VST3 plug-in to a VST2 host: the VST2 effect over the wrapper base, and the VST2 editor over
// the plug-in's view.
#include "platform/Vst2Effect.h"
#include "wrapperlib/src/VST3/BaseWrapper.h"

#include "pluginterfaces/gui/iplugview.h"

#include <string>
#include <vector>

namespace WrapperLib
{
class NKSHostNotifier;
}

namespace Steinberg::Vst
{
class Vst2Wrapper;

class Vst2EditorWrapper : public Vst2Abi::AEffEditor, public IPlugFrame
{
public:
    explicit Vst2EditorWrapper(Vst2Wrapper& wrapper);
    ~Vst2EditorWrapper() override;

    // AEffEditor
    bool getRect(Vst2Abi::ERect** rect) override;
    bool open(void* parentWindow) override;
    void close() override;
    // Open means no more than that a view is held, so whatever ends the editor has to clear mView.
    bool isOpen() const override { return mView != nullptr; }
    bool onWheel(float distance) override;

    // IPlugFrame
    tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* newSize) override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    // The count is constant: a reference held by the view neither keeps the frame alive nor
    // deletes it, so its lifetime rests with the owner of the editor object.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

private:
    void StoreRect(const ViewRect& rect);

    Vst2Wrapper& mWrapper;
    IPtr<IPlugView> mView;
    // getRect answers through a pointer to a pointer, so the rectangle needs storage that outlives
    // the call.
    Vst2Abi::ERect mRect {};
};

class Vst2Wrapper : public BaseWrapper, public Vst2Abi::AudioEffectX, public IVst3ToVst2Wrapper
{
public:
    static constexpr Vst2Abi::VstInt32 kMaxOutputEvents = 2048;

    // Creates the plug-in of the class id through the factory and wraps it; null when anything fails.
    static Vst2Abi::AudioEffectX* create(IPluginFactory* factory, const TUID vst3ComponentID, Vst2Abi::VstInt32 vst2ID,
                                         Vst2Abi::audioMasterCallback audioMaster);

    Vst2Wrapper(SVST3Config& config, Vst2Abi::audioMasterCallback audioMaster, Vst2Abi::VstInt32 vst2ID);
    ~Vst2Wrapper() override;

    // A step apart from the constructor, which has no return value for a failure and in which
    // virtual calls don't reach overrides of a more derived class.
    bool init() override;

    // FUnknown, for every face.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    // References taken through the different interfaces all land in the one count of BaseWrapper,
    // so any of them keeps the whole object alive.
    uint32 PLUGIN_API addRef() override { return BaseWrapper::addRef(); }
    uint32 PLUGIN_API release() override { return BaseWrapper::release(); }

    // AudioEffectX
    void suspend() override;
    void resume() override;
    Vst2Abi::VstInt32 startProcess() override;
    Vst2Abi::VstInt32 stopProcess() override;
    // By VST2 convention the host changes the sample rate and block size while the effect is
    // suspended, not between two process calls.
    void setSampleRate(float sampleRate) override;
    void setBlockSize(Vst2Abi::VstInt32 blockSize) override;
    void processReplacing(float** inputs, float** outputs, Vst2Abi::VstInt32 sampleFrames) override;
    void processDoubleReplacing(double** inputs, double** outputs, Vst2Abi::VstInt32 sampleFrames) override;
    // By VST2 convention this comes before the process call of the block the events belong to. The
    // list is the host's, so no pointer into it may be kept beyond that block.
    Vst2Abi::VstInt32 processEvents(Vst2Abi::VstEvents* events) override;
    void setParameter(Vst2Abi::VstInt32 index, float value) override;
    float getParameter(Vst2Abi::VstInt32 index) override;
    void getParameterName(Vst2Abi::VstInt32 index, char* text) override;
    void getParameterLabel(Vst2Abi::VstInt32 index, char* label) override;
    void getParameterDisplay(Vst2Abi::VstInt32 index, char* text) override;
    bool canParameterBeAutomated(Vst2Abi::VstInt32 index) override;
    bool string2parameter(Vst2Abi::VstInt32 index, char* text) override;
    bool getParameterProperties(Vst2Abi::VstInt32 index, Vst2Abi::VstParameterProperties* p) override;
    void setProgram(Vst2Abi::VstInt32 program) override;
    Vst2Abi::VstInt32 getProgram() override { return mProgram; }
    void getProgramName(char* name) override;
    bool getProgramNameIndexed(Vst2Abi::VstInt32 category, Vst2Abi::VstInt32 index, char* name) override;
    // The host receives a pointer and a byte count, so the memory stays the effect's and must
    // still be valid after the return.
    Vst2Abi::VstInt32 getChunk(void** data, bool isPreset) override;
    Vst2Abi::VstInt32 setChunk(void* data, Vst2Abi::VstInt32 byteSize, bool isPreset) override;
    bool getInputProperties(Vst2Abi::VstInt32 index, Vst2Abi::VstPinProperties* p) override;
    bool getOutputProperties(Vst2Abi::VstInt32 index, Vst2Abi::VstPinProperties* p) override;
    bool setSpeakerArrangement(Vst2Abi::VstSpeakerArrangement* input, Vst2Abi::VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement(Vst2Abi::VstSpeakerArrangement** input,
                               Vst2Abi::VstSpeakerArrangement** output) override;
    bool setBypass(bool onOff) override;
    // The precision chosen here settles whether the host goes on with processReplacing or
    // processDoubleReplacing.
    bool setProcessPrecision(Vst2Abi::VstInt32 precision) override;
    Vst2Abi::VstInt32 getNumMidiInputChannels() override { return EventBusChannels(kInput); }
    Vst2Abi::VstInt32 getNumMidiOutputChannels() override { return EventBusChannels(kOutput); }
    Vst2Abi::VstInt32 getTailSize() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    Vst2Abi::VstInt32 getVendorVersion() override { return mVendorVersion; }
    Vst2Abi::VstInt32 getPlugCategory() override;
    Vst2Abi::VstInt32 canDo(char* text) override;
    Vst2Abi::VstIntPtr vendorSpecific(Vst2Abi::VstInt32 index, Vst2Abi::VstIntPtr value, void* ptr, float opt) override;
    Vst2Abi::VstInt32 getMidiProgramName(Vst2Abi::VstInt32 channel, Vst2Abi::MidiProgramName* name) override;
    Vst2Abi::VstInt32 getCurrentMidiProgram(Vst2Abi::VstInt32 channel, Vst2Abi::MidiProgramName* name) override;
    Vst2Abi::VstInt32 getMidiProgramCategory(Vst2Abi::VstInt32 channel,
                                             Vst2Abi::MidiProgramCategory* category) override;
    bool getMidiKeyName(Vst2Abi::VstInt32 channel, Vst2Abi::MidiKeyName* name) override;
    void editIdle() override;

    // Starts as null, so callers must be ready for a null pointer.
    WrapperLib::NKSHostNotifier* GetNKSHostNotifier() const { return mNksNotifier; }
    // TUID is an array type, so the parameter is really a pointer and the id goes into the
    // caller's buffer, which needs room for all 16 bytes.
    bool GetClassId(TUID id) const;

protected:
    // BaseWrapper hooks.
    bool HostAnswersProductString() override;
    void OnBeginEdit(int32 index) override;
    void OnPerformEdit(int32 index, float value) override;
    void OnEndEdit(int32 index) override;
    void OnLatencyChanged(int32 latency) override;
    void OnIoChanged() override;
    void OnDisplayChanged() override;
    const Vst2Abi::VstTimeInfo* GetHostTimeInfo() override;
    void SendOutputEvents(IEventList& events, int32 sampleShift) override;

private:
    // The editor can reach private and protected members through its reference, so a change to
    // them may affect it too.
    friend class Vst2EditorWrapper;

    void SetClassInfo(const std::string& name, const std::string& vendor, const std::string& subCategories,
                      const std::string& version);
    bool IsNksHost() const;
    // The program list of the unit that owns the event input of a MIDI channel.
    bool MidiProgramList(Vst2Abi::VstInt32 channel, ProgramListID& listId, int32& count);
    bool GetPinProperties(BusDirection dir, Vst2Abi::VstInt32 index, Vst2Abi::VstPinProperties* p);
    void UpdateChannelCounts();

    std::string mEffectName;
    std::string mVendor;
    std::string mSubCategories;
    Vst2Abi::VstInt32 mVendorVersion = 0;
    std::string mHostProduct;
    TUID mClassId {};
    // A TUID has no empty state of its own, so this flag tells whether mClassId has been filled
    // in.
    bool mHasClassId = false;
    WrapperLib::NKSHostNotifier* mNksNotifier = nullptr;

    // Output events handed to the host, room allocated with an event output bus.
    std::vector<Vst2Abi::VstMidiEvent> mOutMidi;
    std::vector<Vst2Abi::VstMidiSysexEvent> mOutSysex;
    // VstEvents is a variable-length record ending in event pointers, so a long list needs a raw
    // block; pointer-sized elements give it the right alignment.
    std::vector<Vst2Abi::VstIntPtr> mOutEventsStorage;

    // getSpeakerArrangement hands out pointers, so both records must live as long as the wrapper;
    // locals would dangle.
    Vst2Abi::VstSpeakerArrangement mInputArrangement {};
    Vst2Abi::VstSpeakerArrangement mOutputArrangement {};
};
} // namespace Steinberg::Vst
