// The manager's model: lists, selection, lookup, learn, listeners, take-over and the audio side's view.
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"

#include "basictools/CLog.h"
#include "basictools/CheckAssertion.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kSourceLocation = "jucevelmoralib/src/Midi/IMidiAssignmentManager";
// Slightly less than one step of a 7-bit controller (1/127), so in ApplyControllerValue an input
// counts as meeting the parameter only when the two practically coincide.
constexpr float kHookDistance = 1.0f / 128.0f;
// The least a Scale move may add when the parameter has more travel left than the controller, so
// very small turns still get somewhere.
constexpr float kMinScaleStep = 1.0f / 64.0f;

// A failed check reported the way assertions are, never thrown: the callers are user actions and files.
void ReportFailedCheck(const char* expression, int line, const char* extra)
{
    LogAssertFailure("internal", expression, kSourceLocation, line, extra);
}

// The int part used in this class's interface: zero means the plug-in's own configuration, any
// other value the controller-side fallback configuration.
bool Side(int32_t part)
{
    return part != 0;
}
} // namespace

MidiConfigManager::MidiConfigManager(std::string resourcesFolder, std::string userFolder)
    : mResourcesFolder(std::move(resourcesFolder)), mUserFolder(std::move(userFolder))
{
}

MidiConfigManager::~MidiConfigManager() = default;

// Calls every listener registered when the round starts. The loop runs over a copy, so a callback
// may change mListeners without invalidating the iteration; a listener added during the round is
// not called until the next one.
template <typename Call>
void MidiConfigManager::ForEachListener(Call&& call)
{
    // Listeners may leave the set while they are told.
    const std::vector<IListener*> listeners(mListeners.begin(), mListeners.end());
    // The pointer is looked up again before use, so a listener removed by an earlier callback of
    // this round is skipped and never dereferenced.
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            call(*listener);
}

// To be called after each edit that can alter a GetAssignment answer. The edit has to be complete
// first, because the view is rebuilt from the working configurations straight away.
void MidiConfigManager::Changed()
{
    MarkChanged();
    PublishAudioView();
}

// ---------------------------------------------------------------------------------------------------------
// Lists
void MidiConfigManager::DeleteMidiConfig(const MidiConfigId& id)
{
    // A parameter waiting to learn a controller does not carry over into the configuration selected next.
    if (mHost != nullptr)
        mHost->SetCurrentParamIdSelectedForMidiCCAssignment(-1, false);
    const int index = FindMidiConfigIndex(id, mConfigs);
    if (index >= 0)
    {
        // The entry has to go before the selection changes, since SetCurrentMidiConfigName
        // searches the same list and copies from it.
        mConfigs.erase(mConfigs.begin() + index);
        if (id.mName == mCurrentConfigName)
            SetCurrentMidiConfigName({"Empty", true});
    }
    // Controller choices name user configurations, so deleting a factory one leaves them alone. An
    // emptied choice sends SelectConfigForController back to the factory configuration of the
    // controller's layout.
    if (!id.mFactory)
        for (std::string& choice : mControllerConfigChoices)
            if (choice == id.mName)
            {
                choice.clear();
                break;
            }
    Changed();
}

// Replaces the entry with this id in place, or appends a new one. The id serves only for the
// search and is not written into the config, so the config must already carry the same name and
// factory flag or later lookups will not find it.
void MidiConfigManager::AddMidiConfigToList(const MidiConfigId& id, MidiAssignmentConfig config,
                                            std::vector<MidiAssignmentConfig>& list)
{
    // What is in the list counts as saved, so the copy starts without the modified mark.
    config.mModified = false;
    const int index = FindMidiConfigIndex(id, list);
    if (index >= 0)
        list[static_cast<size_t>(index)] = std::move(config);
    else
        list.push_back(std::move(config));
}

// Touches the stored list only. A working configuration of the same name keeps its old content
// until it is selected again.
void MidiConfigManager::AddMidiConfig(const MidiConfigId& id, const MidiAssignmentConfig& config, bool isController)
{
    AddMidiConfigToList(id, config, isController ? mFallbackConfigs : mConfigs);
}

// Merges into an existing entry through MergeEditableAssignments instead of replacing it. An
// unknown id is ignored: unlike AddMidiConfigToList, this never adds an entry.
void MidiConfigManager::UpdateMidiConfigInList(const MidiConfigId& id, MidiAssignmentConfig config,
                                               std::vector<MidiAssignmentConfig>& list)
{
    const int index = FindMidiConfigIndex(id, list);
    if (index < 0)
        return;
    config.mModified = false;
    list[static_cast<size_t>(index)].MergeEditableAssignments(config);
}

