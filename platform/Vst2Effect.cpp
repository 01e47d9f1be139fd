#include "platform/Vst2Effect.h"

#include <cstring>

namespace Vst2Abi
{
AudioEffectX::AudioEffectX(audioMasterCallback host, VstInt32 numPrograms, VstInt32 numParams) : mHost(host)
{
    mEffect.magic = kEffectMagic;
    mEffect.dispatcher = &DispatcherProc;
    mEffect.process = nullptr;
    mEffect.setParameter = &SetParameterProc;
    mEffect.getParameter = &GetParameterProc;
    mEffect.numPrograms = numPrograms;
    mEffect.numParams = numParams;
    mEffect.numInputs = 1;
    mEffect.numOutputs = 2;
    mEffect.ioRatio = 1.0f;
    mEffect.object = this;
    mEffect.version = 1;
    mEffect.processReplacing = &ProcessReplacingProc;
    mEffect.processDoubleReplacing = &ProcessDoubleProc;
}

AudioEffectX::~AudioEffectX()
{
    // The record may outlive us for a moment in a careless host: make it unrecognisable.
    mEffect.magic = 0;
    mEffect.object = nullptr;
}

AudioEffectX* AudioEffectX::FromEffect(AEffect* effect)
{
    if (effect == nullptr || effect->magic != kEffectMagic)
        return nullptr;
    return static_cast<AudioEffectX*>(effect->object);
}

VstIntPtr AudioEffectX::CallHost(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const
{
    if (mHost == nullptr)
        return 0;
    return mHost(const_cast<AEffect*>(&mEffect), opcode, index, value, ptr, opt);
}

VstInt32 AudioEffectX::getMasterVersion() const
{
    return static_cast<VstInt32>(CallHost(audioMasterVersion));
}

bool AudioEffectX::canHostDo(const char* text) const
{
    return text != nullptr && CallHost(audioMasterCanDo, 0, 0, const_cast<char*>(text)) > 0;
}

VstTimeInfo* AudioEffectX::getTimeInfo(VstInt32 filter) const
{
    return reinterpret_cast<VstTimeInfo*>(CallHost(audioMasterGetTime, 0, filter));
}

bool AudioEffectX::sendVstEventsToHost(VstEvents* events) const
{
    return CallHost(audioMasterProcessEvents, 0, 0, events) == 1;
}

void AudioEffectX::wantEvents() const
{
    CallHost(audioMasterWantMidi, 0, 1);
}

bool AudioEffectX::getHostProductString(char* text) const
{
    return CallHost(audioMasterGetProductString, 0, 0, text) != 0;
}

bool AudioEffectX::beginEdit(VstInt32 index) const
{
    return CallHost(audioMasterBeginEdit, index) != 0;
}

bool AudioEffectX::endEdit(VstInt32 index) const
{
    return CallHost(audioMasterEndEdit, index) != 0;
}

void AudioEffectX::setParameterAutomated(VstInt32 index, float value)
{
    setParameter(index, value);
    CallHost(audioMasterAutomate, index, 0, nullptr, value);
}

bool AudioEffectX::ioChanged() const
{
    return CallHost(audioMasterIOChanged) != 0;
}

bool AudioEffectX::updateDisplay() const
{
    return CallHost(audioMasterUpdateDisplay) != 0;
}

bool AudioEffectX::sizeWindow(VstInt32 width, VstInt32 height) const
{
    return CallHost(audioMasterSizeWindow, width, height) != 0;
}

void AudioEffectX::isSynth(bool state)
{
    mEffect.flags = state ? (mEffect.flags | effFlagsIsSynth) : (mEffect.flags & ~effFlagsIsSynth);
}

void AudioEffectX::programsAreChunks(bool state)
{
    mEffect.flags = state ? (mEffect.flags | effFlagsProgramChunks) : (mEffect.flags & ~effFlagsProgramChunks);
}

void AudioEffectX::canProcessReplacing(bool state)
{
    mEffect.flags = state ? (mEffect.flags | effFlagsCanReplacing) : (mEffect.flags & ~effFlagsCanReplacing);
}

void AudioEffectX::setEditor(std::unique_ptr<AEffEditor> editor)
{
    mEditor = std::move(editor);
    mEffect.flags = mEditor ? (mEffect.flags | effFlagsHasEditor) : (mEffect.flags & ~effFlagsHasEditor);
}

void AudioEffectX::editIdle()
{
    if (mEditor && mEditor->isOpen())
        mEditor->idle();
}

VstIntPtr AudioEffectX::dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    auto* text = static_cast<char*>(ptr);
    switch (opcode)
    {
    case effOpen: open(); return 0;
    case effClose: close(); return 0;
    case effSetProgram: setProgram(static_cast<VstInt32>(value)); return 0;
    case effGetProgram: return getProgram();
    case effGetProgramName:
        if (text == nullptr)
            return 0;
        text[0] = 0;
        getProgramName(text);
        return 0;
    case effGetParamLabel:
    case effGetParamDisplay:
    case effGetParamName:
        if (text == nullptr)
            return 0;
        text[0] = 0;
        if (opcode == effGetParamLabel)
            getParameterLabel(index, text);
        else if (opcode == effGetParamDisplay)
            getParameterDisplay(index, text);
        else
            getParameterName(index, text);
        return 0;
    case effSetSampleRate: setSampleRate(opt); return 0;
    case effSetBlockSize: setBlockSize(static_cast<VstInt32>(value)); return 0;
    case effMainsChanged:
        if (value != 0)
            resume();
        else
            suspend();
        return 0;
    case effEditGetRect:
        if (ptr == nullptr || !mEditor)
            return 0;
        *static_cast<ERect**>(ptr) = nullptr;
        return mEditor->getRect(static_cast<ERect**>(ptr)) ? 1 : 0;
    case effEditOpen: return mEditor && mEditor->open(ptr) ? 1 : 0;
    case effEditClose:
        if (mEditor)
            mEditor->close();
        return 0;
    case effEditIdle: editIdle(); return 0;
    case effGetChunk:
        if (ptr == nullptr)
            return 0;
        *static_cast<void**>(ptr) = nullptr;
        return getChunk(static_cast<void**>(ptr), index != 0);
    case effSetChunk: return setChunk(ptr, static_cast<VstInt32>(value), index != 0);
    case effProcessEvents: return ptr ? processEvents(static_cast<VstEvents*>(ptr)) : 0;
    case effCanBeAutomated: return canParameterBeAutomated(index) ? 1 : 0;
    case effString2Parameter: return text && string2parameter(index, text) ? 1 : 0;
    case effGetProgramNameIndexed:
        if (text == nullptr)
            return 0;
        text[0] = 0;
        return getProgramNameIndexed(static_cast<VstInt32>(value), index, text) ? 1 : 0;
    case effGetInputProperties: return ptr && getInputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetOutputProperties: return ptr && getOutputProperties(index, static_cast<VstPinProperties*>(ptr)) ? 1 : 0;
    case effGetPlugCategory: return getPlugCategory();
    case effSetSpeakerArrangement:
        return setSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement*>(value),
                                     static_cast<VstSpeakerArrangement*>(ptr))
                   ? 1
                   : 0;
    case effGetSpeakerArrangement:
        return getSpeakerArrangement(reinterpret_cast<VstSpeakerArrangement**>(value),
                                     static_cast<VstSpeakerArrangement**>(ptr))
                   ? 1
                   : 0;
    case effSetBypass: return setBypass(value != 0) ? 1 : 0;
    case effGetEffectName: return text && getEffectName(text) ? 1 : 0;
    case effGetVendorString: return text && getVendorString(text) ? 1 : 0;
    case effGetProductString: return text && getProductString(text) ? 1 : 0;
    case effGetVendorVersion: return getVendorVersion();
    case effVendorSpecific: return vendorSpecific(index, value, ptr, opt);
    case effCanDo: return text ? canDo(text) : 0;
    case effGetTailSize: return getTailSize();
    case effGetParameterProperties:
        return ptr && getParameterProperties(index, static_cast<VstParameterProperties*>(ptr)) ? 1 : 0;
    case effGetVstVersion: return kVstVersion;
    case effGetMidiProgramName: return ptr ? getMidiProgramName(index, static_cast<MidiProgramName*>(ptr)) : 0;
    case effGetCurrentMidiProgram: return ptr ? getCurrentMidiProgram(index, static_cast<MidiProgramName*>(ptr)) : -1;
    case effGetMidiProgramCategory:
        return ptr ? getMidiProgramCategory(index, static_cast<MidiProgramCategory*>(ptr)) : 0;
    case effHasMidiProgramsChanged: return hasMidiProgramsChanged(index) ? 1 : 0;
    case effGetMidiKeyName: return ptr && getMidiKeyName(index, static_cast<MidiKeyName*>(ptr)) ? 1 : 0;
    case effStartProcess: return startProcess();
    case effStopProcess: return stopProcess();
    case effSetProcessPrecision: return setProcessPrecision(static_cast<VstInt32>(value)) ? 1 : 0;
    case effGetNumMidiInputChannels: return getNumMidiInputChannels();
    case effGetNumMidiOutputChannels: return getNumMidiOutputChannels();
    default: return 0;
    }
}

