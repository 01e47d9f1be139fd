/*
 * Splits the MIDI setup into a plugin side and a controller side, told apart in most calls by the
 * isController argument, with members named "fallback" holding the controller side. Calls change a
 * working copy held by value, apart from the lists that keep the stored configurations. A change
 * raises a generation number, and the audio view counts as out of date until the published number
 * matches it. Take-over keeps one table per calling thread, and atomic counters tell those threads
 * that a record was reset. Many interface methods are thin forwards to the manager's own calls, so
 * behaviour is changed there and not in the forward.
 */
#pragma once
// The MIDI assignment manager: the plugin-side configurations (factory and user) and the controller-side ones
// (one per hardware controller model), a working copy of the current one of each side, MIDI learn, the slot
// lookup, take-over, the configuration files and the state text. Every edit runs on the GUI thread; the audio
// side reads only the published view and its own take-over table.
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Midi/MidiAssignmentConfig.h"
#include "jucevelmoralib/src/Midi/MidiAssignmentView.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
using MidiParamResolver = std::function<int32_t(const std::string&)>;

// Copying is switched off because the object holds raw pointers to listeners and a host, atomics
// and the publisher the audio side reads from. There is one manager, passed by pointer or
// reference.
class MidiConfigManager : public IMidiConfigManager
{
public:
    // The manager stores listeners as plain pointers and does not own them, so a listener has to
    // call RemoveListener before it is destroyed. The isController argument names the side a
    // change belongs to.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        virtual void OnMidiConfigChanged() = 0;
        virtual void OnSelectedParamChanged(int32_t paramId, bool isController) = 0;
        // paramId -1 for a cleared slot.
        virtual void OnMIDICCAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, float min, float max,
                                               bool isController) = 0;
        virtual void OnMinMaxChanged(int32_t cc, int32_t channel, float min, float max, bool isController) = 0;
        virtual void OnRelativeChanged(int32_t cc, bool isController) = 0;
        // Has an empty body, unlike the pure virtual calls around it, so a listener may leave it
        // out.
        virtual void OnReserved() {}
        virtual void OnFallbackConfigChanged() = 0;
    };

    // One record of a take-over table; the epochs tell when the GUI reset it.
    struct TakeOverState
    {
        float mLastInput = -1.0f;
        float mLastOutput = -1.0f;
        int32_t mHooked = 0;
        // These two are plain integers because a record is used by one thread, the one its table
        // belongs to. They are compared with mSlotEpochs and mGlobalEpoch, which are atomic
        // because another thread raises them.
        uint32_t mSlotEpoch = 0;
        uint32_t mGlobalEpoch = 0;
    };

    // Where the files lie: the factory file in resourcesFolder, the user files in userFolder (the "tmp" folder).
    MidiConfigManager(std::string resourcesFolder, std::string userFolder);
    ~MidiConfigManager() override;
    MidiConfigManager(const MidiConfigManager&) = delete;
    MidiConfigManager& operator=(const MidiConfigManager&) = delete;

    // The shared controllers file, read by every controller-side load that finds it; none by default.
    void SetSharedControllersFile(std::optional<std::string> path) { mSharedControllersFile = std::move(path); }
    // The listeners form a set, so adding the same pointer twice keeps one entry and a single
    // RemoveListener takes it out again. Removing a pointer that was not added does nothing.
    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    bool HasListeners() const { return !mListeners.empty(); }

    // ---- configurations and their lists ----
    virtual void DeleteMidiConfig(const MidiConfigId& id);
    void AddMidiConfigToList(const MidiConfigId& id, MidiAssignmentConfig config,
                             std::vector<MidiAssignmentConfig>& list);
    void AddMidiConfig(const MidiConfigId& id, const MidiAssignmentConfig& config, bool isController);
    void UpdateMidiConfigInList(const MidiConfigId& id, MidiAssignmentConfig config,
                                std::vector<MidiAssignmentConfig>& list);
    void UpdateMidiConfig(const MidiConfigId& id, const MidiAssignmentConfig& config, bool isController);
    static bool MidiConfigExistsInList(const MidiConfigId& id, const std::vector<MidiAssignmentConfig>& list);
    bool MidiConfigExists(const MidiConfigId& id) const { return MidiConfigExistsInList(id, mConfigs); }
    // Gives a reference and not a copy. When it refers to an element of the list, it dies as soon
    // as that vector grows or loses entries, so copy the configuration before adding, updating or
    // deleting one.
    const MidiAssignmentConfig& GetMidiConfigFromList(const MidiConfigId& id,
                                                      const std::vector<MidiAssignmentConfig>& list) const;
    const MidiAssignmentConfig& GetMidiConfig(const MidiConfigId& id) const
    {
        return GetMidiConfigFromList(id, mConfigs);
    }
    std::vector<std::string> GetMidiConfigNames(bool factory) const;
    size_t GetNbMidiConfigs() const { return mConfigs.size(); }
    // The side's working copy. The writable form tells the audio side's view that it may change.
    MidiAssignmentConfig& GetCurrentMidiConfig(bool isController);
    // Reads the side without counting as a possible edit. On a non-const manager the compiler
    // picks the writable overload even for a plain read, so go through a const reference when
    // nothing is to be changed.
    const MidiAssignmentConfig& GetCurrentMidiConfig(bool isController) const
    {
        return isController ? mCurrentFallbackConfig : mCurrentConfig;
    }
    const std::string& GetCurrentMidiConfigName() const { return mCurrentConfigName; }
    void SetCurrentMidiConfigName(const MidiConfigId& id);
    void SetCurrentFallbackMidiConfigName(const std::string& name);
    const std::string& GetCurrentFallbackMidiConfigName() const { return mCurrentFallbackConfigName; }
    // The id is built with true as its second field, so the lookup asks for that form of the name
    // in the controller-side list. DeleteConfig builds its id with false and works through
    // DeleteMidiConfig.
    bool FallbackMidiConfigExists(const std::string& name) const
    {
        return MidiConfigExistsInList({name, true}, mFallbackConfigs);
    }
    static int FindMidiConfigIndex(const MidiConfigId& id, const std::vector<MidiAssignmentConfig>& list);
    // True gives the controller-side list, which lives in mFallbackConfigs. The reference shows
    // later changes of the list, and iterators taken from it do not survive an insertion.
    const std::vector<MidiAssignmentConfig>& GetConfigs(bool isController) const
    {
        return isController ? mFallbackConfigs : mConfigs;
    }
    void SetDefaultConfigId(const MidiConfigId& id) { mDefaultConfigId = id; }
    const std::array<std::string, kMidiControllerModelCount>& GetControllerConfigChoices() const
    {
        return mControllerConfigChoices;
    }
    // The row indexes the fixed array of choices, whose rows run from 0 to
    // kMidiControllerModelCount - 1.
    void SetControllerConfigChoice(size_t row, const std::string& name);

    // ---- slot edits of the working copies ----
    virtual void SetMIDICCRelative(bool relative, int32_t cc, int32_t channel, bool isController);
    virtual void SetMIDICCMinMax(float min, float max, int32_t cc, int32_t channel, bool isController);
    virtual bool SetMIDICCEditable(bool editable, int32_t cc, int32_t channel, bool isController);
    void SetRPNEditable(bool editable, int32_t number, int32_t channel, bool isNRPN, bool isController);
    void SetMIDICCNonExclusive(bool flag, int32_t cc, int32_t channel, bool isController);
    void SetRPNNonExclusive(bool flag, int32_t number, int32_t channel, bool isNRPN, bool isController);
    virtual void NotifyMidiConfigChanged();
    virtual void NotifyMIDICCAssignmentChanged(int32_t paramId, int32_t cc, int32_t channel, float min, float max,
                                               bool isController);

    // ---- lookup, learn and factory-to-user renaming ----
    MidiAssignment GetAssignment(int32_t cc, int32_t channel, bool allowFallback) override;
    MidiAssignment GetAssignment(int32_t cc, int32_t channel, bool allowFallback) const;
    std::vector<std::pair<int, int>> GetControllersForParam(int32_t paramId, bool isController,
                                                            bool nonExclusiveOnly) const;
    void StoreCurrentMidiConfig(bool isController);
    void SetGlobalTakeOverMode(int32_t code) override;

    // ---- take-over ----
    void ResetTakeOverState(int32_t cc, int32_t channel);
    void ResetAllTakeOverStates();
    // Any thread for its own table (0: the controller's proxy path, 1: the audio path): never allocates, locks,
    // logs or throws. NaN input or a slot out of range answers false with value unchanged.
    bool ApplyControllerValue(int32_t table, int32_t cc, int32_t channel, int32_t code, float x, float& value) override;
    static int32_t GetMidiAssignmentIndex(int32_t cc, int32_t channel);

    // ---- files ----
    std::string GetFactoryMIDIConfigFile() const;
    std::string GetUserMIDIConfigFile() const;
    std::string GetUserControllersMIDIConfigFile() const override;
    bool SaveMIDIConfigs(const std::string& path, bool isController);
    bool SaveAllMIDIConfigs();
    bool SaveMIDIConfig(const MidiAssignmentConfig& config, bool isController);
    bool SaveMIDIConfigOnFile(const MidiAssignmentConfig& config, const std::string& file, bool isController);
    bool LoadAllMIDIConfigs(bool loadFactory) override;
    bool LoadMIDIConfigs(const std::string& path, bool isController, const MidiParamResolver& resolver, bool isUpdate);
    // Takes a bool in the same place as the overload above but with another meaning: here it says
    // whether the file is the factory file, there it says whether the load is for the controller
    // side. A call with two arguments lands here.
    bool LoadMIDIConfigs(const std::string& path, bool isFactoryFile) override;
    bool LoadFallbackMIDIConfigs(const std::string& path, const MidiParamResolver& resolver, bool isUpdate) override;
    std::string GetCurrentMIDIConfigAsXml() const;
    bool SetCurrentMIDIConfigFromXml(const std::string& text);
    bool ExportCurrentMIDIConfigOnFile(const std::string& file, const std::string& name);
    bool ImportMIDIConfigFromFile(const std::string& file, std::string& outName);

    // ---- the audio side ----
    void PublishAudioView() override;
    // The numbers start at 1 and 0, so a new manager reports a pending view before its first
    // publication. After that, one MarkChanged is enough to make them differ, and several changes
    // in a row still need one publication.
    bool HasPendingAudioView() const { return mGeneration != mPublishedGeneration; }
    MidiAssignment GetPublishedAssignment(int32_t cc, int32_t channel) override
    {
        // The cast to const selects the const overload declared below. Without it the call would
        // resolve to this same method and recurse until the stack runs out.
        return static_cast<const MidiConfigManager*>(this)->GetPublishedAssignment(cc, channel);
    }
    MidiAssignment GetPublishedAssignment(int32_t cc, int32_t channel) const;
    void ResetTakeOverStates() override { ResetAllTakeOverStates(); }

    // ---- IMidiConfigManager ----
    void SetAssignmentHost(IMidiAssignmentManager* host) override { mHost = host; }
    // The plug-in the manager reports to; null without one.
    IMidiAssignmentManager* GetAssignmentHost() const override { return mHost; }
    void SetReady(bool ready) override;
    void SelectConfigForController(const std::string& controllerName) override;
    std::vector<std::pair<int, int>> GetControllersForParam(uint32_t paramId) override;
    std::string ExportCurrentConfig() const override { return GetCurrentMIDIConfigAsXml(); }
    bool ApplyConfig(const std::string& xmlText) override { return SetCurrentMIDIConfigFromXml(xmlText); }
    int32_t GetAssignedParamId(int32_t cc, int32_t channel, int32_t part) override;
    bool FindRpnParam(int32_t number, int32_t channel, bool nrpn, int32_t& outId) override;
    std::map<int32_t, int32_t> GetControllerConfigAssignments(const std::string& controllerName) const override;
    std::string GetCurrentConfigName() const override { return mCurrentConfigName; }
    // Looks at the plugin-side working copy alone; edits of the controller side do not show here.
    bool IsCurrentConfigModified() const override { return mCurrentConfig.mModified; }
    std::string GetCurrentControllerName() const override { return mCurrentFallbackConfigName; }
    std::vector<MidiRpnEntry> GetFallbackRpnEntries(bool nrpn) const override;
    bool SelectFallbackConfig(const std::string& name) override;
    uint8_t GetAssignmentType(int32_t cc, int32_t channel, int32_t part) override;
    std::pair<float, float> GetAssignmentRange(int32_t cc, int32_t channel, int32_t part) override;
    bool SetMIDICCAssigned(int32_t paramId, int32_t cc, int32_t channel, int32_t part, bool notifyHost) override;
    void OnCurrentConfigModified(int32_t part) override;
    void SetAssignmentType(uint8_t type, int32_t cc, int32_t channel, int32_t part) override;
    void SetAssignmentRange(float min, float max, int32_t cc, int32_t channel, int32_t part) override;
    bool SetAssignmentOption(uint8_t value, int32_t cc, int32_t channel, int32_t part) override;
    // Forwards with false as the second field of the id. DeleteMidiConfig is virtual, so an
    // override in a derived class handles this path too.
    void DeleteConfig(const std::string& name) override { DeleteMidiConfig({name, false}); }
    void NotifySelectionChanged(int32_t paramId, bool flag) override;
    void NotifyTypeChanged(int32_t cc, int32_t part) override;
    void NotifyRangeChanged(int32_t cc, int32_t channel, float min, float max, int32_t part) override;
    void NotifyReloaded() override;
    void NotifyAssignmentChanged(const std::array<int32_t, 6>& values) override;