void MidiConfigManager::UpdateMidiConfig(const MidiConfigId& id, const MidiAssignmentConfig& config, bool isController)
{
    UpdateMidiConfigInList(id, config, isController ? mFallbackConfigs : mConfigs);
}

bool MidiConfigManager::MidiConfigExistsInList(const MidiConfigId& id, const std::vector<MidiAssignmentConfig>& list)
{
    return FindMidiConfigIndex(id, list) >= 0;
}

// Unknown ids answer with the shared mEmptyConfig, so a caller who must tell "missing" from
// "empty" has to ask MidiConfigExistsInList first. The reference points into the list and does not
// survive an insertion or removal there.
const MidiAssignmentConfig&
MidiConfigManager::GetMidiConfigFromList(const MidiConfigId& id, const std::vector<MidiAssignmentConfig>& list) const
{
    const int index = FindMidiConfigIndex(id, list);
    return index >= 0 ? list[static_cast<size_t>(index)] : mEmptyConfig;
}

std::vector<std::string> MidiConfigManager::GetMidiConfigNames(bool factory) const
{
    std::vector<std::string> names;
    for (const MidiAssignmentConfig& config : mConfigs)
        if (config.mFactory == factory)
            names.push_back(config.GetName());
    return names;
}

MidiAssignmentConfig& MidiConfigManager::GetCurrentMidiConfig(bool isController)
{
    // The caller may write through the reference: the view is rebuilt at the next tick.
    MarkChanged();
    return isController ? mCurrentFallbackConfig : mCurrentConfig;
}

// Name and factory flag must both match, so a factory and a user configuration may share a name.
// Returns the first match or -1; the index holds only until the list changes.
int MidiConfigManager::FindMidiConfigIndex(const MidiConfigId& id, const std::vector<MidiAssignmentConfig>& list)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].mFactory == id.mFactory && list[i].GetName() == id.mName)
            return static_cast<int>(i);
    return -1;
}

// Rows out of range are ignored. The name is cut the same way OnCurrentConfigModified cuts new
// names, so the choice can match the stored configuration. Nothing is selected here; the choice
// counts the next time SelectConfigForController runs.
void MidiConfigManager::SetControllerConfigChoice(size_t row, const std::string& name)
{
    if (row < mControllerConfigChoices.size())
        mControllerConfigChoices[row] = CutMidiConfigName(name);
}

// ---------------------------------------------------------------------------------------------------------
// Selection
void MidiConfigManager::SetCurrentMidiConfigName(const MidiConfigId& id)
{
    // Hooks between controllers and parameters belong to the old assignments. Selecting the same
    // name again keeps them.
    if (id.mName != mCurrentConfigName)
        ResetAllTakeOverStates();
    mCurrentConfigName = id.mName;
    CLOG("midi", LogLevel::Notice, "SetCurrentMidiConfigName ", id.mName);
    const int index = FindMidiConfigIndex(id, mConfigs);
    // The working configuration is a copy: edits stay in it until StoreCurrentMidiConfig writes
    // them back, and selecting again overwrites them. An unknown id loads the first entry of the
    // list, and an empty list leaves the working copy as it is.
    if (index >= 0)
        mCurrentConfig = mConfigs[static_cast<size_t>(index)];
    else if (!mConfigs.empty())
        mCurrentConfig = mConfigs.front();
    Changed();
}

void MidiConfigManager::SetCurrentFallbackMidiConfigName(const std::string& name)
{
    const bool changed = name != mCurrentFallbackConfigName;
    if (changed)
    {
        ResetAllTakeOverStates();
        // The outgoing working copy goes back into its list entry before it is overwritten below,
        // so controller-side edits survive a switch to another controller and back. The plug-in
        // side has no such step.
        const int old = FindMidiConfigIndex({mCurrentFallbackConfigName, true}, mFallbackConfigs);
        if (old >= 0)
            mFallbackConfigs[static_cast<size_t>(old)] = mCurrentFallbackConfig;
    }
    CLOG("midi", LogLevel::Notice, "SetCurrentFallbackMidiConfigName ", name);
    const int index = FindMidiConfigIndex({name, true}, mFallbackConfigs);
    if (index >= 0)
    {
        mCurrentFallbackConfigName = name;
        mCurrentFallbackConfig = mFallbackConfigs[static_cast<size_t>(index)];
    }
    else
    {
        // The empty name is how GetAssignment recognises that no controller configuration is
        // active, so name and content are cleared together.
        mCurrentFallbackConfigName.clear();
        mCurrentFallbackConfig = mEmptyConfig;
    }
    // The state is complete and offered to the audio side before listeners hear of it, so a
    // listener that queries the manager sees the new configuration.
    Changed();
    if (changed)
        ForEachListener([](IListener& listener) { listener.OnFallbackConfigChanged(); });
}

