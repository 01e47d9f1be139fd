// Host MIDI controllers: the controller-proxy ids of the parts, the host's mapping query, the controller-proxy
// values with controller mapping and program change, the facades of MIDI learn and the hardware encoder steps.
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"

#include "basictools/CheckAssertion.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "platform/KnownFolders.h"
#include "platform/SafeFile.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Midi/ControllerDescriptionFile.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <memory>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace WrapperLib
{
using namespace Steinberg;

namespace
{
constexpr int32_t kControllersPerChannel = MidiProxyLayout::kControllersPerChannel;
// The 7-bit centre value 64 as a normalized float, about 0.503937. DecodeEncoderValue compares
// against exactly this value.
constexpr float kEncoderCentre = 64.0f / 127.0f;

bool IsRpnController(int32_t k)
{
    // In MIDI, 98 to 101 select an NRPN or RPN number, while 6 and 38 carry its data entry, coarse
    // and fine.
    return (k >= 98 && k <= 101) || k == 6 || k == 38;
}

int32_t RoundHalfAway(double x)
{
    // Halves go away from zero: 0.5 * 127 = 63.5 becomes 64.
    return static_cast<int32_t>(std::lround(x));
}

std::string FolderOfPath(const std::string& path)
{
    // Both separators count, so "a/b\\c.xml" gives "a/b". A bare file name gives an empty string,
    // which CreateMidiConfigManager takes as having no resource folder.
    const size_t last = path.find_last_of("/\\");
    return last == std::string::npos ? std::string() : path.substr(0, last);
}

// The XML reader's own limit for a whole file.
constexpr size_t kMaxMidiConfigBytes = 256u * 1024u * 1024u;

bool IsGenericController(const std::string& name)
{
    return name == "Generic MIDI Controller" || name == "Generic 9 Knobs" || name == "Generic 9 Knobs + 9 Faders";
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// The configuration manager
std::unique_ptr<JuceVelmoraLib::IMidiConfigManager> BaseController::CreateMidiConfigManager()
{
    // The resources are looked for beside the parameter XML. Without a folder there is no manager,
    // so callers have to handle null.
    const std::string resources = FolderOfPath(mParamXML);
    if (resources.empty())
        return nullptr;
    auto manager = std::make_unique<JuceVelmoraLib::MidiConfigManager>(
        resources, mUserTmpFolder.empty() ? resources + "/tmp" : mUserTmpFolder);
    manager->SetSharedControllersFile(SharedControllersFile());
    return manager;
}

// Loads the configurations in a fixed order: the regular ones, then the fallback files, then the
// choice of the current one, then publication. mMidiConfig must be set before the call.
void BaseController::LoadMidiConfigurations(int32_t instrumentId)
{
    JuceVelmoraLib::IMidiConfigManager* config = mMidiConfig;
    // Only the manager owned by this controller gets this controller's learn part as its host; one
    // that comes from elsewhere keeps the host it has.
    if (config == mParts.mOwnedMidiConfig.get())
        config->SetAssignmentHost(&mParts.mLearn);
    // A refused file is logged and loading goes on with the rest.
    if (!config->LoadAllMIDIConfigs(true))
        CLOG("midi", LogLevel::Error, "Some MIDI configuration files were refused");
    config->SetReady(true);
    mParts.mLearn.SyncTakeOverMode();
    if (!mControllersXML.empty())
    {
        // Turns a parameter name from a fallback file into an id of slot 0, or -1 when the
        // instrument has no such name.
        const auto resolver = [instrumentId](const std::string& name) -> int32_t {
            const std::optional<ParamId> id = InstrumentParamDescArray::GetInstance()->FindParamIdByName(instrumentId,
                                                                                                         0, name);
            return id ? static_cast<int32_t>(*id) : -1;
        };
        config->LoadFallbackMIDIConfigs(mControllersXML, resolver, false);
        const std::string user = config->GetUserControllersMIDIConfigFile();
        std::error_code error;
        // The user's file is read after mControllersXML and only if it exists. The error_code
        // overload keeps a failing file system query from throwing.
        if (!user.empty() && std::filesystem::exists(user, error))
            config->LoadFallbackMIDIConfigs(user, resolver, true);
    }
    // The detected controller model chooses; without a hardware output, a plug-in that no user file
    // configured starts on the generic layout.
    if (mParts.mOutputMidi.GetManager() != nullptr)
        config->SelectConfigForController(mParts.mOutputMidi.GetManager()->GetCurrentControllerName());
    else if (config->GetCurrentConfigName().empty())
        config->SelectConfigForController(std::string());
    // Comes last, so that what is published includes every load and the selection above.
    config->PublishAudioView();
}

// ---------------------------------------------------------------------------------------------------------
// Proxy ids of parts 1 and 2
void BaseController::FillPartControllerProxies(int32_t mainInstrumentId, int32_t partInstrumentId,
                                               ReservedParamIds& ids, uint32_t slot,
                                               const std::string& partInstrumentName)
{
    // Only the additional parts are filled here; slot 0 is the main instrument.
    if (slot == 0 || slot >= kControllerSlotCount)
        return;
    InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();

    // A temporary manager for this part alone: loading the part's files into it leaves mMidiConfig
    // untouched.
    std::unique_ptr<JuceVelmoraLib::IMidiConfigManager> config = CreateMidiConfigManager();
    if (config)
    {
        // The instrument name becomes a folder name: only a safe single component is used.
        const std::string name = JuceVelmoraLib::SanitizePathComponent(partInstrumentName);
        const std::string host = JuceVelmoraLib::SanitizePathComponent(GetMultiInstrumentHostName());
        const std::string root = platform::ProgramDataFolder() + "/Velmora/";
        // In order of preference: the part's own tmp file, then its factory file, then the factory
        // file kept under the multi-instrument host. The flag marks the factory ones.
        const std::pair<std::string, bool> files[] = {
            {root + name + "/tmp/plugin.prefmidi.xml", false},
            {root + name + "/resources/plugin.prefmidi.xml", true},
            {root + host + "/resources/" + name + "/resources/plugin.prefmidi.xml", true},
        };
        for (const auto& [path, factory] : files)
        {
            // The first file that opens for reading is taken; one that is there but cannot be read is passed over.
            std::string why;
            if (!platform::OpenRegularFileForReading(path, kMaxMidiConfigBytes, why))
                continue;
            config->LoadMIDIConfigs(path, factory);
            break;
        }
        config->SelectConfigForController(config->GetCurrentControllerName());
    }

    InstrumentParamDesc* mainDesc = array->FindInstrumentParamDesc(mainInstrumentId);
    for (size_t n = 0; n < kReservedVstProxyNameCount; ++n)
    {
        const std::string base(ReservedVstParamNames[kReservedVstParamCount + n]);
        for (size_t entry = 0; entry < kProxyEntriesPerName; ++entry)
        {
            // Entry 0 is the plain name, the others carry a channel prefix: entry 3 becomes
            // "Channel3_" followed by the base name.
            const std::string cellName = entry == 0 ? base : "Channel" + std::to_string(entry) + "_" + base;
            // Cleared first, so each early continue below leaves the cell empty and not with the
            // id of an earlier instrument.
            ids.SetProxy(n, entry, slot, std::nullopt);
            // A parameter of the same name in the part itself wins. Its index carries the internal
            // flag as a bit, which is taken out and handed to MakeParamId separately.
            if (const auto own = array->FindParamIndexByName(partInstrumentId, cellName))
            {
                ids.SetProxy(n, entry, slot,
                             MakeParamId(slot, *own & ~kInternalParamBit, (*own & kInternalParamBit) != 0));
                continue;
            }
            // Otherwise the main instrument serves as a dictionary: the cell name gives its
            // parameter index, the index gives the controller number it belongs to, and the part's
            // own configuration tells what that controller moves.
            const auto mainIndex = array->FindParamIndexByName(mainInstrumentId, cellName);
            if (!mainIndex || mainDesc == nullptr || !config)
                continue;
            std::optional<uint32_t> controller;
            for (const auto& [number, entries] : mainDesc->mMidiChannelParams)
                if (std::find(entries.begin(), entries.end(), std::optional<uint32_t>(*mainIndex)) != entries.end())
                {
                    controller = number;
                    break;
                }
            if (!controller)
                continue;
            // Asked for channel 0 and part 0, whichever channel the cell stands for.
            const int32_t assigned = config->GetAssignedParamId(static_cast<int32_t>(*controller), 0, 0);
            // A configuration may name a parameter that the part does not have; such a cell stays
            // empty.
            if (assigned >= 0 && !array->IsBadParamIndex(partInstrumentId, static_cast<uint32_t>(assigned), true))
                ids.SetProxy(n, entry, slot, MakeParamId(slot, static_cast<uint32_t>(assigned), false));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// The host's mapping query
int32_t BaseController::FirstControllerProxy() const
{
    // DrainControllerProxies calls this for its effect on the MIDI part and ignores the result.
    return const_cast<BaseController*>(this)->mParts.mMidi.FindFirstProxy(mParts.mRegistry.Slots()[0].mInstrumentId);
}

// ---------------------------------------------------------------------------------------------------------
// Host parameter input
JuceVelmoraLib::IPresetBrowserController& BaseController::RequireBrowserController()
{
    return RequireBrowserOf(mPresetManager);
}

// Handles one controller value from the host. It is tried as RPN data, then as a playlist or song
// choice, then offered to MIDI learn, and last mapped to the assigned parameter. The id must be a
// controller proxy and the first proxy must be known, since both numbers below come from their
// distance.
tresult BaseController::HandleControllerProxy(Vst::ParamID id, double x)
{
    const int32_t first = mParts.mMidi.GetFirstProxy();
    // The proxies lie channel after channel. With N controllers per channel, an offset of 2 * N +
    // 7 is controller 7 on channel 2, both counted from zero.
    const uint32_t offset = id - static_cast<uint32_t>(first);
    const auto c = static_cast<int32_t>(offset / kControllersPerChannel);
    const auto k = static_cast<int32_t>(offset % kControllersPerChannel);

    // The browser's notice is a side matter: without a browser controller the value is still mapped.
    if (mPresetManager != nullptr)
        if (JuceVelmoraLib::IPresetBrowserController* browser = mPresetManager->GetBrowserController())
            browser->OnControllerMessage();

    const SlotView view = GetLiveSlotView(0);
    // Keeps the proxy parameter in step with the host without notifying, so storing the value does
    // not start another edit.
    auto storeProxy = [&](double normalized) {
        if (VstParam* proxy = FindVstParam(id, view))
        {
            proxy->setNormalized(normalized);
            proxy->SetValue(ParamValue(static_cast<float>(normalized)), ParamChangeSource::Silent, NotifyMode::Never);
        }
    };
    storeProxy(x);

    const bool rpnRelated = IsRpnController(k);
    bool generic = true;
    if (rpnRelated)
    {
        CLOG("midi", LogLevel::Debug, "setParamNormalized: midi cc ", k, " chan ", c, " val ", x);
        const auto v = static_cast<uint8_t>(RoundHalfAway(x * 127.0));
        const MidiRPNMessage message = mParts.mMidi.FeedRpn(k, c, v);
        // The selectors 98 to 101 only feed the RPN state and go on to the generic mapping. Data
        // entry that completes a message ends here, mapped or not. Data entry without a valid
        // message is treated like a normal controller.
        if (k < 98 || k > 101)
        {
            if (message.mValid)
            {
                ParamId target = kNoParamId;
                ParamValue resolved;
                if (ResolveRpnParam(target, resolved, message) && target != kNoParamId)
                {
                    mParts.mParams.SetParamValue(ParamChangeSource::Rpn, target, resolved);
                    return kResultOk;
                }
                return kResultFalse;
            }
            generic = false;
        }
    }
    if (!rpnRelated || !generic)
    {
        CLOG("midi", LogLevel::Info, "setParamNormalized: midi cc ", k, " chan ", c, " val ", x);
        // Controllers 0 and 32 are the bank select pair, used here for playlists and songs. They
        // return in every case, so neither can be learned or assigned.
        if (k == 0 || k == 32)
        {
            const bool playlist = k == 0;
            CLOG("midi", LogLevel::Notice,
                 playlist ? "Midi message catch to select a playlist " : "Midi message catch to select a song ", 0,
                 " chan ", c, " val ", x);
            // Channel index 0 accepts every channel, otherwise it counts from one: index 3 matches
            // c == 2.
            if ((mMidiChannelIndex == 0 || mMidiChannelIndex == c + 1) && mPresetManager != nullptr)
            {
                mPresetManager->RecordUsageEvent("Preset", playlist ? "CC MSB" : "CC LSB", 1);
                const int32_t n = RoundHalfAway(x * 127.0);
                JuceVelmoraLib::IPresetBrowserController& browser = RequireBrowserController();
                if (playlist)
                    browser.SelectPlaylist(n);
                else
                    browser.SetPlaylistSongIndex(n);
            }
            return kResultOk;
        }
    }

    // Generic controller.
    mParts.mLearn.LearnController(k, c);
    // While assigning, the controller has just been offered to learn and must not move a parameter
    // too.
    if (mParts.mLearn.IsAssignModeOn())
        return kResultOk;
    // Without a configuration manager a default assignment takes the place of the lookup.
    const JuceVelmoraLib::MidiAssignment assignment = mMidiConfig != nullptr ? mMidiConfig->GetPublishedAssignment(k, c)
                                                                             : JuceVelmoraLib::MidiAssignment {};
    if (!assignment.mFound || assignment.mParamId < 0)
    {
        if (!rpnRelated)
            CLOG("midi", LogLevel::Info, " Param midi ", id, " not assigned");
        return kResultOk;
    }
    const auto target = static_cast<ParamId>(assignment.mParamId);
    const float min = assignment.mMin;
    const float max = assignment.mMax;
    const int32_t mode = assignment.mTakeOverMode;
    const auto browsePreset = mParts.mParams.GetReservedVstParamId(ReservedVstIndex::BrowsePreset, 0);
    const auto browseFilter = mParts.mParams.GetReservedVstParamId(ReservedVstIndex::BrowseFilter, 0);
    // For the two browse parameters the proxy goes back to the middle after each message. The
    // mapping below still uses the incoming x.
    if ((browsePreset && *browsePreset == target) || (browseFilter && *browseFilter == target))
        storeProxy(0.5);

    // With min 0.2 and max 0.6, an x of 0.5 gives 0.4. A min above max reverses the direction.
    const float scaled = min + static_cast<float>(x) * (max - min);
    float value = scaled;
    // In mode 3 the manager only reshapes the value; its return value is not used and the result
    // is applied, unless the assignment is relative, which replaces it below.
    if (mode == 3)
        mMidiConfig->ApplyControllerValue(0, k, c, mode, scaled, value);
    const BaseParameter* parameter = FindParameter(target, GetSlotView(target));
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return kResultFalse;
    const float current = parameter->GetValue().GetFloat();
    bool applied = true;
    if (assignment.mRelative)
    {
        // The offset is 64 / 127, the resting value of a relative encoder. A message of 65 is
        // 0.511811, so the parameter moves by 0.007874 of its range, and the sum is held within
        // min and max.
        value = std::clamp(current + (static_cast<float>(x) - 0.503937f) * (max - min), min, max);
    }
    else if (mode != 3)
    {
        // Starts from the current value, so a take-over that leaves it alone leaves the parameter
        // where it is.
        float decided = current;
        const bool take = mMidiConfig->ApplyControllerValue(0, k, c, mode, scaled, decided);
        // Listeners hear the physical position even when take-over holds the parameter back. Only
        // mode 0 with an unchanged value stays quiet.
        if (mode != 0 || scaled != current)
            mParts.mParams.SetParamValue(ParamChangeSource::NotifyOnly, target, ParamValue(scaled));
        applied = take;
        value = decided;
    }
    // With mOnlyIfChanged a repeated value is neither set nor sent to the host.
    if (applied && !(assignment.mOnlyIfChanged && value == current))
    {
        // Set before the host is told, because SendControllerEditToHost reads the value back from
        // the parameter.
        mParts.mParams.SetParamValue(ParamChangeSource::Midi, target, ParamValue(value));
        SendControllerEditToHost(target);
    }

    if (mParts.mOutputMidi.GetManager() != nullptr &&
        (mParts.mOutputMidi.GetManager()->GetControllerFlags(
             mParts.mOutputMidi.GetManager()->GetCurrentControllerName()) &
         IOutputMidiManager::kShowTouchedParams))
    {
        if (mGui != nullptr)
            mGui->HideSlotTooltips();
        // Sent for values that were not applied as well, with the flag telling the hardware which
        // case it is.
        if (mParts.mHardware.GetManager() != nullptr)
            mParts.mHardware.GetManager()->SendParameterTooltip(target, value, k, mode == 4, applied);
    }
    return kResultOk;
}

void BaseController::SendControllerEditToHost(ParamId id)
{
    // FL Studio already hears these edits through the forwarding of every edit.
    if (mHostFamily == HostFamily::FlStudio || !mIsInitialized || mIsTerminating.load() || IsInternalParam(id) ||
        id >= kParamSlotStride)
        return;
    const BaseParameter* parameter = FindParameter(id, GetSlotView(id));
    if (parameter == nullptr || !parameter->GetValue().IsFloat())
        return;
    const float value = parameter->GetValue().GetFloat();
    if (!mParts.mParams.SendControllerValueToHost(id, value))
        CLOG("message", LogLevel::Warning, "could not send vst param perform edit : id ", id, " value ", value);
}

// Finds the parameter assigned to an RPN or NRPN message and converts the data to a normalized
// value. The outputs are written only on success.
bool BaseController::ResolveRpnParam(ParamId& outId, ParamValue& outValue, const MidiRPNMessage& message)
{
    if (mMidiConfig == nullptr || mMidiConfig->GetCurrentConfigName().empty())
        return false;
    int32_t assigned = -1;
    if (!mMidiConfig->FindRpnParam(message.mParamNumber, message.mChannel, message.mIsNrpn, assigned) || assigned < 0)
        return false;
    const auto id = static_cast<ParamId>(assigned);
    // The hardware manager decides how the data is read; without one, mode 1 applies. Modes other
    // than 0 and 1 are refused.
    const int32_t mode = mParts.mOutputMidi.GetManager() != nullptr ? mParts.mOutputMidi.GetManager()->GetRPNValueMode()
                                                                    : 1;
    float value = 0.0f;
    if (mode == 1)
    {
        // The full 14-bit range maps to 0 to 1: 16383 gives 1.0, and anything larger is capped
        // there.
        value = std::min(static_cast<float>(message.mValue) / 16383.0f, 1.0f);
    }
    else if (mode == 0)
    {
        if (message.mValue > 0x3FFF)
            return false;
        // Signed reading of 14 bits: 4096 is 0.5, 8192 is -1.0, 12288 is -0.5 and 16383 lies just
        // below zero.
        float d = message.mValue < 8192 ? static_cast<float>(message.mValue) / 8192.0f
                                        : static_cast<float>(message.mValue) / 8192.0f - 2.0f;
        const ParamDescriptor& descriptor = LiveDescriptor(id);
        // A factor of zero means unscaled and must not be divided by. A factor of 2 turns 0.5 into
        // 0.25.
        if (descriptor.mRpnScaleFactor != 0.0f)
            d /= descriptor.mRpnScaleFactor;
        // A mapping may run from high to low, so the bounds are sorted before the check.
        const float lower = std::min(descriptor.mMapping.GetMin(), descriptor.mMapping.GetMax());
        const float upper = std::max(descriptor.mMapping.GetMin(), descriptor.mMapping.GetMax());
        // Values outside the range are refused, not clamped. Written as a negation, the test also
        // refuses NaN.
        if (!(d >= lower && d <= upper))
            return false;
        value = descriptor.mMapping.ValueToNormalized(d);
    }
    else
    {
        return false;
    }
    CLOG("midi", LogLevel::Notice, "midi ", message.mIsNrpn ? "NRPN " : "RPN ", message.mParamNumber, " val ", value);
    outId = id;
    outValue = ParamValue(value);
    return true;
}

int32_t BaseController::GetParamAssignedToController(int32_t controller, int32_t channel, int32_t part)
{
    return mMidiConfig != nullptr ? mMidiConfig->GetAssignedParamId(controller, channel, part) : -1;
}

// ---------------------------------------------------------------------------------------------------------
// Controller proxies delivered with the audio
void BaseController::QueueControllerProxies(Vst::IParameterChanges* changes) noexcept
{
    mParts.mMidi.QueueProxies(changes);
}

// Handles the proxy values that QueueControllerProxies took in from the audio side.
void BaseController::DrainControllerProxies()
{
    // The first proxy has to be known before draining, because HandleControllerProxy computes
    // channel and controller from it.
    if (mParts.mMidi.GetFirstProxy() < 0 && mIsInitialized)
        FirstControllerProxy();
    mParts.mMidi.DrainProxies([this](ParamId id, double value) {
        // Values that come up while a preset loads are dropped, not kept for later.
        if (mPresetManager != nullptr && mPresetManager->IsAsyncLoading())
            return;
        // Caught for each value on its own, so one that fails does not keep the following ones
        // from being handled.
        try
        {
            HandleControllerProxy(id, value);
        }
        catch (const std::exception& error)
        {
            LogAssertFailure("internal", "false", SourceFileName(__FILE__), __LINE__, error.what());
        }
    });
}

// ---------------------------------------------------------------------------------------------------------
// MIDI learn
// ---------------------------------------------------------------------------------------------------------
// Hardware encoders
BaseController::EncoderStep BaseController::RelativeStep(int32_t step)
{
    // However far the encoder turned, a message counts as one step at most: 5 becomes 1 and -3
    // becomes -1.
    step = std::clamp(step, -1, 1);
    const std::string name = mParts.mOutputMidi.GetManager() != nullptr
                                 ? mParts.mOutputMidi.GetManager()->GetCurrentControllerName()
                                 : "";
    if (name != "Pellix mkII")
        return {step, 0.0f};
    // This encoder sends five messages per detent.
    return {mParts.mMidi.AccumulateFifthSteps(step), 0.0f};
}

// Turns an encoder parameter's value into a step. Generic controllers send positions, so their
// step comes from AbsoluteEncoderStep; for the others the distance from the centre counts.
BaseController::EncoderStep BaseController::DecodeEncoderValue(ParamId id, float value)
{
    const std::string name = mParts.mOutputMidi.GetManager() != nullptr
                                 ? mParts.mOutputMidi.GetManager()->GetCurrentControllerName()
                                 : "";
    if (IsGenericController(name))
        return {ControllerMidiMapping::AbsoluteEncoderStep(id, value), 0.0f};
    // The centre is what the reset below writes, so it must read as no movement. Zero counts as
    // none too.
    if (value == kEncoderCentre || value == 0.0f)
        return {0, 0.0f};
    // Put back to the centre, so that the next message is again measured from there.
    mParts.mParams.SetParamValue(ParamChangeSource::Internal, id, ParamValue(kEncoderCentre));
    // A message of 65 gives 65 - 64 = 1, one of 62 gives -2, which RelativeStep limits to -1.
    return RelativeStep(RoundHalfAway(static_cast<double>(value) * 127.0) - 64);
}

void BaseController::NudgeParam(ParamId id, const EncoderStep& step)
{
    if (id == kNoParamId)
        return;
    const float amount = static_cast<float>(step.mCount) + step.mFraction;
    // No step moves nothing, not even a discrete parameter.
    if (amount == 0.0f)
        return;
    // One step is 1 / 127 of the normalized range.
    float change = amount * 0.007874016f;
    const size_t items = LiveDescriptor(id).GetItemList().Size();
    if (items > 0)
    {
        const float item = 1.0f / static_cast<float>(items);
        // A list moves by at least one item's share, or small steps would get lost in rounding.
        // With 4 items, one step up is 0.25 and not 0.0079; one step down is -0.25.
        change = step.mCount > 0 ? std::max(change, item) : std::min(change, -item);
    }
    // Held at the ends: 0.9 plus 0.25 stops at 1.0 and does not wrap around.
    const float next = std::clamp(GetParamFloatValue(id) + change, 0.0f, 1.0f);
    mParts.mParams.SetParamValue(ParamChangeSource::Internal, id, ParamValue(next));
}

// Passes the value through unchanged, except for one controller model in one host, where the
// incoming value is ignored and Toggle supplies the result.
float BaseController::ToggleForController(ParamId id, float value)
{
    const std::string name = mParts.mOutputMidi.GetManager() != nullptr
                                 ? mParts.mOutputMidi.GetManager()->GetCurrentControllerName()
                                 : "";
    if (name != "Quillet" || mHostCode != 10)
        return value;
    return ControllerMidiMapping::Toggle(id);
}
} // namespace WrapperLib
