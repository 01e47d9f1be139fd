#pragma once
// A VST2 effect object behind its effect record: the host's dispatcher calls arrive as virtual calls,
// the effect reaches its host through the helpers. Only the calls this plug-in answers are routed.
#include "platform/Vst2Abi.h"

#include <memory>

namespace Vst2Abi
{
// The editor of an effect, driven by the editor opcodes.
class AEffEditor
{
public:
    virtual ~AEffEditor() = default;

    // The editor's rectangle; the record stays owned by the editor.
    virtual bool getRect(ERect** rect) = 0;
    // Opens the editor in the host's window (an X11 window id on Linux).
    virtual bool open(void* parentWindow) = 0;
    virtual void close() = 0;
    virtual void idle() {}
    virtual bool isOpen() const = 0;
    // A mouse-wheel step sent through the vendor-specific call.
    virtual bool onWheel(float distance) = 0;
};

class AudioEffectX
{
public:
    AudioEffectX(audioMasterCallback host, VstInt32 numPrograms, VstInt32 numParams);
    AudioEffectX(const AudioEffectX&) = delete;
    AudioEffectX& operator=(const AudioEffectX&) = delete;
    virtual ~AudioEffectX();

    AEffect* getAeffect() { return &mEffect; }
    // The object behind an effect record, or null for a record that is not one of ours.
    static AudioEffectX* FromEffect(AEffect* effect);

    // The host callback; answers 0 without one.
    VstIntPtr CallHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f) const;
    audioMasterCallback GetHostCallback() const { return mHost; }

    // Calls to the host.
    VstInt32 getMasterVersion() const;
    bool canHostDo(const char* text) const;
    VstTimeInfo* getTimeInfo(VstInt32 filter) const;
    bool sendVstEventsToHost(VstEvents* events) const;
    void wantEvents() const;
    bool getHostProductString(char* text) const;
    bool beginEdit(VstInt32 index) const;
    bool endEdit(VstInt32 index) const;
    void setParameterAutomated(VstInt32 index, float value);
    bool ioChanged() const;
    bool updateDisplay() const;
    bool sizeWindow(VstInt32 width, VstInt32 height) const;

    // The effect record's fields.
    void setUniqueID(VstInt32 id) { mEffect.uniqueID = id; }
    void setNumInputs(VstInt32 count) { mEffect.numInputs = count; }
    void setNumOutputs(VstInt32 count) { mEffect.numOutputs = count; }
    void setNumPrograms(VstInt32 count) { mEffect.numPrograms = count; }
    void setNumParams(VstInt32 count) { mEffect.numParams = count; }
    void setInitialDelay(VstInt32 delay) { mEffect.initialDelay = delay; }
    void setVersion(VstInt32 version) { mEffect.version = version; }
    void isSynth(bool state);
    void programsAreChunks(bool state);
    void canProcessReplacing(bool state);
    bool IsSynth() const { return (mEffect.flags & effFlagsIsSynth) != 0; }
    // Takes the editor (null removes it) and sets the has-editor flag accordingly.
    void setEditor(std::unique_ptr<AEffEditor> editor);
    AEffEditor* getEditor() const { return mEditor.get(); }

