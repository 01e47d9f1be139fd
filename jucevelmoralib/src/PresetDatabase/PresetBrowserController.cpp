// Start-up, the population task and the population run of the preset browser controller.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "basictools/Resources.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Preset/PresetPreferences.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"
#include "platform/ThreadInfo.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <optional>
#include <chrono>
#include <system_error>
#include <thread>
#include <type_traits>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

namespace
{
// The period of timer 0 while a catch-up waits for another program's lock: the library serves soon after the
// lock goes, not at the next of the usual five-second ticks.
constexpr int kCatchUpTickMs = 200;

template <typename... Args>
void Log(const char* category, int level, const Args&... args)
{
    CLog::GetInstance()->Log(category, level, args...);
}

// Folders of the presets folder that are no instrument folders.
bool IsSkippedFolder(const std::string& name)
{
    return name == "Zorvek" || name == "FactoryEdit" || name == "tmp" || name == "Shared";
}

// A folder's entries sorted by name (byte order), so every file system walks them alike.
std::vector<fs::directory_entry> SortedEntries(const fs::path& folder)
{
    // The result is a snapshot, so the scan may remove a stray file while it walks the list. A
    // folder that cannot be opened gives an empty list, and an error midway keeps the entries read
    // before it. Byte order puts "Zed" before "arp".
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename().string() < b.path().filename().string(); });
    return entries;
}

// Follows links, so a linked folder counts. A path that is missing or cannot be examined gives
// false instead of an exception.
bool IsDirectory(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Upper limit for a preset file, checked before it is opened: 16 * 1024 * 1024 = 16777216 bytes. A
// file of exactly that size still passes, one byte more is refused.
constexpr uintmax_t kMaxPresetFileBytes = 16u * 1024u * 1024u;
} // namespace

// The names found by one scan, gathered without touching the database so that WriteNames can store
// them in one transaction before any preset row looks up their keys. The sets drop duplicates; the
// vectors keep the order in which names were first met.
struct PresetBrowserController::ScannedNames
{
    std::set<uint32_t> instruments;
    std::set<std::pair<std::string, bool>> packs;
    std::set<std::string> types;
    std::set<std::string> legacyTypes;
    std::vector<std::pair<std::string, std::string>> subtypes;
    std::set<std::pair<std::string, std::string>> subtypeSet;
    std::set<std::string> designers;
    std::set<std::string> artists;
    std::map<std::string, std::vector<std::string>> characteristics;

    // Empty names and instrument ids of 0 or less are left out, so they never reach WriteNames.
    // With withParts false, as FixPresetRows calls it, the instruments of the parts are not
    // collected.
    void Add(const PresetDataId& id, bool withParts = true)
    {
        if (id.mInstrumentId > 0)
            instruments.insert(static_cast<uint32_t>(id.mInstrumentId));
        // Only these three instrument ids take the instruments of their parts along. An id of 50
        // with parts 7 and 0 adds 50 and 7; the same parts under id 22 add only 22.
        if (withParts && (id.mInstrumentId == 1 || id.mInstrumentId == 50 || id.mInstrumentId == 60))
            for (const int32_t part : {id.mInstrumentPart1, id.mInstrumentPart2})
                if (part > 0)
                    instruments.insert(static_cast<uint32_t>(part));
        // The pair keeps a factory pack and another pack of the same name apart; Resolve looks
        // packs up by the same pair.
        if (!id.mPackName.empty())
            packs.insert({id.mPackName, id.mIsFactory});
        if (!id.mType.empty())
            types.insert(id.mType);
        if (!id.mLegacyType.empty())
            legacyTypes.insert(id.mLegacyType);
        // The set tells whether the pair is new. An empty subtype is kept here, while an empty
        // type drops the pair.
        if (!id.mType.empty() && subtypeSet.insert({id.mSubtype, id.mType}).second)
            subtypes.emplace_back(id.mSubtype, id.mType);
        if (!id.mSoundDesigner.empty())
            designers.insert(id.mSoundDesigner);
        if (!id.mArtist.empty())
            artists.insert(id.mArtist);
        for (const auto& [category, list] : id.mCharacteristics)
        {
            // The lookup creates the category even when its list is empty, so a category without
            // names is still passed on.
            auto& names = characteristics[category];
            for (const auto& name : list)
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
        }
    }
};

namespace
{
// The controllers alive in the process, in static storage that has no destructor and holds no heap memory:
// the exit stop reads it while the process's static objects go, and a module unloaded with it leaves nothing
// behind. A controller beyond its capacity is not stopped at exit.
struct LiveControllers
{
    static constexpr std::size_t kCapacity = 1024;
    std::mutex mutex;
    std::array<PresetBrowserController*, kCapacity> list {};
    std::size_t count = 0;

    // The caller holds the mutex; neither Add nor Remove locks it.
    void Add(PresetBrowserController* controller)
    {
        if (count < kCapacity)
            list[count++] = controller;
        else
            Log("database", LogLevel::Warning, "Too many preset browsers to stop at the process's exit");
    }
    // Fills the gap with the last entry instead of shifting: removing A from {A, B, C} leaves {C,
    // B} and a null third slot. A controller that was not added because the list was full is
    // simply not found.
    void Remove(PresetBrowserController* controller)
    {
        const auto end = list.begin() + static_cast<std::ptrdiff_t>(count);
        const auto found = std::find(list.begin(), end, controller);
        if (found == end)
            return;
        *found = list[--count];
        list[count] = nullptr;
    }
};
// Fails the build when a member that needs a destructor is added: it would be destroyed at exit
// while StopPopulationsForExit may still read the list.
static_assert(std::is_trivially_destructible_v<LiveControllers>);

// Initialised at compile time, so a controller built during another static object's construction
// already finds a usable list.
constinit LiveControllers gLive;

// Whether the last start of the process found the database locked and no start or catch-up has found it free
// since: a later start (a host's scan, then its instance) then spends no further wait on the same lock.
constinit std::atomic<bool> gLockSeen {false};

LiveControllers& Live()
{
    return gLive;
}

// On the "PresetDbScan" thread of a first population that fills a new library while the factory bank serves: the
// controller and the library its population works on.
struct FilledLibrary
{
    const PresetBrowserController* controller = nullptr;
    PresetBrowserModel* model = nullptr;
};
// Each thread has its own copy, null by default, so GetModel on other threads goes to mModel.
thread_local FilledLibrary tFilled;
} // namespace

// Gives the model the calling thread works on. Population code must go through this rather than
// mModel: on the thread of FillLibraryJob it is the library waiting in mLibrary, while mModel is
// the factory bank being shown.
PresetBrowserModel& PresetBrowserController::GetModel()
{
    return tFilled.controller == this ? *tFilled.model : *mModel;
}

PresetBrowserController::PresetBrowserController(IPresetManager* presetManager, PresetBrowserControllerSeams seams)
    : mPresetManager(presetManager), mSeams(std::move(seams))
{
    LiveControllers& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.Add(this);
}

// The first pass asks every listed population to stop, so that they wind down side by side; the
// second waits for them. All waits share one deadline: with a limit of 500 ms, three populations
// take about 500 ms at most, not 1500. The mutex is held throughout, so no controller can leave
// the list, and be destroyed, while it is waited for.
void PresetBrowserController::StopPopulationsForExit(std::chrono::milliseconds limit)
{
    LiveControllers& live = Live();
    std::lock_guard<std::mutex> lock(live.mutex);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    const auto end = live.list.begin() + static_cast<std::ptrdiff_t>(live.count);
    for (auto at = live.list.begin(); at != end; ++at)
        (*at)->SignalStop();
    for (auto at = live.list.begin(); at != end; ++at)
        if ((*at)->mPopulationTask.valid() && (*at)->mPopulationTask.wait_until(deadline) != std::future_status::ready)
            Log("database", LogLevel::Warning, "A preset database population still runs at the process's exit");
}

// The order matters. The controller leaves the live list first, so the exit stop cannot reach it
// half destroyed; then the timer and the task end, since both use the model; then the playlists
// go, and the model is withdrawn from the preset manager.
PresetBrowserController::~PresetBrowserController()
{
    {
        LiveControllers& live = Live();
        std::lock_guard<std::mutex> lock(live.mutex);
        live.Remove(this);
    }
    stopTimer(0);
    mTimerPeriodMs = 0;
    if (mPopulationTask.valid())
    {
        // Without the signal, get() would wait for the whole scan. It also rethrows whatever ended
        // the task, and an exception leaving a destructor would terminate the process, so it is
        // caught and logged.
        SignalStop();
        try
        {
            mPopulationTask.get();
        }
        catch (const std::exception& e)
        {
            Log("database", LogLevel::Error,
                "Exception caught in PresetBrowserController::~PresetBrowserController: ", e.what());
        }
    }
    // A population the catch-up claimed for the library but that never ran leaves its finish mark, without a time.
    if (mLibrary && mPopulateAfterCatchUp.exchange(false))
    {
        // Under another connection's lock the write gives up at once, so closing does not hang on
        // it.
        ScopedNoWait noWait;
        mLibrary->SetStatus("DBUpdate", "0", 0);
    }
    // The playlists go before the tags and the model they use.
    if (mPlaylistController == mOwnedPlaylists.get())
        mPlaylistController = nullptr;
    mOwnedPlaylists.reset();
    // Cleared only while the manager still points at this model; a database set there by someone
    // else stays.
    if (mPresetManager && mModel && mPresetManager->GetPresetDatabase() == mModel.get())
        mPresetManager->SetPresetDatabase(nullptr);
}

