// The controller's MIDI learn: the assign mode, the selected parameter, learning and the assignments' settings.
#include "wrapperlib/src/VST3/ControllerMidiLearn.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Macros/MappingIds.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ControllerMidiMapping.h"
#include "wrapperlib/src/VST3/ControllerOutputMidi.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace WrapperLib
{
static_assert(MidiProxyLayout::kControllersPerChannel == InstrumentParamDesc::kMidiCcHelpersPerChannel);

std::string ControllerMidiLearn::AssignableName(ParamId id) const
{
    return mRegistry.GetDescriptor(id, false).mName;
}

const ParamValue* ControllerMidiLearn::FindValue(ParamId id) const
{
    const BaseParameter* parameter = ControllerParamRegistry::FindParameter(
        id, mRegistry.GetSlotView(id, mCore.UseShadowSet()));
    return parameter != nullptr ? &parameter->GetValue() : nullptr;
}

IOutputMidiManager* ControllerMidiLearn::OutputMidi() const
{
    return mOutputMidi.GetManager();
}

bool ControllerMidiLearn::PostLearnToGuiThread(int32_t controller, int32_t channel)
{
    if (mCore.IsOnMessageThread() || mListener == nullptr)
        return false;
    mListener->PostJob([this, controller, channel] { LearnController(controller, channel); });
    return true;
}

void ControllerMidiLearn::NotifyHostAssignmentsChanged()
{
    if (!(mCore.IsPlainVst3Host() && mCore.GetHostFamily() == HostFamily::Live))
        mCore.HostRestart(Steinberg::Vst::kMidiCCAssignmentChanged);
}

void ControllerMidiLearn::OnReservedParamChanged(ParamId id, const ParamValue& value)
{
    if (!value.IsFloat())
        return;
    const float x = value.GetFloat();
    if (const auto assign = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiAssign, 0);
        assign && *assign == id)
        mAssignModeOn = x >= 0.5f;
    else if (const auto mpe = mParams.GetReservedParamId(ReservedIndex::MpeEnabled, 0); mpe && *mpe == id)
        mMapping.GetMpe().mEnabled = x >= 0.5f;
    else if (const auto global = mParams.GetReservedParamId(ReservedIndex::MpeGlobalChannel, 0);
             global && *global == id)
        mMapping.GetMpe().mGlobalChannel = x >= 0.5f ? 15 : 0;
    else if (const auto notes = mParams.GetReservedParamId(ReservedIndex::MpeNoteChannels, 0); notes && *notes == id)
        mMapping.GetMpe().mNoteChannels = std::clamp(static_cast<int32_t>(std::lround(x * 15.0)), 0, 15);
    else if (const auto slide = mParams.GetReservedParamId(ReservedIndex::MpeSlideCc, 0); slide && *slide == id)
        mMapping.GetMpe().mSlideController = std::clamp(static_cast<int32_t>(std::lround(x * 127.0)), 0, 127);
    else if (const auto takeOver = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiTakeOverMode, 0);
             takeOver && *takeOver == id)
    {
        // The item index of the value; "None", "Hook" and "Scale" are the codes 0 to 2.
        const size_t items = mParams.GetParamDescriptor(id).GetItemList().Size();
        const int32_t last = items > 1 ? static_cast<int32_t>(items) - 1 : 2;
        const int32_t index = static_cast<int32_t>(std::lround(std::clamp(x, 0.0f, 1.0f) * static_cast<float>(last)));
        if (index >= 0 && index <= 2)
            if (JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig)
                config->SetGlobalTakeOverMode(index);
    }
}

void ControllerMidiLearn::SyncTakeOverMode()
{
    if (const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiTakeOverMode, 0))
        if (const ParamValue* value = FindValue(*id))
            OnReservedParamChanged(*id, *value);
}