    // The host's calls, as the dispatcher routes them. Defaults answer 0 or do nothing.
    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void setProgram(VstInt32 /*program*/) {}
    virtual VstInt32 getProgram() { return 0; }
    virtual void getProgramName(char* /*name*/) {}
    virtual bool getProgramNameIndexed(VstInt32 /*category*/, VstInt32 /*index*/, char* /*name*/) { return false; }
    virtual void getParameterLabel(VstInt32 /*index*/, char* /*label*/) {}
    virtual void getParameterDisplay(VstInt32 /*index*/, char* /*text*/) {}
    virtual void getParameterName(VstInt32 /*index*/, char* /*text*/) {}
    virtual bool canParameterBeAutomated(VstInt32 /*index*/) { return false; }
    virtual bool string2parameter(VstInt32 /*index*/, char* /*text*/) { return false; }
    virtual bool getParameterProperties(VstInt32 /*index*/, VstParameterProperties* /*p*/) { return false; }
    virtual void setSampleRate(float /*sampleRate*/) {}
    virtual void setBlockSize(VstInt32 /*blockSize*/) {}
    virtual VstInt32 getChunk(void** /*data*/, bool /*isPreset*/) { return 0; }
    virtual VstInt32 setChunk(void* /*data*/, VstInt32 /*byteSize*/, bool /*isPreset*/) { return 0; }
    virtual VstInt32 processEvents(VstEvents* /*events*/) { return 0; }
    virtual bool getInputProperties(VstInt32 /*index*/, VstPinProperties* /*p*/) { return false; }
    virtual bool getOutputProperties(VstInt32 /*index*/, VstPinProperties* /*p*/) { return false; }
    virtual VstInt32 getPlugCategory() { return kPlugCategUnknown; }
    virtual bool setSpeakerArrangement(VstSpeakerArrangement* /*input*/, VstSpeakerArrangement* /*output*/)
    {
        return false;
    }
    virtual bool getSpeakerArrangement(VstSpeakerArrangement** /*input*/, VstSpeakerArrangement** /*output*/)
    {
        return false;
    }
    virtual bool setBypass(bool /*onOff*/) { return false; }
    virtual bool getEffectName(char* /*name*/) { return false; }
    virtual bool getVendorString(char* /*text*/) { return false; }
    virtual bool getProductString(char* /*text*/) { return false; }
    virtual VstInt32 getVendorVersion() { return 0; }
    virtual VstIntPtr vendorSpecific(VstInt32 /*index*/, VstIntPtr /*value*/, void* /*ptr*/, float /*opt*/)
    {
        return 0;
    }
    virtual VstInt32 canDo(char* /*text*/) { return 0; }
    virtual VstInt32 getTailSize() { return 0; }
    virtual VstInt32 getMidiProgramName(VstInt32 /*channel*/, MidiProgramName* /*name*/) { return 0; }
    virtual VstInt32 getCurrentMidiProgram(VstInt32 /*channel*/, MidiProgramName* /*name*/) { return -1; }
    virtual VstInt32 getMidiProgramCategory(VstInt32 /*channel*/, MidiProgramCategory* /*category*/) { return 0; }
    virtual bool hasMidiProgramsChanged(VstInt32 /*channel*/) { return false; }
    virtual bool getMidiKeyName(VstInt32 /*channel*/, MidiKeyName* /*name*/) { return false; }
    virtual VstInt32 startProcess() { return 0; }
    virtual VstInt32 stopProcess() { return 0; }
    virtual bool setProcessPrecision(VstInt32 /*precision*/) { return false; }
    virtual VstInt32 getNumMidiInputChannels() { return 0; }
    virtual VstInt32 getNumMidiOutputChannels() { return 0; }
    // Runs on every editor idle call, whether an editor is open or not; the default idles the editor.
    virtual void editIdle();

    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) = 0;
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) = 0;
    virtual void setParameter(VstInt32 index, float value) = 0;
    virtual float getParameter(VstInt32 index) = 0;

    // The host's dispatcher call; effClose is answered by the record's trampoline, which deletes the
    // object afterwards.
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

protected:
    AEffect mEffect {};

private:
    static VstIntPtr DispatcherProc(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                    float opt);
    static void ProcessReplacingProc(AEffect* effect, float** inputs, float** outputs, VstInt32 frames);
    static void ProcessDoubleProc(AEffect* effect, double** inputs, double** outputs, VstInt32 frames);
    static void SetParameterProc(AEffect* effect, VstInt32 index, float value);
    static float GetParameterProc(AEffect* effect, VstInt32 index);

    audioMasterCallback mHost = nullptr;
    std::unique_ptr<AEffEditor> mEditor;
};
} // namespace Vst2Abi