// The model is built with an empty instrument list and the names go in through AddInstruments, so
// that a background start can make that write without waiting for a lock. What could not be stored
// is reported by HasPendingInstruments and made up for in CatchUpJob. The preset manager gets the
// model last, once nothing before it has thrown.
void PresetBrowserController::Open(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                                   bool waitForLocks)
{
    mInstrumentNames = instrumentNames;
    mModel = std::make_unique<PresetBrowserModel>(databasePath, std::vector<std::string>(), mSeams.model);
    {
        std::optional<ScopedNoWait> noWait;
        if (!waitForLocks)
            noWait.emplace();
        mModel->AddInstruments(instrumentNames);
    }
    if (mModel->IsNewDatabase())
        mFirstPopulation = true;
    if (mPresetManager)
        mPresetManager->SetPresetDatabase(mModel.get());
}

// Returns whether the library itself is open: the result is false even when the factory bank could
// take its place. The wait budget lives until the function returns, so it covers the opening and
// everything the other Start does on this thread.
bool PresetBrowserController::Start(const std::string& databasePath, const std::vector<std::string>& instrumentNames,
                                    bool asynchronous)
{
    // A background start goes on without the library once its waits for a lock have taken the budget.
    std::optional<ScopedWaitBudget> budget;
    if (asynchronous)
        budget.emplace(StartWaitBudget());
    try
    {
        Open(databasePath, instrumentNames, !asynchronous);
    }
    catch (const std::exception& e)
    {
        Log("database", LogLevel::Error, "Preset database not opened: ", e.what());
        {
            std::lock_guard<std::mutex> lock(mNoticeMutex);
            mLibraryNotice = UnavailableNotice(databasePath);
        }
        // The manager has to let go of the model before the reset below destroys it.
        if (mPresetManager && mModel && mPresetManager->GetPresetDatabase() == mModel.get())
            mPresetManager->SetPresetDatabase(nullptr);
        mModel.reset();
        // ReadFactoryBank builds its model from these names, so they must be in place before the
        // bank is asked for.
        mInstrumentNames = instrumentNames;
        // The factory bank still lists and loads, from the bundle; the library is left as it is.
        if (ServeFactoryBank(false))
        {
            mOwnedPlaylists = CreatePlaylistController();
            if (mPlaylistController == nullptr)
                mPlaylistController = mOwnedPlaylists.get();
            mWaitingForOtherUpdate = false;
            ApplyStoredListOrder();
            ShowModelChange();
        }
        return false;
    }
    // A lock met while opening spares the next start its wait, even when the population starts later.
    if (asynchronous &&
        (ScopedWaitBudget::IsSpent() || mModel->HasPendingInstruments() || mModel->IsMigrationDeferred()))
        gLockSeen = true;
    // A library another program holds is not what the editor is built on: the factory bank serves at once.
    mLockedAtOpen = asynchronous && (mModel->HasPendingInstruments() || mModel->IsMigrationDeferred() ||
                                     IsLockedNow(mModel->GetDatabase()));
    // A new library lists nothing until its first population has filled it: the factory bank serves meanwhile.
    mFillingAtOpen = asynchronous && !mLockedAtOpen && mModel->IsNewDatabase();
    Start(asynchronous);
    return true;
}