void ControllerMidiLearn::SetLastSelectedParameterId(ParamId id, bool clear, bool toggle)
{
    if (static_cast<int32_t>(id) == GetAssignParamId() && id != kNoParamId && mAssignModeOn)
    {
        ClearSelection();
        if (IOutputMidiManager* output = OutputMidi())
            output->SendCurrentValues();
        return;
    }
    if (IParamMappingMgr* mapping = mParams.GetMappingManager(); mapping != nullptr && mapping->IsAssignMode())
    {
        const auto assignMode = mParams.GetReservedParamId(ReservedIndex::MapAssignModeOn, 0);
        if (assignMode && *assignMode == id)
            return;
        const ParamDescriptor& descriptor = mParams.GetParamDescriptor(id);
        if (!IsInternalParam(id) && (descriptor.mVstFlags & VstFlags::CanAutomate) && descriptor.mMappingCount <= 1)
        {
            const ParamId target = mapping->GetCurrentTarget();
            if (target == kNoParamId || mParams.GetParamDescriptor(target).mMappingCount > 1 ||
                mapping->HasMultipleMappings(target))
            {
                mapping->AssignToCurrentMacro(id);
            }
            else
            {
                const std::vector<ParamId> before = mapping->GetParamsMappedToTarget(target);
                mapping->MapToTarget(target, id, 0);
                mapping->PublishCurrentSlot(id);
                if (before.size() == 1)
                {
                    mapping->RemoveMapping(before.front(), target);
                    mapping->ApplyMappedValue(11, id, mRegistry.GetHostFloat(id, mCore.UseShadowSet()));
                }
                mapping->SetMappingMode(0);
            }
        }
    }

    if (id == kNoParamId)
        return;
    const ParamDescriptor& descriptor = mParams.GetParamDescriptor(id);
    if (!(descriptor.mFlags & ParamFlags::MidiAssignable))
        return;
    if (IsInternalParam(id))
    {
        CLOG("midi", LogLevel::Error,
             "SetLastSelectedParameterId::Framework does not allow to perform MIDI assignment on a internal "
             "parameter ",
             descriptor.mName);
        return;
    }
    if (toggle)
    {
        if (!clear && !mAssignModeOn)
            SetAssignMode(true);
        else if (clear && mAssignModeOn)
            SetAssignMode(false);
    }
    if (!mAssignModeOn)
        return;
    if (clear)
        AssignController(static_cast<int32_t>(id), -1, -1, 0, true);
    else
        SetCurrentParamIdSelectedForMidiCCAssignment(static_cast<int32_t>(id), false);
}

void ControllerMidiLearn::ClearSelection()
{
    SetCurrentParamIdSelectedForMidiCCAssignment(-1, false);
}

int32_t ControllerMidiLearn::GetCurrentParamIdSelectedForMidiCCAssignment()
{
    const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::SelectedForMidiAssignment, 0);
    if (!id)
        return -1;
    const ParamValue* found = FindValue(*id);
    if (found == nullptr)
        return -1;
    const ParamValue& value = *found;
    if (value.IsFloat())
    {
        // Internal ids are floats of 2^31 or more: read through the unsigned id.
        return static_cast<int32_t>(FloatToId(value.GetFloat()));
    }
    if (value.GetLength() != 4)
    {
        CLOG("midi", LogLevel::Debug,
             "MIDICCAssignmentParamChanged - current id selected has a size which is different of 4");
        return -1;
    }
    return static_cast<int32_t>(value.GetFloat());
}

void ControllerMidiLearn::LearnController(int32_t controller, int32_t channel)
{
    // The configuration is the GUI thread's: a host thread hands the learning over.
    if (PostLearnToGuiThread(controller, channel))
        return;
    JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig;
    const int32_t selected = GetCurrentParamIdSelectedForMidiCCAssignment();
    if (selected == -1 || !mAssignModeOn || config == nullptr)
        return;
    const auto pairs = config->GetControllersForParam(static_cast<uint32_t>(selected));
    if (pairs.size() == 1 && pairs.front() == std::make_pair(static_cast<int>(controller), static_cast<int>(channel)))
        return;
    const int32_t previous = (mMidiConfig != nullptr ? mMidiConfig->GetAssignedParamId(controller, channel, 0) : -1);
    if (previous != -1 && previous != selected)
        AssignController(previous, -1, -1, 0, false);
    AssignController(selected, controller, channel, 0, true);
}

bool ControllerMidiLearn::AssignController(int32_t paramId, int32_t controller, int32_t channel, int32_t part,
                                           bool notifyHost)
{
    JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig;
    if (config == nullptr)
        return false;
    config->OnCurrentConfigModified(part);
    bool assigned = false;
    {
        // The manager's own hook would publish it too: this call publishes it once, below.
        struct Assigning
        {
            explicit Assigning(bool& flag) : mFlag(flag) { mFlag = true; }
            ~Assigning() { mFlag = false; }
            bool& mFlag;
        } assigning(mAssigning);
        assigned = config->SetMIDICCAssigned(paramId, controller, channel, part, notifyHost);
    }
    if (!assigned)
        return false;
    PublishAssignment(paramId, controller, channel, part, notifyHost);
    return true;
}

void ControllerMidiLearn::OnMidiCCAssigned(int32_t paramId, int32_t controller, int32_t channel, int32_t part,
                                           bool notifyHost)
{
    if (!mAssigning)
        PublishAssignment(paramId, controller, channel, part, notifyHost);
}