// The remainder keeps only the number part of the key, so the result does not tell which channel
// an entry belongs to.
std::vector<MidiRpnEntry> MidiConfigManager::GetFallbackRpnEntries(bool nrpn) const
{
    std::vector<MidiRpnEntry> entries;
    for (const auto& [key, slot] :
         nrpn ? mCurrentFallbackConfig.mNRPNAssignments : mCurrentFallbackConfig.mRPNAssignments)
        entries.push_back(
            {static_cast<int32_t>(key % MidiAssignmentConfig::kNbRpnNumbers), slot.mSendByAction, slot.mParamId});
    return entries;
}

bool MidiConfigManager::SelectFallbackConfig(const std::string& name)
{
    // A controller without a configuration of its own empties the controller side: the previous controller's
    // fixed assignments do not stay active for it.
    const bool known = FallbackMidiConfigExists(name);
    // Selecting the current name again would reload the stored entry over the working copy and
    // lose edits not yet written back, so that case is skipped.
    if (name != mCurrentFallbackConfigName)
        SetCurrentFallbackMidiConfigName(name);
    return known;
}

// A user configuration chosen for this controller model wins; otherwise the factory configuration
// for the controller's layout is taken. Both index lookups are unchecked, so the helper functions
// must answer within the tables for unknown names too.
void MidiConfigManager::SelectConfigForController(const std::string& controllerName)
{
    const std::string& choice =
        mControllerConfigChoices[static_cast<size_t>(GetMidiControllerModelIndex(controllerName))];
    if (!choice.empty())
        SetCurrentMidiConfigName({choice, false});
    else
        SetCurrentMidiConfigName(
            {kMidiConfigLayouts[static_cast<size_t>(GetMidiControllerLayout(controllerName))], true});
    // SetCurrentMidiConfigName tells no listener by itself, so the reload is announced here, after
    // the selection is done.
    NotifyMidiConfigChanged();
}

// GetAssignment gives the plug-in configuration precedence only while this flag is set, so its
// answers can change and the view has to be rebuilt.
void MidiConfigManager::SetReady(bool ready)
{
    mConfigsLoaded = ready;
    Changed();
}

// The code is atomic because ApplyControllerValue reads it directly. The view needs a rebuild as
// well, since GetAssignment has already written the global mode into slots that have none of their
// own.
void MidiConfigManager::SetGlobalTakeOverMode(int32_t code)
{
    mGlobalTakeOverMode.store(code);
    Changed();
}

// ---------------------------------------------------------------------------------------------------------
// Lookup
MidiAssignment MidiConfigManager::GetAssignment(int32_t cc, int32_t channel, bool allowFallback)
{
    // The cast selects the const overload; without it this method would call itself forever.
    return static_cast<const MidiConfigManager*>(this)->GetAssignment(cc, channel, allowFallback);
}

// Decides which side answers for a controller. An assignment in the plug-in configuration comes
// first, then the controller side if allowed, and the plug-in's answer is the last resort. Answers
// taken from the controller side keep their own take-over mode, even None; only the plug-in's
// answers get the global mode filled in.
MidiAssignment MidiConfigManager::GetAssignment(int32_t cc, int32_t channel, bool allowFallback) const
{
    const auto plugin = [&] {
        MidiAssignment answer = mCurrentConfig.GetAssignment(cc, channel);
        if (answer.mTakeOverMode == MidiTakeOverMode::None)
            answer.mTakeOverMode = mGlobalTakeOverMode.load();
        return answer;
    };
    if (mConfigsLoaded && mCurrentConfig.GetAssignedParamId(cc, channel) != -1)
        return plugin();
    if (allowFallback)
    {
        MidiAssignment r = mCurrentFallbackConfig.GetAssignment(cc, channel);
        const bool named = !mCurrentFallbackConfigName.empty();
        const bool readOnly = mCurrentFallbackConfig.mReadOnly;
        if (r.mFound)
        {
            // Without an active controller configuration a slot found on that side has no say.
            if (!named)
                return plugin();
            // These two general configurations give way to a selected plug-in configuration unless
            // they are read-only. For an editable "Default", a controller the plug-in leaves
            // unassigned therefore stays unassigned.
            if ((mCurrentFallbackConfigName == "Default" ||
                 mCurrentFallbackConfigName == "Generic 9 Knobs + 9 Faders") &&
                !mCurrentConfigName.empty())
                return readOnly ? r : plugin();
            // An ignored slot is reported as not found, yet it is still returned here, so the
            // plug-in configuration is not asked in its place.
            if (r.mIgnore)
                r.mFound = false;
            return r;
        }
        // A read-only controller configuration is final: a controller it does not list gets its
        // "not found" answer instead of the plug-in's.
        if (named && readOnly)
            return r;
    }
    return plugin();
}

