#pragma once
// What the plug-in controller asks of the preset browser controller.
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetBrowserController
{
public:
    virtual ~IPresetBrowserController() = default;

    // Opens the preset database at the path for the named instruments and starts its population, in the
    // background or (tests and tools) before returning.
    virtual bool Start(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                       bool asynchronous) = 0;
    // Whether the database file existed before it was opened.
    virtual void SetDatabaseExisted(bool existed) = 0;
    // The run is ending: a population under way stops at its next step instead of when the controller goes.
    virtual void StopPopulation() {}
    // A start that left its population to later (a plug-in's) begins it now: the instance is set to play.
    virtual void BeginDelayedPopulation() {}
    // The browser's filter category (0 all, 1 liked, 2 the current tag, 3 user presets). Setting it refilters
    // the list; a return to 0 with clearFilters clears the filters too.
    virtual int GetBrowsingMode() const = 0;
    virtual void SetBrowsingMode(int mode, bool clearFilters) = 0;
    // The current tag becomes the listed tag at the index (0 the first) and the browser shows its presets
    // (category 2); false when no tag is listed there, the browser then showing category 2 on its current tag.
    virtual bool ShowTagAt(int /*index*/) { return false; }
    // The browser toolbar loads the listed preset at the index (0 the first) unless the preset manager is busy;
    // false when nothing was asked.
    virtual bool LoadPresetAtIndex(int /*index*/) { return false; }
    virtual bool IsStageView() const = 0;
    // A MIDI controller message arrived.
    virtual void OnControllerMessage() = 0;

    // What the preset manager asks after saves and loads; nothing by default.
    // Refreshes the filter widgets from the database, re-filtering with the flag.
    virtual void RefreshFilters(bool refilter) {}
    // Re-runs the current filter query, optionally selecting the current preset.
    virtual void RefreshPresetList(bool refilter, bool selectCurrent) {}
    // Adds or updates the rows of a saved preset (identity, file, save time), in one transaction when asked. A
    // save time of 0 takes the file's last-write time, or the present time when the file cannot be examined.
    // The preset's key; 0 when nothing was written.
    virtual int AddOrUpdatePreset(const PresetDataId& /*id*/, const std::string& /*path*/, uint64_t /*time*/,
                                  bool /*useTransaction*/)
    {
        return 0;
    }
    // The file of the current playlist's loaded entry; empty when no entry is loaded.
    virtual std::string GetCurrentPlaylistEntryPath() { return {}; }
    // A load of the preset manager finished (a part of a multi preset when partLoaded); empty here.
    virtual void OnPresetLoadFinished(bool partLoaded) {}
    // A preset was loaded into the slot (0 for the whole preset).
    virtual void OnPresetLoadedInSlot(std::uint32_t /*slot*/) {}
    // The browser's view shows the result code of an asynchronous load (0 success).
    virtual void OnAsyncLoadResult(int code) {}
    // A preset file was read for a load (UTF-8, '/' separators), on the message thread.
    virtual void OnPresetFileOpened(const std::string& /*path*/) {}

    // Selections by index; false when the index is out of range (or the result list is empty).
    virtual bool SelectPlaylist(int /*index*/) { return false; }
    virtual bool SetPlaylistSongIndex(int /*index*/) { return false; }
    virtual bool SelectPreset(int /*index*/) { return false; }
    // Loads the preset file (its row of the list when the list shows it); false when nothing loads.
    virtual bool SelectPresetFile(const std::string& /*path*/) { return false; }
    // Stores the hardware controller name and signals the browser view with it.
    virtual void SetBrowserText(const std::string& /*name*/) {}
    // Leaves category browsing for the filters; with closePanels the view closes its panels and opens its
    // explore page. Answers the current entry's identity (empty here).
    virtual PresetDataId SwitchToFilterMode(bool /*closePanels*/) { return {}; }
    // When a filter category is being browsed: its position becomes -1, its views show that, and no category
    // is current any more.
    virtual void ClearCurrentFilterCategory() {}

    // The browser view, when one exists: whether it is showing on screen, its update signal and its
    // missing-files warning.
    virtual bool HasView() const { return false; }
    // Opening binds a new browser view; closing forgets the browser view and every filter view (the GUI that
    // held them is going).
    virtual void SetBrowserOpen(bool /*open*/) {}
    virtual bool IsViewShowing() const { return false; }
    virtual void TriggerViewUpdate() {}
    virtual void ShowMissingFilesWarning() {}

    // The part of a multi preset the browser stands for (0 the whole preset, 1 and 2 its parts): a request to
    // move from one part to another answers whether it is taken; showing a part and noting the part shown.
    virtual bool SelectPart(int /*currentPart*/, int /*requestedPart*/) { return false; }
    virtual void ShowPart(int /*part*/) {}
    virtual void SetShownPart(int /*part*/) {}
    virtual int GetShownPart() const { return 0; }

    // The name the splash shown while an instrument's part GUI is built carries.
    virtual std::string GetInstrumentSplashName(int32_t instrument) const
    {
        return InstrumentCatalog::GetSplashName(static_cast<uint32_t>(instrument));
    }
};
} // namespace JuceVelmoraLib