VstIntPtr AudioEffectX::DispatcherProc(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                       float opt)
{
    AudioEffectX* self = FromEffect(effect);
    if (self == nullptr)
        return 0;
    VstIntPtr result = 0;
    try
    {
        result = self->dispatcher(opcode, index, value, ptr, opt);
    }
    catch (...)
    {
        result = 0;
    }
    if (opcode == effClose)
    {
        delete self;
        return 1;
    }
    return result;
}

void AudioEffectX::ProcessReplacingProc(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    if (AudioEffectX* self = FromEffect(effect))
    {
        try
        {
            self->processReplacing(inputs, outputs, frames);
        }
        catch (...)
        {
        }
    }
}

void AudioEffectX::ProcessDoubleProc(AEffect* effect, double** inputs, double** outputs, VstInt32 frames)
{
    if (AudioEffectX* self = FromEffect(effect))
    {
        try
        {
            self->processDoubleReplacing(inputs, outputs, frames);
        }
        catch (...)
        {
        }
    }
}

void AudioEffectX::SetParameterProc(AEffect* effect, VstInt32 index, float value)
{
    if (AudioEffectX* self = FromEffect(effect))
    {
        try
        {
            self->setParameter(index, value);
        }
        catch (...)
        {
        }
    }
}

float AudioEffectX::GetParameterProc(AEffect* effect, VstInt32 index)
{
    AudioEffectX* self = FromEffect(effect);
    if (self == nullptr)
        return 0.0f;
    try
    {
        return self->getParameter(index);
    }
    catch (...)
    {
        return 0.0f;
    }
}
} // namespace Vst2Abi