// Names the first cause that fits, in the order missing, read-only, full; the plain notice stands
// for any other cause. A path such as "presets.db" has an empty parent, which is taken as the
// working folder ".".
std::string PresetBrowserController::UnavailableNotice(const std::string& databasePath)
{
    const fs::path folder = fs::path(databasePath).parent_path();
    std::error_code error;
    if (!fs::is_directory(folder.empty() ? fs::path(".") : folder, error))
        return std::string(kUnavailableNotice) + ", which is missing";
    struct statvfs info
    {};
    // When statvfs fails, known is false, and only access() can still tell that the folder cannot
    // be written.
    const bool known = ::statvfs(folder.empty() ? "." : folder.c_str(), &info) == 0;
    if ((known && (info.f_flag & ST_RDONLY) != 0) || ::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
        return std::string(kUnavailableNotice) + ", which is read-only";
    // f_bavail counts the blocks open to unprivileged users, so a file system with nothing but its
    // reserved blocks left counts as full.
    if (known && info.f_bavail == 0)
        return std::string(kUnavailableNotice) + ", which is full";
    return kUnavailableNotice;
}

// Probes with a small read and without waiting. Only a lock that keeps readers out is noticed; a
// writer that lets readers in, as in WAL mode, gives false.
bool PresetBrowserController::IsLockedNow(Database& database)
{
    ScopedNoWait noWait;
    return IsLockedResult(database.Execute("SELECT COUNT(*) FROM sqlite_master"));
}

// Sets the run's state first, then starts or delays the population, and builds the lists last from
// whatever mModel holds by then: the library's present content or the factory bank. What a
// background run adds later is picked up by timerCallback.
void PresetBrowserController::Start(bool asynchronous)
{
    // The playlists exist before a population can read them.
    std::unique_ptr<IBrowserPlaylist> playlists = CreatePlaylistController();
    // Repointed before the assignment below destroys the old playlists, so the pointer never
    // dangles. On a first start both sides are null and compare equal, which adopts the new
    // playlists; a playlist controller that is not owned here is left in place.
    if (mPlaylistController == mOwnedPlaylists.get())
        mPlaylistController = playlists.get();
    mOwnedPlaylists = std::move(playlists);
    mIsPopulating = asynchronous;
    mWaitingForOtherUpdate = true;
    // A new library's first filling is the ordinary first start: nothing to warn of.
    if (std::exchange(mFillingAtOpen, false) && asynchronous && ServeFactoryBank(true, false))
        Log("database", LogLevel::Notice, "The factory bank serves until the new preset library is filled");
    // The delay needs a message loop to deliver its tick, so without one the population begins at
    // once. A library found locked skips the delay as well, because BeginPopulation is what brings
    // in the factory bank for it.
    if (asynchronous && mSeams.populationDelayMs > 0 && !std::exchange(mLockedAtOpen, false) &&
        juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        // Nothing populates until then: the controller's own writes keep their transactions.
        mIsPopulating = false;
        mPopulationDelayed = true;
        RunTimer(mSeams.populationDelayMs);
    }
    else
        BeginPopulation(asynchronous);
    InitFilterLists();
    RebuildBrowseTree();
    // A MIDI program change reads the result list before any browser is shown: it holds the first list from
    // now on (a background population refreshes it when it ends), in the order the browser shows.
    ApplyStoredListOrder();
    RefreshPresetList(true, false);
}

void PresetBrowserController::ApplyStoredListOrder()
{
    if (!mModel || !mPresetManager)
        return;
    // The order the header gives the list once shown: favourites first as stored, the featured order unless
    // it was turned off.
    PresetListFilter& order = mModel->mListFilter;
    float favorites = 0.0f;
    // Without a stored value the filter keeps the favourites setting it has. The featured order
    // starts from 1 instead, so it is on unless the stored value is 0 or less.
    if (GetPreferenceValue(*mPresetManager, kFavoritesFirstPreference, favorites, 0))
        order.favouritesFirst = favorites > 0.0f;
    float featured = 1.0f;
    GetPreferenceValue(*mPresetManager, kFeaturedOrderPreference, featured, 0);
    order.featuredOrder = featured > 0.0f;
}

// Claims the right to populate, then takes one of several ways. A locked library waits in
// CatchUpJob; a new library behind the factory bank is filled by FillLibraryJob; one that another
// instance fills is served as it is; otherwise the population runs here, as a task, or not at all
// when the claim says no. The serving model must be settled before a job starts, since the job
// picks its model from mLibrary.
void PresetBrowserController::BeginPopulation(bool asynchronous)
{
    bool populate = false;
    int claim = 0;
    // While the factory bank serves a new library's start, the library waits in mLibrary.
    PresetBrowserModel& library = mLibrary ? *mLibrary : *mModel;
    const bool filling = mLibrary != nullptr;
    {
        // A background start tries the claim once without waiting. A lock then leads to the
        // catch-up branch instead of a pause on this thread.
        std::optional<ScopedNoWait> noWait;
        if (asynchronous)
            noWait.emplace();
        claim = ClaimPopulation(library, asynchronous, populate);
    }
    // A claim that got through is not enough: a deferred migration or pending instruments also
    // show that the library was locked, and the catch-up has to finish them.
    const bool locked = IsLockedResult(claim) || library.HasPendingInstruments() || library.IsMigrationDeferred();
    gLockSeen = locked;
    if (asynchronous && locked)
    {
        Log("database", LogLevel::Warning, "The preset database ", mModel->GetDatabase().GetPath(),
            " is locked by another connection: the library catches up in the background");
        {
            std::lock_guard<std::mutex> lock(mNoticeMutex);
            mLibraryNotice = kLockedNotice;
        }
        // A claim already made is carried into the job. Claiming again would find this run's own
        // fresh "1" and conclude that another instance populates, so nothing would be scanned.
        const bool claimed = !IsLockedResult(claim);
        // The factory bank serves until the library can be read.
        const bool served = !filling && ServeFactoryBank(true);
        // Launched after the swap above, because CatchUpJob picks its model when it begins. If the
        // bank was serving already, the swap was left out: a second one would move the bank into
        // mLibrary over the waiting library.
        mPopulationTask = std::async(std::launch::async, [this, claimed, populate] { CatchUpJob(claimed, populate); });
        RunTimer(kCatchUpTickMs);
        if (served)
            ShowModelChange();
    }
    else if (filling && asynchronous && populate)
    {
        mPopulationTask = std::async(std::launch::async, [this] { FillLibraryJob(); });
        // Only the first tick comes after one second; from then on timerCallback sets the period
        // itself.
        RunTimer(1000);
    }
    else if (filling)
    {
        // Another instance fills the library: it serves at once, as it did before the factory bank served.
        mLibraryFree = false;
        ServeLibraryAfterCatchUp();
        if (!populate)
        {
            mIsPopulating = false;
            RunTimer(500);
        }
        else if (!asynchronous)
            populateDatabase();
    }
    else if (!populate)
    {
        // Also while another instance populates: its run holds none of this instance's transactions, so this
        // instance's own writes keep theirs rather than land statement by statement against its lock.
        mIsPopulating = false;
        RunTimer(500);
    }
    else if (!asynchronous)
        populateDatabase();
    else
    {
        mPopulationTask = LaunchPopulationTask(this);
        RunTimer(1000);
    }
}

std::chrono::milliseconds PresetBrowserController::StartWaitBudget()
{
    return std::chrono::milliseconds(gLockSeen ? 0 : kStartWaitBudgetMs);
}

std::string PresetBrowserController::GetLibraryNotice() const
{
    std::lock_guard<std::mutex> lock(mNoticeMutex);
    return mLibraryNotice;
}

// The timer and the first opening of the browser both call this; whichever comes first clears the
// flag, so the population starts once. mIsPopulating is raised before BeginPopulation, which
// lowers it again when there is nothing to do.
void PresetBrowserController::BeginDelayedPopulation()
{
    if (!mPopulationDelayed)
        return;
    mPopulationDelayed = false;
    if (mStopPopulation)
        return;
    mIsPopulating = true;
    BeginPopulation(true);
}

// ExchangeUpdateStatus puts the running mark in place and hands back the previous value, which
// decides whether this instance populates. It does after an empty value, after a finish mark "0",
// or when the mark is older than kStaleMarkSeconds and its owner is taken for dead. A young "1"
// means that another instance is at work. Under a lock the result is returned with populate false,
// so that the caller can try again.
int PresetBrowserController::ClaimPopulation(PresetBrowserModel& model, bool asynchronous, bool& populate)
{
    std::string previous = "1";
    uint64_t stamp = 0;
    populate = false;
    const int result = model.ExchangeUpdateStatus(previous, stamp);
    if (IsLockedResult(result))
        return result;
    const bool swapped = result == 0;
    const int64_t now = model.Now();
    // A missing stamp counts as infinitely old: 0 gives INT64_MAX, which is above the stale limit.
    // The finish mark without a time that a stopped run leaves therefore leads to a new run at
    // once.
    const int64_t age = stamp == 0 ? INT64_MAX : now - static_cast<int64_t>(stamp);
    // A finish less than 10 seconds old spares a background start the scan: with now at 1000, a
    // "0" stamped 995 is skipped and one stamped 990 is not. A synchronous start scans either way.
    const bool recent = stamp != 0 && age < 10 && asynchronous;
    populate = swapped && (previous.empty() || (previous == "0" && !recent) || age > kStaleMarkSeconds);
    // The exchange has already replaced the recent "0" with a running mark. Without this write,
    // other instances would take this one for a live populator.
    if (!populate && previous == "0")
        model.SetStatus("DBUpdate", "0");
    // StopRequested measures the mark's age from here.
    if (populate)
        mLastMarkTime = now;
    return result;
}

// Finishes what the lock interrupted, in this order: migration, instruments, claim. Each step is
// tried without waiting and repeated after 50 ms, so a stop is noticed between two tries rather
// than after a long wait inside SQLite.
void PresetBrowserController::CatchUpJob(bool claimed, bool populate)
{
    constexpr auto kPause = std::chrono::milliseconds(50);
    // While the factory bank serves, the library waits in mLibrary; the message thread leaves both alone until
    // this job is collected.
    PresetBrowserModel& library = mLibrary ? *mLibrary : *mModel;
    const bool served = mLibrary != nullptr;
    RunOnThreadConnection(
        library.GetDatabase(),
        [&] {
            {
                ScopedNoWait noWait;
                while (!mStopPopulation && !library.MigrateIfDeferred())
                    WaitForStop(kPause);
                while (!mStopPopulation && !library.AddPendingInstruments())
                    WaitForStop(kPause);
                while (!mStopPopulation && !claimed)
                {
                    claimed = !IsLockedResult(ClaimPopulation(library, true, populate));
                    if (!claimed)
                        WaitForStop(kPause);
                }
            }
            if (claimed)
            {
                // The lock is known to be gone, so the next start in this process may spend its
                // wait budget again.
                gLockSeen = false;
                Log("database", LogLevel::Notice, "The preset database's lock is released: the library catches up");
                // The connection was opened under the lock, without its setting.
                library.GetDatabase().Execute("PRAGMA synchronous=NORMAL");
            }
            // A run stopped before it began still leaves its finish mark. With the factory bank serving, the
            // population runs once the library serves in its place.
            if (claimed && populate && !served)
                populateDatabase();
            // The two flags are the job's message to the thread that collects it:
            // CompleteDatabasePopulation swaps the library in only when it is free, and
            // ServeLibraryAfterCatchUp then starts the postponed run. A stop before the claim
            // leaves both false, and the factory bank stays.
            mLibraryFree = claimed;
            mPopulateAfterCatchUp = claimed && populate && served;
        },
        false);
}

void PresetBrowserController::FillLibraryJob()
{
    // The message thread leaves mLibrary alone until this job is collected; the population reaches it through
    // GetModel on this thread.
    PresetBrowserModel& library = *mLibrary;
    RunOnThreadConnection(library.GetDatabase(), [&] {
        tFilled = {this, &library};
        // tFilled has to be cleared on both ways out; otherwise GetModel would keep sending this
        // thread to the library.
        try
        {
            populateDatabase();
        }
        catch (...)
        {
            tFilled = {};
            throw;
        }
        tFilled = {};
        // Reached only without an exception, so a failed filling leaves the factory bank serving.
        mLibraryFree = true;
    });
}

// The flag is set under the mutex with which WaitForStop checks it. Otherwise a waiter that has
// just read false could miss the notification and sleep through its whole pause.
void PresetBrowserController::SignalStop()
{
    {
        std::lock_guard<std::mutex> lock(mStopMutex);
        mStopPopulation = true;
    }
    mStopSignal.notify_all();
}

// Returns true once a stop is asked for and false after an undisturbed pause. Because of the
// predicate, a stop signalled before the call ends the wait at once.
bool PresetBrowserController::WaitForStop(std::chrono::milliseconds pause)
{
    std::unique_lock<std::mutex> lock(mStopMutex);
    return mStopSignal.wait_for(lock, pause, [this] { return mStopPopulation.load(); });
}

// A root given through the seams wins; otherwise it is the "preset" folder beside the resources
// folder. The result is empty when neither is known.
std::string PresetBrowserController::FactoryBankRoot() const
{
    std::string root = mSeams.factoryPresetRoot;
    if (root.empty())
    {
        std::string resources = ResourcesFolder();
        // parent_path() of "/app/resources/" is "/app/resources", so trailing slashes are removed
        // first and the result becomes "/app/preset". The size check keeps a lone "/".
        while (resources.size() > 1 && resources.back() == '/')
            resources.pop_back();
        if (!resources.empty())
            root = (fs::path(resources).parent_path() / "preset").string();
    }
    return root;
}

// Builds the bank in memory by putting it in mModel's place and running the ordinary
// populateDatabase on this thread, with the run's state saved before and restored after. No
// population task may be running meanwhile, since it would see the exchanged model. Returns null,
// with mModel untouched, when the product's folder is missing or the memory database does not
// open.
std::unique_ptr<PresetBrowserModel> PresetBrowserController::ReadFactoryBank(bool warn)
{
    const std::string root = FactoryBankRoot();
    if (root.empty() || !IsDirectory(fs::path(root) / InstrumentCatalog::ProductDisplayName()))
    {
        Log("database", LogLevel::Error, "No factory bank to serve without the preset library in ", root);
        return nullptr;
    }
    PresetBrowserModelSeams seams = mSeams.model;
    seams.presetRoot = root;
    std::unique_ptr<PresetBrowserModel> bank;
    try
    {
        bank = std::make_unique<PresetBrowserModel>(":memory:", mInstrumentNames, seams);
    }
    catch (const std::exception& e)
    {
        Log("database", LogLevel::Error, "The factory bank could not be read into memory: ", e.what());
        return nullptr;
    }
    if (!bank->GetDatabase().IsLoaded())
        return nullptr;
    // The population reads the bank's folder into it; the controller's own run state stays as it was.
    std::swap(mModel, bank);
    // Without companions the run leaves playlists and tags alone, and with mLastMarkTime at 0
    // StopRequested writes no running mark. Lowering mIsPopulating lets RemoveOrphanRows use a
    // single transaction, as this run has no background thread.
    IPopulationCompanions* companions = std::exchange(mCompanions, nullptr);
    const bool populating = mIsPopulating.exchange(false);
    const bool refresh = mRefreshAfterPopulation.load();
    const bool waiting = mWaitingForOtherUpdate.load();
    const bool first = mFirstPopulation.exchange(true);
    const int64_t mark = std::exchange(mLastMarkTime, 0);
    populateDatabase();
    // Counted while mModel is still the bank; after the second swap it is the former model again.
    const int64_t count = mModel->GetDatabase().ExecuteInt64("SELECT COUNT(*) FROM Preset_Id");
    mLastMarkTime = mark;
    mFirstPopulation = first;
    mWaitingForOtherUpdate = waiting;
    mRefreshAfterPopulation = refresh;
    mIsPopulating = populating;
    mCompanions = companions;
    std::swap(mModel, bank);
    Log("database", warn ? LogLevel::Warning : LogLevel::Notice,
        "The factory bank serves from memory without the preset library: ", count, " presets from ", root);
    return bank;
}

// The bank is read completely before anything changes, so on failure the present model goes on
// serving. With keepLibrary the library moves to mLibrary, where the background jobs look for it;
// without, the assignment to mModel drops it.
bool PresetBrowserController::ServeFactoryBank(bool keepLibrary, bool warn)
{
    std::unique_ptr<PresetBrowserModel> bank = ReadFactoryBank(warn);
    if (!bank)
        return false;
    if (keepLibrary)
        mLibrary = std::move(mModel);
    mModel = std::move(bank);
    mFactoryBankOnly = true;
    if (mPresetManager)
        mPresetManager->SetPresetDatabase(mModel.get());
    PlaylistsFollowModel(mReady);
    return true;
}

// Must run when no job uses mLibrary any more. The bank is parked in mServedFactoryBank, so it
// still exists while its filter is copied and the manager and the playlists move over to the
// library. Then follow the presets saved meanwhile and, if one was postponed, the population.
void PresetBrowserController::ServeLibraryAfterCatchUp()
{
    mServedFactoryBank = std::move(mModel);
    mModel = std::move(mLibrary);
    // The list keeps its order, search and category across the swap.
    mModel->mListFilter = mServedFactoryBank->mListFilter;
    mFactoryBankOnly = false;
    if (mPresetManager)
        mPresetManager->SetPresetDatabase(mModel.get());
    PlaylistsFollowModel(true);
    Log("database", LogLevel::Notice, "The preset library serves in place of the factory bank");
    // The exchange empties the list and mLibrary is null by now, so these calls cannot record the
    // same presets again.
    for (const SavedRow& saved : std::exchange(mSavedWhileServed, {}))
        AddOrUpdatePreset(saved.id, saved.path, saved.time, true);
    // The flag is taken back here, so the destructor does not write a finish mark for a run that
    // does start.
    if (mPopulateAfterCatchUp.exchange(false))
    {
        mIsPopulating = true;
        mPopulationTask = LaunchPopulationTask(this);
        RunTimer(1000);
    }
    ShowModelChange();
}

void PresetBrowserController::ShowModelChange()
{
    InitFilterLists();
    RebuildBrowseTree();
    RefreshPresetList(true, false);
    if (mPresetManager)
        mPresetManager->RefreshPresetBrowser();
}

// launch::async forces a thread of its own. A deferred task would never report ready to a zero
// wait and would run inside get(), on the collecting thread.
std::future<void> PresetBrowserController::LaunchPopulationTask(PresetBrowserController* controller)
{
    return std::async(std::launch::async, [controller] { controller->PopulateDatabaseJob(); });
}

// Works on mModel, so it is launched when the library itself serves; FillLibraryJob is the
// counterpart for the time when the factory bank does.
void PresetBrowserController::PopulateDatabaseJob()
{
    RunOnThreadConnection(mModel->GetDatabase(), [this] { populateDatabase(); });
}

// Gives the calling thread a database connection of its own for the length of the work and closes
// it on both ways out. waitForLocks governs only the opening; the work decides about its own
// waits. An exception is passed on into the task's future, where CompleteDatabasePopulation or the
// destructor meets it.
void PresetBrowserController::RunOnThreadConnection(Database& db, const std::function<void()>& work, bool waitForLocks)
{
    platform::SetNativeThreadName("PresetDbScan");
    try
    {
        {
            // Opening sets the connection up; under a lock that keeps readers out that waits, unless told not to.
            std::optional<ScopedNoWait> noWait;
            if (!waitForLocks)
                noWait.emplace();
            db.OpenThreadConnection();
        }
        work();
    }
    catch (...)
    {
        // Lowered after a failure too, or the controller's own writes would go on without their
        // transactions.
        mIsPopulating = false;
        db.CloseThreadConnection();
        throw;
    }
    // A population the catch-up claimed for the library follows at once.
    mIsPopulating = mPopulateAfterCatchUp.load();
    db.CloseThreadConnection();
}

// get() blocks until the task has ended, so callers check first that it is ready. If it rethrows,
// the swap and the refreshes below are skipped and a serving factory bank stays. The result tells
// whether the run asked for a refresh of the list, and the request is cleared with it.
bool PresetBrowserController::CompleteDatabasePopulation()
{
    // The future is left empty even when the task ended with an exception, which is rethrown here.
    std::future<void> task = std::move(mPopulationTask);
    {
        std::lock_guard<std::mutex> lock(mNoticeMutex);
        // Only the lock notice ends with the task; a notice that the library is unavailable stays.
        if (mLibraryNotice == kLockedNotice)
            mLibraryNotice.clear();
    }
    task.get();
    // This call may store a new task in mPopulationTask. The finished one was moved out above, so
    // the two do not meet.
    if (mLibrary && mLibraryFree.exchange(false))
        ServeLibraryAfterCatchUp();
    if (mPresetManager)
        mPresetManager->RefreshPresetBrowser();
    // The population may have added the built-in tags: the tag list and the favourites follow.
    RefreshTagList();
    RefreshFavoriteCategories();
    return mRefreshAfterPopulation.exchange(false);
}

// Does not block, despite its name: the zero wait only asks whether the task has ended. The first
// opening of the browser does all the work and later calls return at once. Exceptions are logged
// here, so a failed population does not keep the browser from opening.
void PresetBrowserController::WaitForDatabasePopulation()
{
    if (mBrowserOpenedOnce)
        return;
    mBrowserOpenedOnce = true;
    mReady = true;
    try
    {
        // An opened browser does not wait for a delayed start.
        BeginDelayedPopulation();
        // The filter lists load the first time whether or not the population has ended meanwhile: collecting it
        // loads none, and the timer, which finds nothing left to collect, would not either.
        if (mPopulationTask.valid() && mPopulationTask.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            CompleteDatabasePopulation();
        UpdateSmartFilledControllers(true);
    }
    catch (const std::exception& e)
    {
        Log("database", LogLevel::Error,
            "Exception caught in PresetBrowserController::WaitForDatabasePopulation: ", e.what());
    }
}

// Accepts parts 0 to 2; -1 or 3 gives false and leaves the shown part as it was. The current part
// plays no role.
bool PresetBrowserController::SelectPart(int /*currentPart*/, int requestedPart)
{
    if (requestedPart < 0 || requestedPart > 2)
        return false;
    mShownPart = requestedPart;
    return true;
}

void PresetBrowserController::SetBrowserOpen(bool open)
{
    mBrowserOpen = open;
    if (open)
        WaitForDatabasePopulation();
    else
        ClearBrowserComponent();
}

// A tick starts a delayed population, collects a finished task, refreshes the list at the scan's
// request or, with no task of its own, looks for the work of other instances; the first of these
// that applies ends the tick. Exceptions are logged so that they do not escape into the message
// loop.
void PresetBrowserController::timerCallback(int timerId)
{
    if (timerId != 0)
        return;
    if (mPopulationDelayed)
    {
        try
        {
            BeginDelayedPopulation();
        }
        catch (const std::exception& e)
        {
            Log("database", LogLevel::Error, "The preset database's population did not start: ", e.what());
        }
        // A population that did start has set a period of its own. The delay's period is still
        // there when the start threw or a stop was pending, and only then does this line replace
        // it.
        if (mTimerPeriodMs == mSeams.populationDelayMs)
            RunTimer(1000);
        return;
    }
    // Set anew on each tick: 200 ms while the catch-up waits for a lock, 5000 ms otherwise. This
    // also ends the shorter first period chosen by BeginPopulation.
    RunTimer(mPopulationTask.valid() && GetLibraryNotice() == kLockedNotice ? kCatchUpTickMs : 5000);
    try
    {
        // The GUI thread never waits for the task.
        if (IsPopulationTaskReady())
        {
            CompleteDatabasePopulation();
            return;
        }
        // The scan raises this flag as soon as a folder is stored, possibly long before the task
        // ends, so new presets show up during the run.
        if (mRefreshAfterPopulation)
        {
            UpdateSmartFilledControllers(false);
            mRefreshAfterPopulation = false;
            RefreshPresetList(true, true);
            return;
        }
        // The counter steps of this instance's own run would otherwise look like news from another
        // one.
        if (mPopulationTask.valid())
            return;
        std::string counter;
        uint64_t stamp = 0;
        mModel->GetStatus("UpdateCounter", counter, stamp);
        // Any difference counts, not only a larger number, because a finished run sets the counter
        // back to "0".
        const bool changed = !counter.empty() && counter != mLastUpdateCounter;
        bool finished = false;
        if (mWaitingForOtherUpdate)
        {
            std::string update;
            mModel->GetStatus("DBUpdate", update, stamp);
            finished = update == "0";
        }
        if (!changed && !finished)
            return;
        if (!counter.empty())
            mLastUpdateCounter = counter;
        // The waiting flag is lowered here, so later ticks react only to the counter.
        if (finished)
        {
            mWaitingForOtherUpdate = false;
            mIsPopulating = false;
            if (mPresetManager)
                mPresetManager->RefreshPresetBrowser();
        }
        else
            UpdateSmartFilledControllers(false);
    }
    catch (const std::exception& e)
    {
        Log("database", LogLevel::Error, "Exception caught in PresetBrowserController::timerCallback: ", e.what());
    }
    catch (...)
    {
        Log("database", LogLevel::Error, "Unknown Exception caught in PresetBrowserController::timerCallback");
    }
}

void PresetBrowserController::RunTimer(int periodMs)
{
    // Remembered even when no timer runs, since timerCallback compares it with the delay.
    mTimerPeriodMs = periodMs;
    // Without a message loop nothing would deliver the ticks; tests call timerCallback themselves.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
        startTimer(0, periodMs);
}

// Doubles as the run's heartbeat: once kMarkRefreshSeconds have passed it renews the "1" mark.
// Long loops must therefore keep calling it, or another instance may take the run for dead. With
// mLastMarkTime at 0, as while ReadFactoryBank populates, no mark is written.
bool PresetBrowserController::StopRequested()
{
    if (mStopPopulation)
        return true;
    const int64_t now = GetModel().Now();
    if (mLastMarkTime != 0 && now - mLastMarkTime >= kMarkRefreshSeconds)
    {
        // A live run keeps its mark young; only a dead populator's mark ages past the stale limit.
        mLastMarkTime = now;
        GetModel().SetStatus("DBUpdate", "1");
    }
    return false;
}

// A database that did not open has no connection to work on. The passive mode used by the callers
// moves what it can out of the write-ahead log without waiting for readers or writers.
void PresetBrowserController::Checkpoint(int mode)
{
    Database& db = GetModel().GetDatabase();
    if (db.IsLoaded())
        db.wal_checkpoint_v2(db.GetConnection(), nullptr, mode, nullptr, nullptr);
}

// The whole run, on the thread that calls it and against the model from GetModel. Rows of vanished
// files go first; the product's own folder is scanned before the walk through the presets root, so
// its presets show early; rows with gaps are repaired near the end. Exceptions are caught inside,
// so the finish mark after the try block is written for a failed run too.
void PresetBrowserController::populateDatabase()
{
    // Logs the run's length however the run ends, the early end without a presets folder included.
    Velmora::CTiming timing("populateDatabase", LogLevel::Notice, "timing");
    // A run stopped before it began goes straight to the finish mark, which gives up its claim.
    if (!mStopPopulation)
    {
        try
        {
            // A stop (the run ending) skips the steps before the scan too; the scan checks it per file.
            if (!mStopPopulation && mCompanions && !mCompanions->ImportLegacyPlaylists())
                Log("init", LogLevel::Error,
                    "[PresetBrowserController::populateDatabase] Couldn't parse legacy playlists");
            if (!mStopPopulation && mCompanions)
                mCompanions->RemoveMissingPlaylists();
            if (!mStopPopulation)
                RemoveMissingPresetFiles();
            const fs::path root = GetModel().GetPresetRoot();
            if (root.empty())
                return;
            if (!mStopPopulation)
            {
                // The scan passes false to GetOrAddVariation, so the variation rows are stored
                // beforehand. An instrument with three listed variations gets the indices 0, 1 and
                // 2; one without an entry gets index 0.
                ScopedTransaction transaction(GetModel().GetDatabase(), ScopedTransaction::Mode::Immediate);
                for (uint32_t id = 0; id < InstrumentCatalog::Size; ++id)
                {
                    const auto it = InstrumentVariations().find(static_cast<int32_t>(id));
                    if (it == InstrumentVariations().end())
                        GetModel().GetOrAddVariation(0, id, true);
                    else
                        for (size_t i = 0; i < it->second.values.size(); ++i)
                            GetModel().GetOrAddVariation(static_cast<int>(i), id, true);
                }
                transaction.Commit();
            }
            KnownPresetFiles known;
            // InstrumentCatalog::Size, one past the last id, asks for the rows of all instruments.
            FillPathsAndStamps(known, InstrumentCatalog::Size);
            const fs::path own = root / InstrumentCatalog::ProductDisplayName();
            if (IsDirectory(own))
            {
                // The lock covers one folder's scan at a time, so whoever else needs mScanMutex
                // gets a turn between two folders.
                std::unique_lock<std::mutex> scan(mScanMutex);
                const bool ownChanged = processPresetsFiles(own.generic_string(), known, "", false);
                scan.unlock();
                if (ownChanged)
                {
                    // The counter tells other instances, which poll it; the flag below tells this
                    // instance's own timer.
                    IncrementUpdateCounter();
                    mRefreshAfterPopulation = true;
                }
                RefreshVariationKeys();
            }
            bool othersChanged = false;
            for (const auto& entry : SortedEntries(root))
            {
                // A stop leaves the loop rather than the function, since the finish mark below
                // must still be written.
                if (StopRequested())
                    break;
                const std::string name = entry.path().filename().string();
                if (IsSkippedFolder(name) || !IsDirectory(entry.path()))
                    continue;
                std::unique_lock<std::mutex> scan(mScanMutex);
                const bool changedHere = processPresetsFiles(entry.path().generic_string(), known, "", false);
                scan.unlock();
                if (changedHere)
                {
                    othersChanged = true;
                    // A first run announces each changed folder, so the list grows while it scans.
                    // A later run raises the counter for these folders once, after the loop.
                    if (mFirstPopulation)
                    {
                        mRefreshAfterPopulation = true;
                        IncrementUpdateCounter();
                    }
                }
            }
            if (othersChanged || mRefreshAfterPopulation)
            {
                mRefreshAfterPopulation = true;
                if (othersChanged && !mFirstPopulation)
                    IncrementUpdateCounter();
            }
            else
                mRefreshAfterPopulation = false;
            FixPresetRows();
            // A stopped run may not have seen the listed presets: the next complete run reads the list.
            if (!mStopPopulation)
                GetModel().LoadFeaturedPresets(kInstrumentId);
            RefreshVariationKeys();
            LoadDescriptions();
            if (mCompanions)
                mCompanions->InitDefaultTags();
            GetModel().GetDatabase().Execute("UPDATE Types_V2 SET name = 'Lead' WHERE name = 'Synth Lead'");
        }
        catch (const std::exception& e)
        {
            Log("database", LogLevel::Error,
                "Exception caught in PresetBrowserController::populateDatabase: ", e.what());
        }
        catch (...)
        {
            Log("database", LogLevel::Error, "Unknown Exception caught in PresetBrowserController::populateDatabase");
        }
    }
    // Keeps StopRequested from writing another "1" over the finish mark that follows.
    mLastMarkTime = 0;
    // A stopped run may have left files unscanned: its finish mark carries no time, so the next instance
    // populates at once instead of taking the mark for a complete run of a moment ago.
    if (mStopPopulation)
        GetModel().SetStatus("DBUpdate", "0", 0);
    else
        GetModel().SetStatus("DBUpdate", "0");
    GetModel().SetStatus("UpdateCounter", "0");
    Checkpoint(SQLITE_CHECKPOINT_PASSIVE);
    mWaitingForOtherUpdate = false;
}

// Counts up in text form: "41" becomes "42", while an empty value or one like "4x", where
// from_chars stops before the end, starts again at "0". When the status cannot be read, nothing is
// written.
void PresetBrowserController::IncrementUpdateCounter()
{
    std::string value;
    uint64_t stamp = 0;
    if (GetModel().GetStatus("UpdateCounter", value, stamp) != 0)
        return;
    uint64_t counter = 0;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, counter);
    const bool number = !value.empty() && ec == std::errc() && ptr == end;
    GetModel().SetStatus("UpdateCounter", number ? std::to_string(counter + 1) : "0");
    Checkpoint(SQLITE_CHECKPOINT_PASSIVE);
}

// Returns 0 for a path that can be examined and otherwise errno, so that the caller can tell a
// missing file from one it cannot reach.
int PresetBrowserController::ExistenceError(const std::string& path)
{
    if (mSeams.existenceCheck)
        return mSeams.existenceCheck(path);
    struct stat info
    {};
    return ::stat(path.c_str(), &info) == 0 ? 0 : errno;
}

// Whole seconds, the unit in which AcceptFile compares a file with its stored stamp. -1 means that
// the file could not be examined; the callers turn it into 0 or the present time.
int64_t PresetBrowserController::FileSeconds(const std::string& path)
{
    struct stat info
    {};
    if (::stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_mtim.tv_sec);
}

// Deletes the rows of files that are gone. All paths are checked before the transaction opens, so
// the write lock is not held while the file system answers. The inner join leaves out rows whose
// pack has no Packs row. Orphans are removed and the counter is raised even when no file is
// missing.
void PresetBrowserController::RemoveMissingPresetFiles()
{
    const auto [prefix, condition] = PresetBrowserModel::BuildInstrumentCondition(GetModel().GetInstrumentKeys(),
                                                                                  false);
    std::vector<std::pair<std::string, std::string>> rows;
    GetModel().GetDatabase().Execute(prefix +
                                         "SELECT pi.key_id, pi.file_path FROM Preset_Id pi INNER JOIN Packs p ON "
                                         "p.key_id = pi.pack WHERE " +
                                         condition + " ORDER BY pi.file_path",
                                     AppendTextPairRow, &rows);
    std::vector<int64_t> gone;
    bool warned = false;
    for (const auto& [key, path] : rows)
    {
        const int error = ExistenceError(path);
        // Only a file that is not there counts as gone; a file that cannot be examined now keeps its row.
        if (error == ENOENT || error == ENOTDIR)
        {
            int64_t value = 0;
            if (ParseKey(key, value))
                gone.push_back(value);
        }
        else if (error != 0 && !warned)
        {
            // Only the first such file is logged; an unreachable drive would otherwise fill the
            // log.
            warned = true;
            Log("database", LogLevel::Warning, "Preset file could not be examined; its row is kept: ", path);
        }
    }
    if (!gone.empty())
    {
        ScopedTransaction transaction(GetModel().GetDatabase(), ScopedTransaction::Mode::Immediate);
        for (const int64_t key : gone)
            GetModel().GetDatabase().Execute(SqlText("DELETE FROM Preset_Id WHERE key_id = ?", {key}));
        transaction.Commit();
    }
    RemoveOrphanRows(true);
    IncrementUpdateCounter();
}

void PresetBrowserController::RemoveOrphanRows(bool ownTransaction)
{
    // A rule removes the rows of table whose column matches no refColumn in refTable. The one for
    // Types drops each type that no Preset_Id.type names; the one for Preset_Metadata drops the
    // data of deleted presets. A condition narrows what may go: factory packs stay even when no
    // preset uses them.
    struct Rule
    {
        const char* table;
        const char* column;
        const char* refColumn;
        const char* refTable;
        const char* condition;
    };
    // The order counts for Characteristics and Characteristics_Types: a type whose last
    // characteristic goes in this pass is removed in the same pass.
    static const Rule rules[] = {
        {"Packs", "key_id", "pack", "Preset_Id", "factory = 0"},
        {"Types", "key_id", "type", "Preset_Id", ""},
        {"Types_V2", "key_id", "type_v2", "Preset_Id", ""},
        {"Subtypes_V2", "key_id", "subtype_v2", "Preset_Id", ""},
        {"Sound_designers", "key_id", "sound_designer", "Preset_Id", ""},
        {"Artists", "key_id", "artist", "Preset_Id", ""},
        {"Characteristics", "key_id", "characteristic_key", "Preset_Characteristics", ""},
        {"Characteristics_Types", "key_id", "type_key", "Characteristics", ""},
        {"Preset_Tags_V2", "tag_key", "key_id", "Tags_V2", ""},
        {"Preset_Metadata", "preset_key", "key_id", "Preset_Id", ""},
        {"Preset_Characteristics", "preset_key", "key_id", "Preset_Id", ""},
        {"Preset_ProductIds", "preset_key", "key_id", "Preset_Id", ""},
        {"Variations", "instrument_id", "key_id", "Instruments", ""},
    };
    // One transaction for the rules (it joins a transaction the caller already holds on this connection);
    // during a background population each rule commits by itself.
    std::optional<ScopedTransaction> transaction;
    if (ownTransaction && !mIsPopulating)
        transaction.emplace(GetModel().GetDatabase(), ScopedTransaction::Mode::Immediate);
    // The arguments do not follow the order of the rule's fields: the referring column comes
    // before its table, and the table's own column comes last.
    for (const Rule& rule : rules)
        GetModel().DeleteUnreferencedRows(rule.table, rule.refColumn, rule.refTable, SqlText(rule.condition),
                                          rule.column);
    if (transaction)
        transaction->Commit();
}

// Maps each stored path to its stamp text and row key, for AcceptFile to compare with. A null
// stamp is read as empty text, which AcceptFile does not take for a usable stamp.
void PresetBrowserController::FillPathsAndStamps(KnownPresetFiles& knownFiles, uint32_t instrumentKey)
{
    SqlText sql("SELECT file_path, COALESCE(time_last_save, ''), key_id FROM Preset_Id");
    if (instrumentKey != InstrumentCatalog::Size)
        sql += SqlText(" WHERE instrument_key = ?", {int64_t(instrumentKey)});
    GetModel().GetDatabase().Execute(sql, [&](int columns, char** values, char**) {
        // Returning 0 lets the query go on with the next row; another value would end it.
        if (columns != 3 || !values[0] || values[0][0] == '\0')
            return 0;
        // A row that cannot be taken is logged; the remaining rows are still read.
        try
        {
            if (mSeams.knownFileRow)
                mSeams.knownFileRow(values[0]);
            knownFiles.emplace(values[0], std::make_pair(std::string(values[1] ? values[1] : ""),
                                                         std::string(values[2] ? values[2] : "")));
        }
        catch (const std::exception&)
        {
            Log("database", LogLevel::Error, "[FillPathsAndStamps] Failed to get data for preset with file_path -> ",
                values[0]);
        }
        return 0;
    });
}

// Checked before opening, because reading a pipe or a device could block. fs::status follows
// links, so a link is judged by its target. If the size cannot be read, file_size gives the
// largest uintmax_t, which fails the limit as well.
bool PresetBrowserController::IsPresetFileToOpen(const fs::path& path)
{
    std::error_code ec;
    const auto status = fs::status(path, ec);
    if (ec || status.type() != fs::file_type::regular || fs::file_size(path, ec) > kMaxPresetFileBytes || ec)
    {
        Log("preset", LogLevel::Error, "Invalid preset : could not read data \"", path.string(), "\"");
        return false;
    }
    return true;
}

// The kind and size of the file are checked first even when a seam replaces the reader.
bool PresetBrowserController::ReadIdentity(const fs::path& path, PresetDataId& id, unsigned flags)
{
    if (!IsPresetFileToOpen(path))
        return false;
    return mSeams.readPresetId ? mSeams.readPresetId(path, id, flags) : PresetData::ReadPresetId(path, id, flags);
}

// Has to run before LoadTaxonomyCache, so that the cache knows the new names; a name it lacks
// resolves to key 0. Types go in before the subtypes, which belong to a type.
void PresetBrowserController::WriteNames(const ScannedNames& names)
{
    ScopedTransaction transaction(GetModel().GetDatabase(), ScopedTransaction::Mode::Immediate);
    GetModel().RegisterInstruments(names.instruments);
    GetModel().AddTypes(names.types);
    GetModel().AddLegacyTypes(names.legacyTypes);
    GetModel().AddSubtypes(names.subtypes);
    GetModel().AddSoundDesigners(names.designers);
    GetModel().AddArtists(names.artists);
    GetModel().AddPacks(names.packs);
    GetModel().AddCharacteristics(names.characteristics);
    transaction.Commit();
}

// Sorts one file into unchanged, changed or new, without writing to the database. A known file
// with an equal stamp is accepted unread: a row with "1700000000" is read again when the file's
// time is any other second, newer or older. The result tells whether the file counts as a preset,
// which lets a playlist slot stop at its first one. Hidden files, unreadable files and rows
// without a usable stamp give false.
bool PresetBrowserController::AcceptFile(const fs::path& file, KnownPresetFiles& knownFiles, bool inPlaylists,
                                         std::vector<ScannedPreset>& changed, std::vector<ScannedPreset>& added,
                                         ScannedNames& names)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return false;
    const std::string fileName = file.filename().string();
    if (fileName.size() >= 2 && fileName.front() == '.')
        return false;
    // Rows are stored under this comparable form, so each lookup by path has to use it too.
    const std::string path = MakeComparablePath(file, true);
    const unsigned flags = inPlaylists ? PresetData::eRead_Convert
                                       : (PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert);
    const auto known = knownFiles.find(path);
    if (known != knownFiles.end())
    {
        uint64_t stored = 0;
        const std::string& text = known->second.first;
        const auto [ptr, parseError] = std::from_chars(text.data(), text.data() + text.size(), stored);
        // The number must fill the whole text: "12ab" stops at "a" and is refused.
        if (text.empty() || parseError != std::errc() || ptr != text.data() + text.size())
            return false;
        if (static_cast<int64_t>(stored) == FileSeconds(path))
            return true;
        PresetDataId id;
        if (!ReadIdentity(path, id, flags))
        {
            knownFiles.erase(known);
            return false;
        }
        names.Add(id);
        // The stamp after the read: reading may repair and so rewrite the file.
        changed.push_back(
            {id, known->second.second, static_cast<uint64_t>(std::max<int64_t>(0, FileSeconds(path))), inPlaylists});
        return true;
    }
    PresetDataId id;
    if (!ReadIdentity(path, id, flags))
        return false;
    // Filled in before names.Add, so that the file name is registered as a designer and its key
    // can be resolved later.
    if (id.mSoundDesigner.empty())
        id.mSoundDesigner = fileName;
    names.Add(id);
    added.push_back({id, path, static_cast<uint64_t>(std::max<int64_t>(0, FileSeconds(path))), inPlaylists});
    return true;
}