std::vector<std::pair<int, int>> MidiConfigManager::GetControllersForParam(int32_t paramId, bool isController,
                                                                           bool nonExclusiveOnly) const
{
    return GetCurrentMidiConfig(isController).GetControllersForParam(paramId, nonExclusiveOnly);
}

// Looks at the plug-in side only and includes exclusive and non-exclusive assignments alike.
std::vector<std::pair<int, int>> MidiConfigManager::GetControllersForParam(uint32_t paramId)
{
    return GetControllersForParam(static_cast<int32_t>(paramId), false, false);
}

int32_t MidiConfigManager::GetAssignedParamId(int32_t cc, int32_t channel, int32_t part)
{
    // The cast picks the const GetCurrentMidiConfig. The non-const one calls MarkChanged, and a
    // mere query would then cause a rebuild of the view.
    return static_cast<const MidiConfigManager*>(this)
        ->GetCurrentMidiConfig(Side(part))
        .GetAssignedParamId(cc, channel);
}

// Only the plug-in's working configuration is searched; the controller side's RPN and NRPN entries
// come from GetFallbackRpnEntries. The number is written to outId and the return value tells
// whether to use it.
bool MidiConfigManager::FindRpnParam(int32_t number, int32_t channel, bool nrpn, int32_t& outId)
{
    return nrpn ? mCurrentConfig.GetNRPNParamId(number, channel, outId)
                : mCurrentConfig.GetRPNParamId(number, channel, outId);
}

// Describes a controller that need not be the selected one. The user configuration chosen for its
// model comes first, then the controller-side entry under its own name; with neither, the map is
// empty. The fallback is read from the stored list, so edits still in the working copy do not
// show.
std::map<int32_t, int32_t> MidiConfigManager::GetControllerConfigAssignments(const std::string& controllerName) const
{
    const std::string& choice =
        mControllerConfigChoices[static_cast<size_t>(GetMidiControllerModelIndex(controllerName))];
    const MidiAssignmentConfig* config = nullptr;
    if (!choice.empty() && MidiConfigExists({choice, false}))
        config = &GetMidiConfig({choice, false});
    else if (FallbackMidiConfigExists(controllerName))
        config = &GetMidiConfigFromList({controllerName, true}, mFallbackConfigs);
    std::map<int32_t, int32_t> assignments;
    if (config != nullptr)
        for (const auto& [key, slot] : config->mCCAssignments)
            if (slot.mParamId != -1)
                assignments[static_cast<int32_t>(key)] = slot.mParamId;
    return assignments;
}

// 1 stands for relative and 0 for absolute, the same codes SetMIDICCRelative passes to
// SetAssignmentType.
uint8_t MidiConfigManager::GetAssignmentType(int32_t cc, int32_t channel, int32_t part)
{
    return static_cast<const MidiConfigManager*>(this)->GetCurrentMidiConfig(Side(part)).IsRelative(cc, channel) ? 1
                                                                                                                 : 0;
}

std::pair<float, float> MidiConfigManager::GetAssignmentRange(int32_t cc, int32_t channel, int32_t part)
{
    const MidiAssignmentConfig& config = static_cast<const MidiConfigManager*>(this)->GetCurrentMidiConfig(Side(part));
    return {config.GetMin(cc, channel), config.GetMax(cc, channel)};
}

// ---------------------------------------------------------------------------------------------------------
// Edits
void MidiConfigManager::OnCurrentConfigModified(int32_t part)
{
    if (Side(part))
    {
        mCurrentFallbackConfig.mModified = true;
        return;
    }
    // The first edit of a factory configuration turns the working copy into a user configuration,
    // and the factory entry in the list stays untouched. If user configurations "Piano" and
    // "Piano_1" exist, editing the factory "Piano" yields "Piano_2".
    if (mCurrentConfig.mFactory && !mCurrentConfig.mModified)
    {
        std::string candidate = mCurrentConfigName;
        if (MidiConfigExists({candidate, false}))
            for (int n = 1; n <= 99; ++n)
            {
                candidate = mCurrentConfigName + "_" + std::to_string(n);
                if (!MidiConfigExists({candidate, false}))
                    break;
            }
        candidate = CutMidiConfigName(candidate);
        mCurrentConfigName = candidate;
        // Clearing the factory flag also keeps later edits out of this branch, so the name is
        // chosen once and not again for each edit.
        mCurrentConfig.SetName(candidate, false);
        Changed();
    }
    mCurrentConfig.mModified = true;
}

