/*
 * Answers the host and browser interfaces from memory, so a test can run code against them and
 * then read back what it asked for. A test adds parameters and sets public fields first; calls
 * through the interfaces then return those fields or append to public lists and counters, which
 * nothing here clears. Parameter values live in one map keyed by id. SetParamValue changes that
 * map and logs the write, while the set-up helpers change the map only, so preparing a test leaves
 * nothing in the log. WritesOf, Displays and LastFloat read the log, not the map.
 */
#pragma once
// A controller for the hardware output manager: reserved parameters with real descriptors, every write
// recorded, a scriptable preset browser and the answers of the neighbours.
#include "wrapperlib/src/Midi/IHardwareHost.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Params/IParamListener.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hwtest
{
using namespace WrapperLib;

// One successful SetParamValue call, with the source number exactly as the caller passed it.
struct ParamWrite
{
    int source;
    ParamId id;
    ParamValue value;
};

class FakeBrowser : public IHardwareBrowser
{
public:
    int GetBrowsedPart() override { return browsedPart; }
    bool IsPlaylistMode() override { return playlistMode; }
    bool IsFilterBrowsing() override { return filterBrowsing; }
    bool IsBrowseKeyHeld() override { return keyHeld; }
    std::optional<std::pair<std::string, int>> GetCurrentFilterNode() override { return filterNode; }
    // The answer is the same filterLine whatever the step count; a test that wants another line
    // has to change the field between calls. Calls with zero steps are recorded too.
    FilterInfo GetFilterLine(int steps, float, bool) override
    {
        filterSteps.push_back(steps);
        return filterLine;
    }
    // The position adds up over calls, so steps of 2 and then -1 leave it one further on. Only the
    // name in the returned id follows the position; the rest comes from highlighted, which itself
    // is not changed.
    JuceVelmoraLib::PresetData BrowsePreset(int steps, float) override
    {
        presetSteps.push_back(steps);
        highlightedIndex += steps;
        JuceVelmoraLib::PresetData preset;
        preset.mId = highlighted;
        // The name list wraps in both directions. The % operator keeps the sign of a negative
        // index, so the size is added before the second %: with 3 names, index -1 gives -1, then
        // 2, the last name, and index 4 gives 1. Without the addition a negative remainder would
        // become a huge size_t. An empty list skips all this, as % by zero is undefined.
        if (!names.empty())
            preset.mId.mName = names[static_cast<size_t>(
                ((highlightedIndex % static_cast<int>(names.size())) + static_cast<int>(names.size())) %
                static_cast<int>(names.size()))];
        return preset;
    }
    void LoadHighlightedPresetDelayed() override { ++delayedLoads; }
    // The count goes up before the callback runs, so the callback already sees this call counted.
    // filterBrowsing stays as it was; a test that needs it to drop has to do so in the callback.
    void LeaveFilterBrowsing() override
    {
        ++leftFilterBrowsing;
        if (onLeaveFilterBrowsing)
            onLeaveFilterBrowsing();
    }
    void GoUpOneFilterLevel() override { ++wentUp; }
    void ClearFilters(bool keepGenres) override { cleared.push_back(keepGenres); }
    void SetFilterCategory(int category) override { categories.push_back(category); }
    bool SetControlledSlot(int slot) override
    {
        controlledSlots.push_back(slot);
        return true;
    }
    void RemovePart(int part) override { removedParts.push_back(part); }
    std::pair<std::string, std::string> GetCurrentSongName() override { return {"Song A", "Entry A"}; }
    std::string GetSelectedSongName() override { return "Song B"; }
    std::string GetSelectedEntryText() override { return "2 Entry B"; }
    std::string GetCurrentEntryText() override { return "1 Entry A"; }
    bool HasView() override { return hasView; }
    // The browse, liked, settings and edit views all log into one list, so a test can check their
    // order relative to each other. For the last two, a trailing + stands for open and - for
    // closed.
    void OpenBrowseView() override { views.push_back("browse"); }
    void OpenLikedView() override { views.push_back("liked"); }
    void SetCurrentPresetFavorite(bool favorite) override { favorites.push_back(favorite); }
    bool IsMultiPartEnabled() override { return multiPart; }
    void LoadPresetFromPath(const std::string& path) override { loadedPaths.push_back(path); }
    void SetKeyboardSettingsViewOpen(bool open) override { views.push_back(open ? "settings+" : "settings-"); }
    void SetEditPresetViewOpen(bool open) override { views.push_back(open ? "edit+" : "edit-"); }
    void RefreshPresetList() override { ++presetListRefreshes; }
    void SelectFirstPreset() override { ++firstPresetSelections; }
    // Indexing the map adds an empty list for a mode that was not set up, so such a mode answers
    // with no names instead of failing. GetSubtypeNames does the same for an unknown type.
    std::vector<std::string> GetFilterNames(int mode) override { return filterNames[mode]; }
    std::vector<std::string> GetSubtypeNames(const std::string& type) override { return subtypes[type]; }
    std::vector<std::string> GetPlaylistNames() override { return playlists; }

    int browsedPart = 0;
    bool playlistMode = false;
    bool filterBrowsing = false;
    bool keyHeld = false;
    // Starts out filled, so a test for the case without a current node has to reset it.
    std::optional<std::pair<std::string, int>> filterNode = std::make_pair(std::string("Root"), 0);
    FilterInfo filterLine {"Bass", "Types", "", false};
    JuceVelmoraLib::PresetDataId highlighted;
    std::vector<std::string> names;
    int highlightedIndex = 0;
    std::vector<int> filterSteps;
    std::vector<int> presetSteps;
    int delayedLoads = 0;
    int leftFilterBrowsing = 0;
    int wentUp = 0;
    // One entry per ClearFilters call holding its keepGenres flag, so the size is also the number
    // of calls.
    std::vector<bool> cleared;
    std::vector<int> categories;
    std::vector<int> controlledSlots;
    std::vector<int> removedParts;
    std::function<void()> onLeaveFilterBrowsing;
    bool hasView = false;
    bool multiPart = false;
    std::vector<std::string> views;
    std::vector<bool> favorites;
    std::vector<std::string> loadedPaths;
    int presetListRefreshes = 0;
    int firstPresetSelections = 0;
    std::map<int, std::vector<std::string>> filterNames;
    std::map<std::string, std::vector<std::string>> subtypes;
    std::vector<std::string> playlists;
};

class FakeHost : public IHardwareHost
{
public:
    // A reserved index becomes an id by adding the base: instrument index 5 is id 1005, internal
    // index 5 is 0x80000000 + 2005. The lookups by reserved index add the same bases, so both
    // sides must change together.
    static constexpr ParamId kInstrumentBase = 1000;
    static constexpr ParamId kInternalBase = 0x80000000u + 2000;

    // A reserved instrument parameter of slot 0 with the given items (none: a continuous parameter).
    ParamId AddReserved(int index, const std::string& name, std::vector<std::string> items = {}, float value = 0.0f)
    {
        return Add(kInstrumentBase + static_cast<ParamId>(index), name, std::move(items), ParamValue(value));
    }
    // A reserved instrument parameter with n items "0".."n-1".
    ParamId AddReservedCount(int index, const std::string& name, int n, float value = 0.0f)
    {
        // With n = 3 the items are "0", "1" and "2". With n = 0 the list stays empty, and the
        // parameter is then added without an item list, as a continuous one.
        std::vector<std::string> items;
        for (int i = 0; i < n; ++i)
            items.push_back(std::to_string(i));
        return AddReserved(index, name, items, value);
    }
    // The value is built from size zero bytes instead of a float, so the parameter reads through
    // GetParamData, while GetParamFloatValue answers -1 for it.
    ParamId AddInternalData(int index, const std::string& name, size_t size)
    {
        const std::string zeros(size, '\0');
        return Add(kInternalBase + static_cast<ParamId>(index), name, {}, ParamValue(zeros.data(), zeros.size()));
    }
    ParamId AddInternal(int index, const std::string& name)
    {
        return Add(kInternalBase + static_cast<ParamId>(index), name, {}, ParamValue(0.0f));
    }
    // The other Add helpers for single parameters end here. The given value becomes both the
    // default and the current value, without a log entry or an onWrite call. Adding an id a second
    // time destroys its old entry, and with it any descriptor pointer handed out before.
    ParamId Add(ParamId id, const std::string& name, std::vector<std::string> items, ParamValue value)
    {
        // The entry is built on the heap because its descriptor will point at its own item list.
        // Moving the unique_ptr into the map leaves the entry at the same address, so that pointer
        // stays valid.
        auto entry = std::make_unique<Entry>();
        entry->descriptor.mName = name;
        entry->descriptor.mDisplayName = name;
        entry->descriptor.mDefaultValue = value;
        if (!items.empty())
        {
            entry->items.mTexts = std::move(items);
            entry->descriptor.mItemList = &entry->items;
        }
        entry->value = value;
        params[id] = std::move(entry);
        return id;
    }
    // Gives write access, so a test can adjust a descriptor after adding the parameter. An id that
    // was not added throws std::out_of_range here, as it does in SetItems and SetValue.
    ParamDescriptor& Descriptor(ParamId id) { return params.at(id)->descriptor; }
    // Also turns a parameter added without items into one with a list, since the pointer is set
    // each time. An empty vector leaves it with an empty list, not with none. The current and
    // default values stay as they were.
    void SetItems(ParamId id, std::vector<std::string> items)
    {
        params.at(id)->items.mTexts = std::move(items);
        params.at(id)->descriptor.mItemList = &params.at(id)->items;
    }
    // Changes the stored value silently: no log entry, no onWrite and no listener call. Use Change
    // when the listener should hear of it.
    void SetValue(ParamId id, float value) { params.at(id)->value = ParamValue(value); }

    // Writes of one parameter.
    std::vector<ParamWrite> WritesOf(ParamId id) const
    {
        // Keeps the order in which the writes were made, which LastFloat relies on when it takes
        // the last one.
        std::vector<ParamWrite> found;
        for (const auto& w : writes)
            if (w.id == id)
                found.push_back(w);
        return found;
    }
    // The payloads written into "Hardware Display".
    std::vector<std::string> Displays() const
    {
        std::vector<std::string> found;
        for (const auto& w : WritesOf(kInternalBase + ReservedInternalIndex::HardwareDisplay))
        {
            const uint8_t* bytes = nullptr;
            uint64_t length = 0;
            w.value.GetData(bytes, length);
            // The explicit length keeps zero bytes inside a payload; building the string from the
            // pointer alone would stop at the first one.
            found.emplace_back(reinterpret_cast<const char*>(bytes), length);
        }
        return found;
    }
    // Returns -1 when the parameter was never written through SetParamValue, even if it holds a
    // value: one added with 0.5 and not written since still gives -1. That lets a test tell "not
    // written" from "written as 0".
    float LastFloat(ParamId id) const
    {
        const auto found = WritesOf(id);
        return found.empty() ? -1.0f : found.back().value.GetFloat();
    }

    // A keyboard setup: the display, the LEDs of the Part's item counts and the part settings.
    void AddKeyboardParams()
    {
        AddInternalData(ReservedInternalIndex::HardwareDisplay, "Hardware Display", 4096);
        AddInternal(ReservedInternalIndex::HardwareSendSoftConnect, "HardwareSendSoftConnect");
        AddReservedCount(ReservedIndex::MapControllerTab, "MapControllerTab", 3);
        AddReservedCount(ReservedIndex::PartLED, "HardwarePartLEDControl", 7);
        // The four LEDs take consecutive indexes from DisplayLED1, while their names count from 1:
        // i = 3 gives index DisplayLED1 + 3 and the name HardwareDisplayLEDControl4.
        for (int i = 0; i < 4; ++i)
            AddReservedCount(ReservedIndex::DisplayLED1 + i, "HardwareDisplayLEDControl" + std::to_string(i + 1), 4);
        AddReservedCount(ReservedIndex::SaveLED, "HardwareSaveLEDControl", 3);
        AddReservedCount(ReservedIndex::UndoLED, "HardwareUndoLEDControl", 3);
        AddReservedCount(ReservedIndex::RedoLED, "HardwareRedoLEDControl", 3);
    }

    // ---- IHardwareHost ----
    std::optional<ParamId> GetReservedInternalId(int index) const override { return Find(kInternalBase + index); }
    // An index whose parameter was not added gives nullopt, as in the internal lookup above.
    // Leaving a parameter out is therefore how a test sets up a controller that lacks it.
    std::optional<ParamId> GetReservedInstrumentId(int index) const override { return Find(kInstrumentBase + index); }
    // An unknown id fails without a trace in the log. A write that repeats the current value is
    // logged like any other, so redundant writes show up in a test. Listeners are not told; only
    // Change does that.
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        auto it = params.find(id);
        if (it == params.end())
            return false;
        // The map and the log are both up to date before onWrite runs, so the callback can read
        // the new value either way. A callback that writes a parameter itself comes back into this
        // method and needs its own condition to stop.
        it->second->value = value;
        writes.push_back({source, id, value});
        if (onWrite)
            onWrite(id);
        return true;
    }
    // The -1 covers two cases: an unknown id and a parameter that holds bytes.
    float GetParamFloatValue(ParamId id) const override
    {
        auto it = params.find(id);
        return it == params.end() || it->second->value.IsData() ? -1.0f : it->second->value.GetFloat();
    }
    // An unknown id and a float parameter both give an empty string, which looks the same as data
    // of length zero.
    std::string GetParamData(ParamId id) const override
    {
        auto it = params.find(id);
        if (it == params.end() || !it->second->value.IsData())
            return {};
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        it->second->value.GetData(bytes, length);
        return std::string(reinterpret_cast<const char*>(bytes), length);
    }
    // The pointer leads into the stored entry, so later changes through Descriptor or SetItems
    // show through it.
    const ParamDescriptor* GetParamDescriptor(ParamId id) const override
    {
        auto it = params.find(id);
        return it == params.end() ? nullptr : &it->second->descriptor;
    }
    // The slot argument is ignored and internal parameters are searched as well, since all share
    // one map. The map is ordered by id, so when two parameters have the same name the lower id
    // wins.
    std::optional<ParamId> FindInstrumentParam(uint32_t, const std::string& name) const override
    {
        for (const auto& [id, entry] : params)
            if (entry->descriptor.mName == name)
                return id;
        return std::nullopt;
    }
    std::string GetCurrentControllerName() const override { return controllerName; }
    uint32_t GetCurrentControllerFlags() const override { return controllerFlags; }
    void SoftDisconnectSilentPort() override { ++softDisconnects; }
    std::string GetControllersFolder() const override { return controllersFolder; }
    bool HasPresetManager() const override { return presetManager; }
    JuceVelmoraLib::PresetData GetCurrentPreset() const override { return current; }
    bool IsPresetModified() const override { return modified; }
    bool CanSaveCurrentPreset() const override { return canSave; }
    // The browser is a member of this host, so the pointer is valid only as long as the host is.
    // Clearing hasBrowser plays a host without one.
    IHardwareBrowser* GetBrowser() override { return hasBrowser ? &browser : nullptr; }
    std::string SaveCurrentPresetToTemp() override { return "/tmp/saved.preset"; }
    void SetSplitPointMode(bool on) override { splitModes.push_back(on); }
    // Only records the request; the parameter keeps its value, and no write is logged.
    void NudgeParam(ParamId id, int steps, float) override { nudges.push_back({id, steps}); }
    // Holds one listener for each id: a second registration replaces the first. The pointer is not
    // owned, so the listener must still be alive whenever Change is called for that id.
    bool RegisterParamListener(ParamId id, IParamListener* listener) override
    {
        listeners[id] = listener;
        return true;
    }
    // A change of the parameter from elsewhere, told to its listener.
    void Change(ParamId id, float value)
    {
        // The value is stored before the listener is called, so a listener that reads the
        // parameter back gets the new one.
        SetValue(id, value);
        if (auto it = listeners.find(id); it != listeners.end())
            it->second->ParamChangedNotification(id, ParamValue(value), 0);
    }
    bool HasMappingMgr() const override { return true; }
    void ProcessHwSlotSelection(int part, int select) override { slotSelections.push_back({part, select}); }
    // When there is no mapping, target is left untouched, so the caller must look at the result
    // before using it.
    bool GetParamMapping(ParamId id, ParamId& target) const override
    {
        auto it = mappings.find(id);
        if (it == mappings.end())
            return false;
        target = it->second;
        return true;
    }
    std::string GetHardwareParamName(ParamId id, bool) const override
    {
        auto it = hardwareNames.find(id);
        return it == hardwareNames.end() ? std::string() : it->second;
    }
    bool CanUndo() const override { return canUndo; }
    bool CanRedo() const override { return canRedo; }
    void ValidateBrowserPreset(int pressed) override { validatedPresets.push_back(pressed); }
    void BrowseBrowserFilter(int steps, float, int) override { browsedFilters.push_back(steps); }
    void ValidateBrowserFilter(int pressed) override { validatedFilters.push_back(pressed); }
    void ToggleHighlightedPresetLike() override { ++likeToggles; }
    void StepKeyboardSetting(int steps) override { keyboardSteps.push_back(steps); }
    void SetPartTransposeOrOctave(int part, int steps, bool) override { octaveSteps.push_back({part, steps}); }
    void StepPartMidiChannel(int part, int steps) override { channelSteps.push_back({part, steps}); }
    void ShowHardwareText(const std::string& text) override { messageBar.push_back(text); }
    bool IsAccessibilityEnabled() const override { return accessibility; }
    void Announce(const std::string& text) override { announcements.push_back(text); }

    std::string controllerName = "Generic MIDI Controller";
    uint32_t controllerFlags = 0;
    std::string controllersFolder;
    bool presetManager = true;
    bool hasBrowser = true;
    JuceVelmoraLib::PresetData current;
    bool modified = false;
    bool canSave = true;
    bool canUndo = false;
    bool canRedo = false;
    bool accessibility = true;
    FakeBrowser browser;
    std::map<ParamId, ParamId> mappings;
    std::map<ParamId, std::string> hardwareNames;
    std::function<void(ParamId)> onWrite;

    // Writes of all parameters in call order, so a test can compare the order of writes across
    // parameters and not just within one.
    std::vector<ParamWrite> writes;
    int softDisconnects = 0;
    std::vector<std::pair<int, int>> slotSelections;
    std::vector<int> validatedPresets;
    std::vector<int> browsedFilters;
    std::vector<int> validatedFilters;
    int likeToggles = 0;
    std::vector<int> keyboardSteps;
    std::vector<std::pair<int, int>> octaveSteps;
    std::vector<std::pair<int, int>> channelSteps;
    std::vector<std::string> messageBar;
    std::vector<std::string> announcements;
    std::vector<bool> splitModes;
    std::vector<std::pair<ParamId, int>> nudges;
    std::map<ParamId, IParamListener*> listeners;

private:
    // Keeps the item list next to the descriptor that points at it, so both live equally long. A
    // plain copy of an entry would still point at the items of the one it was copied from.
    struct Entry
    {
        ParamDescriptor descriptor;
        ItemList items;
        ParamValue value;
    };
    std::optional<ParamId> Find(ParamId id) const
    {
        return params.count(id) != 0 ? std::optional<ParamId>(id) : std::nullopt;
    }
    std::map<ParamId, std::unique_ptr<Entry>> params;
};

// Bytes of a payload written as text: "\x1f" escapes are easier to read as a vector in failures.
inline std::string Bytes(std::initializer_list<int> values)
{
    // Each number becomes one byte and zeros are kept, so {0x1f, 0, 65} gives a string of length
    // 3. A string literal passed as a C string would end at the zero.
    std::string out;
    for (int v : values)
        out.push_back(static_cast<char>(v));
    return out;
}
} // namespace hwtest