// Works in phases: walk the folder and sort its files with AcceptFile, store the new names, load
// their keys, write the rows in batches, then hand over the playlists. Presets lie at
// branch/pack/file, and in the "Playlists" branch at playlist/song/slot/file. Returns whether rows
// were changed or added; a stop or a missing folder gives false. A stop during the walk leaves
// this folder's rows unwritten, for the next run to find.
bool PresetBrowserController::processPresetsFiles(const std::string& folder, KnownPresetFiles& knownFiles,
                                                  const std::string& packFilter, bool hideAll)
{
    if (!IsDirectory(folder))
    {
        CLOG_AT("preset", LogLevel::Error, "[DIR NOT FOUND] Cannot process presets ", folder);
        return false;
    }
    if (StopRequested())
        return false;
    std::vector<ScannedPreset> changed;
    std::vector<ScannedPreset> added;
    ScannedNames names;
    std::vector<FoundPlaylist> foundPlaylists;
    for (const auto& branch : SortedEntries(folder))
    {
        if (!IsDirectory(branch.path()))
            continue;
        const bool playlists = branch.path().filename() == "Playlists";
        if (!playlists)
        {
            for (const auto& pack : SortedEntries(branch.path()))
            {
                if (!IsDirectory(pack.path()))
                    continue;
                // An empty filter takes every pack; otherwise the folder's name is compared
                // without regard to case.
                if (!packFilter.empty() && !EqualsIgnoreCase(pack.path().filename().string(), packFilter))
                    continue;
                for (const auto& file : SortedEntries(pack.path()))
                {
                    if (StopRequested())
                        return false;
                    AcceptFile(file.path(), knownFiles, false, changed, added, names);
                }
            }
            continue;
        }
        // Playlist branch: playlist / song / slot / the slot's first accepted file. Stray entries are removed
        // only from a real folder, never through a link.
        std::error_code ec;
        const bool realFolder = fs::symlink_status(branch.path(), ec).type() == fs::file_type::directory;
        for (const auto& playlist : SortedEntries(branch.path()))
        {
            if (!IsDirectory(playlist.path()))
            {
                if (realFolder)
                    fs::remove(playlist.path(), ec);
                continue;
            }
            // Takes the playlist's name and that of the folder above the branch:
            // Foo/Playlists/Live gives "Live" and "Foo".
            FoundPlaylist found {
                playlist.path().filename().string(), branch.path().parent_path().filename().string(), {}};
            for (const auto& song : SortedEntries(playlist.path()))
            {
                if (!IsDirectory(song.path()))
                    continue;
                // The reference stays valid until songs gains another entry, which happens only
                // with the next song. A song without an accepted file stays in the list with no
                // slots.
                auto& slots = found.songs.emplace_back(song.path().filename().string(),
                                                       std::vector<std::pair<std::string, std::string>>());
                for (const auto& slot : SortedEntries(song.path()))
                {
                    if (!IsDirectory(slot.path()))
                        continue;
                    for (const auto& file : SortedEntries(slot.path()))
                    {
                        if (StopRequested())
                            return false;
                        if (AcceptFile(file.path(), knownFiles, true, changed, added, names))
                        {
                            slots.second.emplace_back(slot.path().filename().string(), file.path().generic_string());
                            break;
                        }
                    }
                }
            }
            foundPlaylists.push_back(std::move(found));
        }
    }

    Database& db = GetModel().GetDatabase();
    WriteNames(names);
    const TaxonomyCache cache = GetModel().LoadTaxonomyCache();
    // Held in an optional so that afterRow can end the transaction, pause and begin the next one
    // inside the same loop.
    std::optional<ScopedTransaction> transaction;
    transaction.emplace(db, ScopedTransaction::Mode::Immediate);
    size_t inBatch = 0;
    // After each batch the write lock is left free for a moment, so a writer waiting on another thread or
    // process gets its turn instead of waiting for the whole scan.
    const auto afterRow = [&] {
        if (++inBatch < kBatchRows)
            return true;
        // A stop is looked for only when a batch is full. The transaction is left open for the
        // caller, which commits the rows written so far; the next run then finds their stamps up
        // to date.
        if (StopRequested())
            return false;
        transaction->Commit();
        transaction.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(kBatchPauseMs));
        transaction.emplace(db, ScopedTransaction::Mode::Immediate);
        inBatch = 0;
        return true;
    };
    for (const auto& row : changed)
    {
        // For a changed file keyOrPath holds the row's key, for an added one its path. Files from
        // playlists are stored but hidden in the browser.
        updatePresetFromFile(row.id, row.keyOrPath, cache, row.stamp, hideAll || row.inPlaylists);
        if (!afterRow())
        {
            transaction->Commit();
            return false;
        }
    }
    for (const auto& row : added)
    {
        // useTransaction is false because the batch's transaction is already open.
        AddPresetToDatabase(row.id, row.keyOrPath, cache, row.stamp, false, hideAll || row.inPlaylists);
        if (!afterRow())
        {
            transaction->Commit();
            return false;
        }
    }
    transaction->Commit();
    transaction.reset();
    // Reached only after a complete walk with all rows written, so SyncPlaylistFiles is never
    // given a partial list.
    SyncPlaylistFiles(foundPlaylists);
    return !changed.empty() || !added.empty();
}