// Writes the working copy back to its list, and does nothing if there was no edit since the last
// store.
void MidiConfigManager::StoreCurrentMidiConfig(bool isController)
{
    MidiAssignmentConfig& working = isController ? mCurrentFallbackConfig : mCurrentConfig;
    if (!working.mModified)
        return;
    // Cleared before the copy is made, so the stored entry is unmodified too.
    working.mModified = false;
    std::vector<MidiAssignmentConfig>& list = isController ? mFallbackConfigs : mConfigs;
    // The plug-in side always stores as a user configuration, because an edited factory one has
    // been renamed by then. Controller-side entries are looked up as factory throughout, so they
    // are stored that way.
    const MidiConfigId id = isController ? MidiConfigId {mCurrentFallbackConfigName, true}
                                         : MidiConfigId {mCurrentConfigName, false};
    const int index = FindMidiConfigIndex(id, list);
    if (index >= 0)
    {
        list[static_cast<size_t>(index)] = working;
        return;
    }
    // This is also the normal path for the first store of a configuration derived from a factory
    // one, whose new name is not in the list yet.
    list.push_back(working);
    CLOG("midi", LogLevel::Warning, "Cannot find current midi config in list. A new one will be created.");
}

// The edit comes first, then the modified mark, which may rename the configuration, and the
// listeners last, so they find everything settled.
void MidiConfigManager::SetMIDICCRelative(bool relative, int32_t cc, int32_t channel, bool isController)
{
    SetAssignmentType(relative ? 1 : 0, cc, channel, isController ? 1 : 0);
    OnCurrentConfigModified(isController ? 1 : 0);
    NotifyTypeChanged(cc, isController ? 1 : 0);
}

void MidiConfigManager::SetMIDICCMinMax(float min, float max, int32_t cc, int32_t channel, bool isController)
{
    SetAssignmentRange(min, max, cc, channel, isController ? 1 : 0);
    OnCurrentConfigModified(isController ? 1 : 0);
    // The range is read back from the configuration, so listeners get what was really stored and
    // not just what was asked for.
    const MidiAssignmentConfig& config = static_cast<const MidiConfigManager*>(this)->GetCurrentMidiConfig(
        isController);
    NotifyRangeChanged(cc, channel, config.GetMin(cc, channel), config.GetMax(cc, channel), isController ? 1 : 0);
}

bool MidiConfigManager::SetMIDICCEditable(bool editable, int32_t cc, int32_t channel, bool isController)
{
    return SetAssignmentOption(editable ? 1 : 0, cc, channel, isController ? 1 : 0);
}

// This setter and the two after it change the slot and republish the view, but neither mark the
// configuration as modified nor tell listeners. SetMIDICCRelative and SetMIDICCMinMax add those
// steps.
void MidiConfigManager::SetAssignmentType(uint8_t type, int32_t cc, int32_t channel, int32_t part)
{
    (Side(part) ? mCurrentFallbackConfig : mCurrentConfig).SetRelative(cc, channel, type);
    Changed();
}

void MidiConfigManager::SetAssignmentRange(float min, float max, int32_t cc, int32_t channel, int32_t part)
{
    (Side(part) ? mCurrentFallbackConfig : mCurrentConfig).SetMinMax(cc, channel, min, max);
    Changed();
}

bool MidiConfigManager::SetAssignmentOption(uint8_t value, int32_t cc, int32_t channel, int32_t part)
{
    const bool exists = (Side(part) ? mCurrentFallbackConfig : mCurrentConfig).SetEditable(cc, channel, value != 0);
    Changed();
    return exists;
}

// No republishing here or in SetRPNNonExclusive: the audio view holds CC slots only, so RPN flags
// cannot change it.
void MidiConfigManager::SetRPNEditable(bool editable, int32_t number, int32_t channel, bool isNRPN, bool isController)
{
    (isController ? mCurrentFallbackConfig : mCurrentConfig).SetRPNEditable(number, channel, editable, isNRPN);
}

void MidiConfigManager::SetMIDICCNonExclusive(bool flag, int32_t cc, int32_t channel, bool isController)
{
    (isController ? mCurrentFallbackConfig : mCurrentConfig).SetNonExclusive(cc, channel, flag);
    Changed();
}

void MidiConfigManager::SetRPNNonExclusive(bool flag, int32_t number, int32_t channel, bool isNRPN, bool isController)
{
    (isController ? mCurrentFallbackConfig : mCurrentConfig).SetRPNNonExclusive(number, channel, flag, isNRPN);
}