void ControllerMidiLearn::PublishAssignment(int32_t paramId, int32_t controller, int32_t channel, int32_t part,
                                            bool notifyHost)
{
    JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig;
    if (config == nullptr)
        return;

    struct Record
    {
        int32_t mParamId;
        int32_t mController;
        int32_t mChannel;
        float mMin;
        float mMax;
        uint8_t mRelative;
        uint8_t mPart;
        uint8_t mPad[2];
    };
    static_assert(sizeof(Record) == 24);
    static_assert(offsetof(Record, mController) == 4 && offsetof(Record, mChannel) == 8 &&
                  offsetof(Record, mMin) == 12 && offsetof(Record, mMax) == 16 && offsetof(Record, mRelative) == 20 &&
                  offsetof(Record, mPart) == 21 && offsetof(Record, mPad) == 22);
    Record record {paramId, -1, -1, 0.0f, 1.0f, 0, static_cast<uint8_t>(part), {0, 0}};
    if (controller != -1)
    {
        const auto [min, max] = config->GetAssignmentRange(controller, channel, part);
        record.mParamId = config->GetAssignedParamId(controller, channel, part);
        record.mController = controller;
        record.mChannel = channel;
        record.mMin = min;
        record.mMax = max;
        record.mRelative = config->GetAssignmentType(controller, channel, part) == 1 ? 1 : 0;
    }
    uint8_t bytes[sizeof(Record)];
    std::memcpy(bytes, &record, sizeof(Record));
    if (const auto changed = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiAssignmentChanged, 0))
        mParams.SetParamValue(ParamChangeSource::Internal, *changed, ParamValue(bytes, sizeof(bytes)));

    if (notifyHost)
        NotifyHostAssignmentsChanged();
}

void ControllerMidiLearn::DeleteConfig(const std::string& name)
{
    ClearSelection();
    if (JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig)
        config->DeleteConfig(name);
}

void ControllerMidiLearn::SetAssignmentType(uint8_t type, int32_t controller, int32_t channel, int32_t part)
{
    JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig;
    if (config == nullptr)
        return;
    config->OnCurrentConfigModified(part);
    config->SetAssignmentType(type, controller, channel, part);
    config->OnCurrentConfigModified(part);
    config->NotifyTypeChanged(controller, part);
}

void ControllerMidiLearn::SetAssignmentRange(float min, float max, int32_t controller, int32_t channel, int32_t part)
{
    JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig;
    if (config == nullptr)
        return;
    const float stepMin = static_cast<float>(std::lround(min * 127.0)) / 127.0f;
    const float stepMax = static_cast<float>(std::lround(max * 127.0)) / 127.0f;
    config->OnCurrentConfigModified(part);
    config->SetAssignmentRange(stepMin, stepMax, controller, channel, part);
    config->OnCurrentConfigModified(part);
    config->NotifyRangeChanged(controller, channel, stepMin, stepMax, part);
}

bool ControllerMidiLearn::SetAssignmentOption(uint8_t value, int32_t controller, int32_t channel, int32_t part)
{
    JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig;
    if (config == nullptr)
        return false;
    config->OnCurrentConfigModified(part);
    return config->SetAssignmentOption(value, controller, channel, part);
}

void ControllerMidiLearn::SetAssignMode(bool on)
{
    if (const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiAssign, 0))
        mParams.SetParamValue(ParamChangeSource::Internal, *id, ParamValue(on ? 1.0f : 0.0f));
}

void ControllerMidiLearn::SetCurrentParamIdSelectedForMidiCCAssignment(int32_t paramId, bool flag)
{
    if (const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::SelectedForMidiAssignment, 0))
    {
        mParams.SetParamValue(ParamChangeSource::Internal, *id,
                              ParamValue(paramId == -1 ? -1.0f : static_cast<float>(paramId)));
        if (JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig)
            config->NotifySelectionChanged(paramId, flag);
    }
}

int32_t ControllerMidiLearn::GetAssignParamId()
{
    const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiAssign, 0);
    return id ? static_cast<int32_t>(*id) : -1;
}

int32_t ControllerMidiLearn::GetMidiAssignmentChangedParamId()
{
    const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiAssignmentChanged, 0);
    if (!id)
        throw std::out_of_range("ParamInterface for reserved internal ParamIdMidiAssignmentChanged not found");
    return static_cast<int32_t>(*id);
}

void ControllerMidiLearn::OnAssignmentsReloaded()
{
    if (JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig)
        config->NotifyReloaded();
    if (IOutputMidiManager* output = OutputMidi())
        output->RefreshAssignments(kNoParamId);
}

void ControllerMidiLearn::OnParamAssignmentChanged(const std::array<int32_t, 6>& values)
{
    if (JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig)
        config->NotifyAssignmentChanged(values);
    if (IOutputMidiManager* output = OutputMidi())
        output->RefreshAssignments(static_cast<ParamId>(values[1]));
}
} // namespace WrapperLib