// Scans one folder with only this instrument's rows taken as known. The folder must therefore
// belong to instrumentKey: a file stored under another key would count as new.
bool PresetBrowserController::IndexPresetFolder(const std::string& folder, uint32_t instrumentKey)
{
    const auto scan = LockScan();
    KnownPresetFiles known;
    FillPathsAndStamps(known, instrumentKey);
    return processPresetsFiles(folder, known, "", false);
}

namespace
{
// Key 0 stands for no match; FixPresetRows later picks up the rows whose type or subtype key is 0.
int CacheKey(const std::map<std::string, int32_t>& map, const std::string& name)
{
    const auto it = map.find(name);
    return it == map.end() ? 0 : it->second;
}

struct ResolvedKeys
{
    int64_t pack = 0;
    int64_t designer = 0;
    int64_t artist = 0;
    int64_t legacyType = 0;
    int64_t type = 0;
    int64_t subtype = 0;
};

ResolvedKeys Resolve(const PresetDataId& id, const TaxonomyCache& cache)
{
    ResolvedKeys keys;
    const auto pack = cache.packs.find({id.mPackName, id.mIsFactory});
    keys.pack = pack == cache.packs.end() ? 0 : pack->second;
    keys.designer = CacheKey(cache.soundDesigners, id.mSoundDesigner);
    keys.artist = CacheKey(cache.artists, id.mArtist);
    keys.legacyType = CacheKey(cache.legacyTypes, id.mLegacyType);
    keys.type = CacheKey(cache.types, id.mType);
    // Subtypes are looked up by name and type key, so the type has to be resolved first. The same
    // name under two types can have two keys.
    const auto subtype = cache.subtypes.find({id.mSubtype, static_cast<int32_t>(keys.type)});
    keys.subtype = subtype == cache.subtypes.end() ? 0 : subtype->second;
    return keys;
}
} // namespace