// Assigns a parameter to one controller, or with cc -1 releases the parameter from its
// controllers, in which case the channel is not used. Returns false if the parameter had no
// controller, the slot is out of range, or a controller-side slot is not editable.
bool MidiConfigManager::SetMIDICCAssigned(int32_t paramId, int32_t cc, int32_t channel, int32_t part, bool notifyHost)
{
    const bool side = Side(part);
    CLOG("midi", LogLevel::Info, "MidiConfigManager::SetMIDICCAssigned [CC ", cc, ",Ch", channel, "]");
    MidiAssignmentConfig& config = side ? mCurrentFallbackConfig : mCurrentConfig;
    if (cc == -1)
    {
        // Both lists are taken before the loop, because Unassign alters the configuration they are
        // drawn from.
        const auto all = GetControllersForParam(paramId, side, false);
        if (all.empty())
            return false;
        const auto shared = GetControllersForParam(paramId, side, true);
        for (const auto& [number, ch] : all)
        {
            // Non-exclusive assignments are meant to coexist with others, so they survive the
            // release.
            if (std::find(shared.begin(), shared.end(), std::make_pair(number, ch)) != shared.end())
                continue;
            // A controller-side configuration changes only where it is editable.
            if (side && !config.IsEditable(number, ch))
                continue;
            config.Unassign(number, ch);
            OnCurrentConfigModified(part);
            ResetTakeOverState(number, ch);
            Changed();
            // Listeners hear of each released slot with parameter -1, while the host gets a single
            // call for the parameter after the loop.
            NotifyMIDICCAssignmentChanged(-1, number, ch, 0.0f, 0.0f, side);
        }
        if (mHost != nullptr)
            mHost->OnMidiCCAssigned(paramId, -1, -1, part, notifyHost);
        return true;
    }
    if (cc >= MidiAssignmentConfig::kNbControllersPerChannel || cc < -1)
    {
        ReportFailedCheck("false", __LINE__, "");
        return false;
    }
    if (channel < 0 || channel >= MidiAssignmentConfig::kNbChannels)
    {
        ReportFailedCheck("channel < MidiAssignmentConfig::kNbChannels", __LINE__, "out of range channel");
        return false;
    }
    // Editability binds only the controller side; a plug-in slot can always be reassigned.
    if (side && !config.IsEditable(cc, channel))
    {
        CLOG("midi", LogLevel::Warning, "MidiConfigManager::SetMIDICCAssigned the slot [CC ", cc, ",Ch", channel,
             "] of ", mCurrentFallbackConfigName, " is not editable");
        return false;
    }
    config.Assign(cc, channel, paramId, false, false, side);
    // A new assignment starts with the full range instead of inheriting that of the slot's
    // previous parameter. The notification below passes the same 0 and 1.
    config.SetMinMax(cc, channel, 0.0f, 1.0f);
    OnCurrentConfigModified(part);
    // The slot may have been hooked to the previous parameter's value; the new parameter has to be
    // picked up afresh.
    ResetTakeOverState(cc, channel);
    Changed();
    NotifyMIDICCAssignmentChanged(paramId, cc, channel, 0.0f, 1.0f, side);
    if (mHost != nullptr)
        mHost->OnMidiCCAssigned(paramId, cc, channel, part, notifyHost);
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Notifications
void MidiConfigManager::NotifyMidiConfigChanged()
{
    // With a host the event goes to the host and no listener is called from here; without one the
    // listeners are told directly.
    if (mHost != nullptr)
        mHost->OnMidiAssignmentsReloaded();
    else
        NotifyReloaded();
}

void MidiConfigManager::NotifyReloaded()
{
    ForEachListener([](IListener& listener) { listener.OnMidiConfigChanged(); });
}

void MidiConfigManager::NotifyMIDICCAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, float min,
                                                      float max, bool isController)
{
    // The floats travel as bit patterns in an int array, so 1.0f is passed as 1065353216 and not
    // rounded. NotifyAssignmentChanged unpacks by position, so the order must be the same in both.
    const std::array<int32_t, 6> values {
        paramId, cc, channel, std::bit_cast<int32_t>(min), std::bit_cast<int32_t>(max), isController ? 1 : 0};
    if (mHost != nullptr)
        mHost->OnMidiParamAssignmentChanged(values);
    else
        NotifyAssignmentChanged(values);
}

void MidiConfigManager::NotifyAssignmentChanged(const std::array<int32_t, 6>& values)
{
    const float min = std::bit_cast<float>(values[3]);
    const float max = std::bit_cast<float>(values[4]);
    ForEachListener([&](IListener& listener) {
        listener.OnMIDICCAssignmentChanged(values[0], values[1], values[2], min, max, values[5] != 0);
    });
}

void MidiConfigManager::NotifySelectionChanged(int32_t paramId, bool flag)
{
    ForEachListener([&](IListener& listener) { listener.OnSelectedParamChanged(paramId, flag); });
}

