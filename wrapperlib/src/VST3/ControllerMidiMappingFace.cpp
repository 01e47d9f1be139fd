// The host's MIDI mapping query.
#include "wrapperlib/src/VST3/ControllerMidiMappingFace.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/ControllerMidiLearn.h"
#include "wrapperlib/src/VST3/ControllerMidiMapping.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"

namespace WrapperLib
{
namespace
{
constexpr int32_t kControllersPerChannel = MidiProxyLayout::kControllersPerChannel;
constexpr int32_t kAfterTouch = MidiProxyLayout::kAfterTouch;
constexpr int32_t kPitchBend = MidiProxyLayout::kPitchBend;
} // namespace

Steinberg::tresult PLUGIN_API ControllerMidiMappingFace::getMidiControllerAssignment(
    Steinberg::int32 busIndex, Steinberg::int16 channel, Steinberg::Vst::CtrlNumber controller,
    Steinberg::Vst::ParamID& id)
{
    const ControllerMidiMapping::MpeSettings& mpe = mMidi.GetMpe();
    // The selected channel counts from 1 and 0 accepts all, while the host's channel counts from
    // 0: a setting of 3 lets only channel 2 through. MPE bypasses this filter because it spreads
    // notes over several channels.
    if (!mpe.mEnabled && mMidiChannelIndex != 0 && mMidiChannelIndex != channel + 1)
        return Steinberg::kResultFalse;
    if (channel < 0 || channel > 15)
        return Steinberg::kResultFalse;
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    const int32_t instrument = mRegistry.Slots()[0].mInstrumentId;
    if (busIndex == 0)
    {
        if (mpe.mEnabled)
        {
            const int32_t g = mpe.mGlobalChannel;
            const int32_t n = mpe.mNoteChannels;
            // The zone lies next to its global channel. With five note channels, global channel 0
            // covers channels 0 to 5 and global channel 15 covers 10 to 15; the rest get no
            // assignment.
            if ((g == 0 && channel > n) || (g == 15 && channel < 15 - n))
                return Steinberg::kResultFalse;
            if (controller == mpe.mSlideController || controller == kAfterTouch || controller == kPitchBend)
            {
                // The global channel is looked up under -1, apart from the note channels.
                const int32_t key = channel == g ? -1 : channel;
                // The slide is looked up as 74 whichever controller the settings name for it.
                const uint32_t number = controller == mpe.mSlideController ? 74u : static_cast<uint32_t>(controller);
                uint32_t index = 0;
                // Zero means found. Otherwise the search goes on with the channel parameters and
                // then the proxies.
                if (array->FindChannelControllerParam(instrument, key, number, index) == 0)
                {
                    id = index;
                    return Steinberg::kResultOk;
                }
            }
        }
        // Checked before the cast, which would turn a negative number into a huge controller
        // index.
        if (controller >= 0)
            if (const auto index = array->GetMidiChannelParamIndex(instrument, static_cast<uint32_t>(controller),
                                                                   static_cast<uint32_t>(channel)))
            {
                id = *index;
                return Steinberg::kResultOk;
            }
    }
    if (controller < 0 || controller > kPitchBend)
        return Steinberg::kResultFalse;
    // The lookup also stores the first id, which QueueProxies needs to recognise proxy values on
    // the audio thread.
    const int32_t first = mMidi.FindFirstProxy(instrument);
    if (first < 0)
        return Steinberg::kResultFalse;
    // Proxies are laid out channel by channel: controller 7 on channel 2 lies 2 *
    // kControllersPerChannel + 7 above the first id.
    const auto proxy = static_cast<Steinberg::Vst::ParamID>(first + channel * kControllersPerChannel + controller);
    CLOG("midi", LogLevel::Debug, "get midi assignment : cc ", controller, ", chan ", channel, ", tag ", proxy);

    // A multi-part instrument keeps the assignments of its parts' saved, unmappable parameters away from
    // the host.
    if (mPresets != nullptr && (instrument == 1 || instrument == 50 || instrument == 60) &&
        !mPresets->IsMultiPreset() && mMidiConfig != nullptr)
    {
        const JuceVelmoraLib::MidiAssignment assignment = mMidiConfig->GetPublishedAssignment(controller, channel);
        // Restricts the check to ids without the internal bit and below one slot stride. Assign
        // mode skips it, so a controller still gets its proxy while the user is assigning.
        if (assignment.mFound && assignment.mParamId >= 0 &&
            (static_cast<uint32_t>(assignment.mParamId) & kInternalParamBit) == 0 &&
            static_cast<uint32_t>(assignment.mParamId) < kParamSlotStride && !mLearn.IsAssignModeOn())
        {
            const ParamDescriptor& descriptor = mRegistry.GetDescriptor(static_cast<ParamId>(assignment.mParamId),
                                                                        false);
            // Refuses the proxy only if the parameter is both not mappable and saved in presets;
            // either one alone lets it through.
            if (!(descriptor.mMappingRoles & MappingRole::Mappable) && (descriptor.mFlags & ParamFlags::SavedInPreset))
                return Steinberg::kResultFalse;
        }
    }
    id = proxy;
    return Steinberg::kResultOk;
}
} // namespace WrapperLib