private:
    // Declared here without its members, so the loading code can change the layout without
    // touching the users of this header.
    struct LoadedFile;
    // Marks the configurations changed for the audio side and publishes when it can.
    void Changed();
    // Only counts the change and publishes nothing. HasPendingAudioView answers true from here
    // until the published number has caught up.
    void MarkChanged() { ++mGeneration; }
    // Const, with the result handed back through out: reading a file leaves the lists and working
    // copies alone, and the caller decides what to take over once it knows whether the read
    // succeeded.
    bool ReadConfigFile(const std::string& path, bool followIncludes, bool isController,
                        const MidiParamResolver& resolver, LoadedFile& out) const;
    bool WriteDocumentFile(const std::string& path, const std::string& text) const;
    void KeepRefusedUserFile(const std::string& path);
    template <typename Call>
    void ForEachListener(Call&& call);

    MidiAssignmentConfig mEmptyConfig;
    std::string mCurrentConfigName;
    std::vector<MidiAssignmentConfig> mConfigs;
    // A separate object from the entries in mConfigs. Editing it leaves the stored configuration
    // as it was until something writes the copy back, and the same holds for
    // mCurrentFallbackConfig and its list.
    MidiAssignmentConfig mCurrentConfig;
    MidiAssignmentConfig mCurrentFallbackConfig;
    std::string mCurrentFallbackConfigName;
    std::vector<MidiAssignmentConfig> mFallbackConfigs;
    bool mConfigsLoaded = false;
    std::array<std::string, kMidiControllerModelCount> mControllerConfigChoices;
    MidiConfigId mDefaultConfigId;
    // Atomic so that a thread applying controller values can read the mode while the GUI thread
    // sets it.
    std::atomic<int32_t> mGlobalTakeOverMode {0};
    bool mPrimeKnobTakeOver = false;
    // The first index is the table number given to ApplyControllerValue, the second the slot. Two
    // callers with different tables touch different records, so no lock is needed, and the fixed
    // size means no allocation. Sharing one table between threads would break this.
    std::array<std::array<TakeOverState, MidiAssignmentConfig::kNbAssignableControllers>, 2> mTakeOverStates {};
    // One reset counter per slot. Raising it leaves the records of other threads untouched: a
    // record that remembers 3 while the counter says 4 is known to be stale by the thread that
    // owns it.
    std::array<std::atomic<uint32_t>, MidiAssignmentConfig::kNbAssignableControllers> mSlotEpochs {};
    // Works like the slot counters but for the whole table, so one increment can outdate the
    // records of every slot at once.
    std::atomic<uint32_t> mGlobalEpoch {0};
    // Ordered by pointer value, so walking the set does not follow the order in which listeners
    // were added.
    std::set<IListener*> mListeners;

    IMidiAssignmentManager* mHost = nullptr;
    std::string mResourcesFolder;
    std::string mUserFolder;
    std::optional<std::string> mSharedControllersFile;
    // User files refused at load: the next save keeps them as "<file>.bad" first.
    std::set<std::string> mRefusedFiles;

    // Plain integers are enough while edits and publication stay on the GUI thread. The start
    // values must differ, or the first view would look published already.
    uint64_t mGeneration = 1;
    uint64_t mPublishedGeneration = 0;
    MidiAssignmentViewPublisher mPublisher;
};
} // namespace JuceVelmoraLib