void MidiConfigManager::NotifyTypeChanged(int32_t cc, int32_t part)
{
    ForEachListener([&](IListener& listener) { listener.OnRelativeChanged(cc, Side(part)); });
}

void MidiConfigManager::NotifyRangeChanged(int32_t cc, int32_t channel, float min, float max, int32_t part)
{
    ForEachListener([&](IListener& listener) { listener.OnMinMaxChanged(cc, channel, min, max, Side(part)); });
}

// ---------------------------------------------------------------------------------------------------------
// Take-over
int32_t MidiConfigManager::GetMidiAssignmentIndex(int32_t cc, int32_t channel)
{
    // The audio side calls this too: there the failure lines go through the logger's fixed audio queue. The
    // checks only write, as the other checks of this file do. Out of range answers -1.
    const int64_t result = int64_t {cc} + int64_t {channel} * MidiAssignmentConfig::kNbControllersPerChannel;
    const bool ccInRange = cc < MidiAssignmentConfig::kNbControllersPerChannel;
    const bool channelInRange = channel < MidiAssignmentConfig::kNbChannels;
    const bool indexInRange = result >= 0 && result < MidiAssignmentConfig::kNbAssignableControllers;
    if (!ccInRange)
        ReportFailedCheck("inMidiCC < MidiAssignmentConfig::kNbControllersPerChannel", __LINE__, "out of range CC");
    if (!channelInRange)
        ReportFailedCheck("channel < MidiAssignmentConfig::kNbChannels", __LINE__, "out of range channel");
    if (!indexInRange)
        ReportFailedCheck("result >= 0 && result<MidiAssignmentConfig::kNbAssignableControllers", __LINE__,
                          "out of range controller index");
    if (!ccInRange || !channelInRange || !indexInRange)
        return -1;
    // Slots lie channel by channel: CC 7 on channel 2 is at 7 + 2 * kNbControllersPerChannel.
    // PublishAudioView fills the view with the same formula, so the two must change together.
    return static_cast<int32_t>(result);
}

// Only raises a counter. ApplyControllerValue notices the difference and clears its own record, so
// the take-over records are never written from here.
void MidiConfigManager::ResetTakeOverState(int32_t cc, int32_t channel)
{
    const int32_t index = GetMidiAssignmentIndex(cc, channel);
    if (index >= 0)
        mSlotEpochs[static_cast<size_t>(index)].fetch_add(1, std::memory_order_acq_rel);
}

// One increment makes the records of all slots in both tables outdated without visiting them.
void MidiConfigManager::ResetAllTakeOverStates()
{
    mGlobalEpoch.fetch_add(1, std::memory_order_acq_rel);
}