// Rewrites an existing row from its file's identity, then its characteristics and product ids. A
// failure is logged and goes no further, so one bad file does not end the batch that the caller
// has open.
void PresetBrowserController::updatePresetFromFile(const PresetDataId& id, const std::string& key,
                                                   const TaxonomyCache& cache, uint64_t stamp, bool hidden)
{
    try
    {
        const ResolvedKeys keys = Resolve(id, cache);
        const auto variation = [this](int32_t index, int32_t instrument) {
            // A negative instrument gets key 0 without a call, since the cast would turn -1 into
            // 4294967295.
            return instrument < 0 ? 0 : GetModel().GetOrAddVariation(index, static_cast<uint32_t>(instrument), false);
        };
        PresetBrowserModel::PresetUpdate update;
        update.designerKey = std::to_string(keys.designer);
        update.artistKey = std::to_string(keys.artist);
        update.typeKey = std::to_string(keys.type);
        update.subtypeKey = std::to_string(keys.subtype);
        update.packKey = std::to_string(keys.pack);
        update.variationKey = std::to_string(variation(id.mVariationIndex, id.mInstrumentId));
        update.modeText = std::to_string(id.mMode);
        update.writeComment = true;
        update.writeFavorite = true;
        update.writeMetadata = true;
        update.hideInBrowser = hidden;
        update.part1Variation = variation(id.mVariationIndexPart1, id.mInstrumentPart1);
        update.part2Variation = variation(id.mVariationIndexPart2, id.mInstrumentPart2);
        // The row's name and path stay as they are.
        PresetDataId kept = id;
        kept.mName.clear();
        GetModel().UpdatePreset(key, kept, "", stamp, update);
        GetModel().LinkPresetToCharacteristics(id.mCharacteristics, key, cache.characteristics);
        GetModel().ReplacePresetProductIds(key, id.mProductIds);
    }
    catch (const std::exception&)
    {
        Log("database", LogLevel::Error, "Error on updatePresetFromFile ", id.ToString());
    }
}