// Takes the controller position x and, in value, the parameter's current value; writes the new
// value back and returns whether the input took effect. The two tables keep separate hook states
// for the same slot.
bool MidiConfigManager::ApplyControllerValue(int32_t table, int32_t cc, int32_t channel, int32_t code, float x,
                                             float& value)
{
    const int32_t index = GetMidiAssignmentIndex(cc, channel);
    // The range test is written as a negation so that a NaN x fails it too. On rejection value is
    // left untouched.
    if (index < 0 || (table != 0 && table != 1) || !(x >= 0.0f && x <= 1.0f) || std::isnan(value))
        return false;
    if (code == MidiTakeOverMode::Global)
        code = mGlobalTakeOverMode.load(std::memory_order_relaxed);
    if (code == MidiTakeOverMode::LegacyRelative)
    {
        // Scaling by 128 and truncating recovers the 7-bit number from n/127 as well as n/128;
        // 127/127 gives 128 and is clamped. Numbers 1 to 63 then land above the centre 64 and 65
        // to 127 below it: 1 becomes 65/127, 65 becomes 63/127 and 127 becomes 1/127.
        const int n = std::clamp(static_cast<int>(x * 128.0f), 0, 127);
        if (n < 64)
            value = static_cast<float>(n + 64) / 127.0f;
        else if (n > 64)
            value = static_cast<float>(128 - n) / 127.0f;
        else
            value = 64.0f / 127.0f;
        return true;
    }

    TakeOverState& r = mTakeOverStates[static_cast<size_t>(table)][static_cast<size_t>(index)];
    const uint32_t slotEpoch = mSlotEpochs[static_cast<size_t>(index)].load(std::memory_order_acquire);
    const uint32_t globalEpoch = mGlobalEpoch.load(std::memory_order_acquire);
    // If either counter has moved on since the record was written, it starts over. An input of -1
    // lies outside the valid range and means "no previous position".
    if (r.mSlotEpoch != slotEpoch || r.mGlobalEpoch != globalEpoch)
        r = {-1.0f, -1.0f, 0, slotEpoch, globalEpoch};

    const float cur = value;
    // The parameter was moved by something else since the last input, so the hook is dropped. The
    // comparison is exact: the caller has to pass back the very value it received, or the
    // controller loses its hook every time.
    if (r.mHooked != 0 && r.mLastOutput != cur)
    {
        r.mLastInput = -1.0f;
        r.mLastOutput = -1.0f;
        r.mHooked = 0;
    }
    bool changed = false;
    float answer = cur;
    if (code == MidiTakeOverMode::None || code == MidiTakeOverMode::Knob || r.mHooked != 0)
    {
        answer = x;
        changed = true;
    }
    else
    {
        const float d = x - cur;
        // Close enough to take over without an audible or visible jump, whatever the remaining
        // mode is.
        if (std::fabs(d) <= kHookDistance)
        {
            r.mHooked = 1;
            answer = x;
            changed = true;
        }
        else if (x == r.mLastInput)
        {
        }
        else if (code == MidiTakeOverMode::Hook)
        {
            // The controller has passed the parameter when its previous and present positions lie
            // on different sides. With the parameter at 0.5, going from 0.4 to 0.7 gives -0.1 *
            // 0.2, which is negative, so 0.7 takes over. The first input after a reset has nothing
            // to compare with and is only recorded.
            if (r.mLastInput >= 0.0f && (r.mLastInput - cur) * d <= 0.0f)
            {
                r.mHooked = 1;
                answer = x;
                changed = true;
            }
        }
        else if (code == MidiTakeOverMode::Scale && r.mLastInput >= 0.0f)
        {
            const float e = x - r.mLastInput;
            // p is the travel the parameter has left in the direction of the move, c what the
            // controller has left after it. Stretching the step by p / c lets both approach the
            // end of the range together.
            const float p = e > 0.0f ? 1.0f - cur : cur;
            const float c = e > 0.0f ? 1.0f - x : x;
            float step = 0.0f;
            // At its end stop the controller has no travel left; the step stays 0 instead of
            // dividing by zero.
            if (c != 0.0f)
            {
                // With the parameter at 0.8 and a move from 0.1 to 0.2, p is 0.2 and c is 0.8, so
                // the step is 0.25 * 0.1 * 0.8 = 0.02. With the parameter at 0.2 and a move from
                // 0.5 to 0.6, p is 0.8 and c is 0.4, so the step doubles to 0.2.
                if (p <= c)
                    step = (p / c) * e * 0.8f;
                else
                    step = std::copysign(std::max(std::fabs(e) * p / c, kMinScaleStep), e >= 0.0f ? 1.0f : -1.0f);
            }
            answer = std::max(std::min(cur + step, 1.0f), 0.0f);
            changed = true;
            // The step has carried the parameter to or past the controller. It is set exactly to x
            // and hooked, and from the next input on it follows directly.
            if ((x - answer) * d <= 0.0f)
            {
                r.mHooked = 1;
                answer = x;
            }
        }
    }
    // Recorded even when nothing changed: the output lets the next call detect outside moves, and
    // the input gives it the direction of travel.
    r.mLastOutput = changed ? answer : cur;
    r.mLastInput = x;
    value = changed ? answer : cur;
    return changed;
}

// ---------------------------------------------------------------------------------------------------------
// The audio side's view
void MidiConfigManager::PublishAudioView()
{
    if (mGeneration == mPublishedGeneration)
        return;
    // Without a buffer to write to, mPublishedGeneration keeps its old value, so the next call
    // tries again and no change is lost.
    MidiAssignmentView* view = mPublisher.BeginWrite();
    if (view == nullptr)
        return;
    // Every slot is resolved here with the fallback rules applied, so the audio side reads one
    // finished entry and never touches the configurations being edited.
    for (int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
        for (int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
            view->mSlots[static_cast<size_t>(cc + channel * MidiAssignmentConfig::kNbControllersPerChannel)] =
                static_cast<const MidiConfigManager*>(this)->GetAssignment(cc, channel, true);
    view->mGlobalTakeOverMode = mGlobalTakeOverMode.load();
    view->mGeneration = mGeneration;
    mPublisher.EndWrite();
    // Taken over only once the write has ended, as this is what lets later calls skip the rebuild.
    mPublishedGeneration = mGeneration;
}

// Reads the published view instead of the live configurations, so edits appear only after
// PublishAudioView. An index out of range yields a default MidiAssignment.
MidiAssignment MidiConfigManager::GetPublishedAssignment(int32_t cc, int32_t channel) const
{
    MidiAssignment answer;
    const int32_t index = GetMidiAssignmentIndex(cc, channel);
    if (index >= 0)
        mPublisher.Read(index, answer);
    return answer;
}
} // namespace JuceVelmoraLib