// Returns the new row's key, 0 if the insert gave none, and -1 after an exception, which is
// logged. A time of 0 is replaced by the file's time or, if the file cannot be examined, by the
// present time. During a population useTransaction has no effect.
int PresetBrowserController::AddPresetToDatabase(const PresetDataId& id, const std::string& path,
                                                 const TaxonomyCache& cache, uint64_t time, bool useTransaction,
                                                 bool hidden)
{
    std::optional<ScopedTransaction> transaction;
    if (useTransaction && !mIsPopulating)
        transaction.emplace(GetModel().GetDatabase(), ScopedTransaction::Mode::Immediate);
    try
    {
        if (time == 0)
        {
            const int64_t seconds = FileSeconds(path);
            time = static_cast<uint64_t>(seconds >= 0 ? seconds : GetModel().Now());
        }
        const ResolvedKeys resolved = Resolve(id, cache);
        PresetBrowserModel::PresetKeys keys;
        keys.pack = resolved.pack;
        keys.designer = resolved.designer;
        keys.artist = resolved.artist;
        keys.legacyType = resolved.legacyType;
        keys.type = resolved.type;
        keys.subtype = resolved.subtype;
        keys.instrument = id.mInstrumentId;
        keys.part1Instrument = id.mInstrumentPart1;
        keys.part2Instrument = id.mInstrumentPart2;
        const auto variation = [this](int32_t index, int32_t instrument) {
            return instrument < 0 ? 0 : GetModel().GetOrAddVariation(index, static_cast<uint32_t>(instrument), false);
        };
        keys.variation = variation(id.mVariationIndex, id.mInstrumentId);
        keys.part1Variation = variation(id.mVariationIndexPart1, id.mInstrumentPart1);
        keys.part2Variation = variation(id.mVariationIndexPart2, id.mInstrumentPart2);
        const int key = GetModel().InsertPreset(id, keys, path, time, hidden);
        if (key != 0)
            GetModel().LinkPresetToCharacteristics(id.mCharacteristics, std::to_string(key), cache.characteristics);
        if (transaction)
            transaction->Commit();
        return key;
    }
    catch (const std::exception&)
    {
        Log("database", LogLevel::Error, "Error on addPresetFromFile ", id.ToString());
        return -1;
    }
}

// Stores a single preset outside the scan's batches. Unlike AddPresetToDatabase it lets exceptions
// reach the caller, and it takes the keys of the characteristics fresh from the model instead of
// from a cache. Without a model it returns 0.
int PresetBrowserController::AddOrUpdatePreset(const PresetDataId& id, const std::string& path, uint64_t time,
                                               bool useTransaction)
{
    if (!mModel)
        return 0;
    std::optional<ScopedTransaction> transaction;
    if (useTransaction && !mIsPopulating)
        transaction.emplace(GetModel().GetDatabase(), ScopedTransaction::Mode::Immediate);
    if (time == 0)
    {
        const int64_t seconds = FileSeconds(path);
        time = static_cast<uint64_t>(seconds >= 0 ? seconds : GetModel().Now());
    }
    const int key = GetModel().AddOrUpdatePreset(id, path, time);
    if (key != 0)
        GetModel().LinkPresetToCharacteristics(id.mCharacteristics, std::to_string(key),
                                               GetModel().GetCharacteristics());
    if (transaction)
        transaction->Commit();
    // A save while the factory bank serves in the library's place: the library's own scan may have passed it.
    if (key != 0 && mLibrary && tFilled.controller != this)
        mSavedWhileServed.push_back({id, path, time});
    return key;
}

// One transaction spans the variation rows and the preset's row, which is why AddOrUpdatePreset is
// told not to open its own. During a population there is no such transaction.
int PresetBrowserController::UpdatePresetRows(const PresetDataId& id, const std::string& path, uint64_t time)
{
    if (!mModel)
        return 0;
    std::optional<ScopedTransaction> transaction;
    if (!mIsPopulating)
        transaction.emplace(GetModel().GetDatabase(), ScopedTransaction::Mode::Immediate);
    // The variation rows first, so that the preset's row finds them.
    for (const auto& [index, instrument] :
         {std::pair {id.mVariationIndex, id.mInstrumentId}, std::pair {id.mVariationIndexPart1, id.mInstrumentPart1},
          std::pair {id.mVariationIndexPart2, id.mInstrumentPart2}})
        if (instrument > 0)
            GetModel().GetOrAddVariation(index, static_cast<uint32_t>(instrument), true);
    const int key = AddOrUpdatePreset(id, path, time, false);
    if (transaction)
        transaction->Commit();
    return key;
}

// Finds the row by the comparable path that the scan stores; a path that is not in the library
// changes nothing.
void PresetBrowserController::UpdateLastOpenTime(const std::string& path)
{
    const int64_t now = GetModel().Now();
    Database& db = GetModel().GetDatabase();
    const int key = db.ExecuteInt(
        SqlText("SELECT key_id FROM Preset_Id WHERE file_path=?", {MakeComparablePath(path, true)}));
    if (key > 0)
        db.Execute(
            SqlText("UPDATE Preset_Id SET time_last_open=? WHERE key_id = ?", {std::to_string(now), int64_t(key)}));
}

// Builds a pattern that matches the text anywhere: "Bass" gives "%bass%". Only A to Z are lowered,
// whatever the locale, and the bytes of other UTF-8 characters stay as they are. The text is
// escaped before the outer percent signs are added, so that these still act as wildcards.
std::string PresetBrowserController::MakeLikePattern(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return "%" + EscapeLikeOperand(lower) + "%";
}

std::string PresetBrowserController::ResourcesFolder() const
{
    return mSeams.resourcesFolder.empty() ? Velmora::Resources::GetInstance()->GetResourcesFolder()
                                          : mSeams.resourcesFolder;
}

// Runs in each population; the upsert replaces the description of a table and name already
// present, so a repeated run adds no second row. The file is parsed before the transaction opens,
// which keeps the write lock short.
bool PresetBrowserController::LoadDescriptions()
{
    const std::string folder = ResourcesFolder();
    // Without a resources folder there is nothing to read, and the working folder is never tried.
    if (folder.empty())
        return false;
    const fs::path file = fs::path(folder) / "descriptions.xml";
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return false;
    std::unique_ptr<xml_tools::XmlDocument> document;
    try
    {
        if (!xml_tools::LoadXmlFromFile(file, document) || !document || !document->mRoot)
            return false;
    }
    catch (const std::exception& e)
    {
        Log("database", LogLevel::Error, "Descriptions not read from ", file.string(), ": ", e.what());
        return false;
    }
    Database& db = GetModel().GetDatabase();
    ScopedTransaction transaction(db, ScopedTransaction::Mode::Immediate);
    for (auto* item = document->mRoot->first_node("item"); item; item = item->next_sibling("item"))
    {
        const std::string table = xml_tools::GetRequiredAttribute(item, "table_display_name");
        const std::string name = xml_tools::GetRequiredAttribute(item, "name");
        const std::string description = xml_tools::GetRequiredAttribute(item, "description");
        db.Execute(SqlText("INSERT INTO Descriptions (table_display_name, name, description) VALUES (?, ?, ?) "
                           "ON CONFLICT (table_display_name, name) DO UPDATE SET description = excluded.description",
                           {table, name, description}));
    }
    return transaction.Commit();
}
// An instrument's paths are collected before the first update, since RefreshVariationKeyOfFile
// writes the very column the query selects by. A row whose file cannot be read keeps its key and
// is tried again on the next call.
void PresetBrowserController::RefreshVariationKeys()
{
    for (const auto& [instrument, set] : InstrumentVariations())
    {
        std::vector<std::string> paths;
        GetModel().GetDatabase().Execute(SqlText("SELECT file_path FROM Preset_Id WHERE instrument_key = ? AND "
                                                 "instrument_variation_key_id = ?",
                                                 {int64_t(instrument), int64_t(1)}),
                                         Database::NameListCallback, &paths);
        for (const auto& path : paths)
            RefreshVariationKeyOfFile(path);
    }
}

// Reads the whole preset rather than just its identity, because UpdateVariationIndex works on the
// full record. It has to run before mVariationIndex is used to find the key. When the file cannot
// be read, the result is false and the row stays as it is.
bool PresetBrowserController::RefreshVariationKeyOfFile(const std::string& path)
{
    PresetData record;
    if (!IsPresetFileToOpen(path) ||
        !PresetData::ReadPresetFile(path, record, PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert))
        return false;
    record.UpdateVariationIndex();
    const int32_t instrument = record.mId.mInstrumentId;
    const int key = instrument < 0 ? 0
                                   : GetModel().GetOrAddVariation(record.mId.mVariationIndex,
                                                                  static_cast<uint32_t>(instrument), false);
    Database& db = GetModel().GetDatabase();
    const std::string comparable = MakeComparablePath(path, true);
    db.Execute(SqlText("UPDATE Preset_Id SET instrument_variation_key_id = ? WHERE file_path = ?",
                       {int64_t(key), comparable}));
    // For this instrument alone the mode column is rewritten too: 1 for multi, 0 for anything
    // else.
    if (instrument == 7)
        db.Execute(SqlText("UPDATE Preset_Id SET mode = ? WHERE file_path = ?",
                           {int64_t(record.mId.mMode == PresetDataId::eMode_Multi ? 1 : 0), comparable}));
    return true;
}

namespace
{
// The factory packs of a renamed instrument. The instruments with packs of their own (22, 77 and 78, 66, 60,
// 48) take their own lists, which the catalogue leaves empty.
std::vector<std::string> RenamedInstrumentPacks(uint32_t key)
{
    switch (key)
    {
    case 22:
    case 77:
    case 78:
    case 66:
    case 60:
    case 48: return {};
    default: return FactoryPacksFor(key);
    }
}
} // namespace

void PresetBrowserController::FlagRenamedInstrumentRows(const std::map<std::string, std::string>& renamed)
{
    // With no pair there is no condition, and so no statement.
    if (renamed.empty())
        return;
    // One group per renamed folder, joined by OR. SqlText carries its values along with its text,
    // so the pieces must be added in the order of their question marks: the instrument key, the
    // pack names, then the path pattern.
    SqlText conditions;
    for (const auto& [oldFolder, currentName] : renamed)
    {
        const uint32_t key = InstrumentCatalog::FindIdByDisplayName(currentName);
        if (!conditions.sql.empty())
            conditions += " OR ";
        SqlText names;
        // Two packs make "?,?". No pack makes an empty list, which SQLite accepts and which
        // matches no row.
        for (const auto& pack : RenamedInstrumentPacks(key))
            names += SqlText(names.sql.empty() ? "?" : ",?", {pack});
        conditions += SqlText("(instrument_key=?", {int64_t(key)});
        conditions += " AND pack IN(SELECT key_id FROM Packs p WHERE p.name IN (";
        conditions += names;
        conditions += SqlText(")) AND file_path LIKE ? ESCAPE '\\') ",
                              {"%preset/" + EscapeLikeOperand(oldFolder) + "/Factory/%"});
    }
    GetModel().GetDatabase().Execute(SqlText("UPDATE Preset_Id SET instrument_renamed = 1 WHERE ") + conditions);
}

// Reads again the files behind rows whose type or subtype key is 0 and rewrites those rows. All
// files are read before the names and rows are written, so a stop while reading leaves these rows
// for the next run, and no transaction of this function is open during the reading. A file that
// cannot be read keeps its row as it is.
void PresetBrowserController::FixPresetRows()
{
    FlagRenamedInstrumentRows(RenamedInstruments());
    std::vector<PresetFlagRow> rows;
    Database& db = GetModel().GetDatabase();
    db.Execute("SELECT pi.key_id, pi.file_path, pi.hide_in_browser FROM Preset_Id pi  WHERE (pi.type_v2 = 0 OR "
               "pi.subtype_v2 = 0)",
               AppendPresetFlagRow, &rows);
    if (rows.empty())
        return;
    ScannedNames names;
    for (auto& row : rows)
    {
        if (StopRequested())
            return;
        row.read = ReadIdentity(row.path, row.id, PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert);
        if (row.read)
            names.Add(row.id, false);
    }
    WriteNames(names);
    const TaxonomyCache cache = GetModel().LoadTaxonomyCache();
    ScopedTransaction transaction(db, ScopedTransaction::Mode::Immediate);
    size_t written = 0;
    for (const auto& row : rows)
    {
        if (!row.read)
            continue;
        // The -1 of a file that has vanished meanwhile is stored as 0. The row's own hidden flag
        // is passed back in, so the rewrite keeps it.
        updatePresetFromFile(row.id, row.key, cache, static_cast<uint64_t>(std::max<int64_t>(0, FileSeconds(row.path))),
                             row.hidden);
        // After rows 31, 62 and so on the work so far is committed, instead of one transaction
        // spanning the whole list.
        if (++written % 31 == 0)
            transaction.CommitAndRestart();
    }
    transaction.Commit();
}
} // namespace JuceVelmoraLib
