/*
 * Locates the tuning library on disk, binds its entry points and forwards tuning queries to them.
 * Construction does all the loading: candidate paths are tried in folder order, and the first
 * library that opens settles the outcome. The query methods test only their own function pointer,
 * which stays null unless Load found every required call, so an unconnected instance gives neutral
 * answers. Destruction balances the registration made by Load.
 */
#include "engine/core/MtsEspClient.h"

#include "basictools/CLog.h"
#include "platform/KnownFolders.h"

#include <cmath>
#include <sys/stat.h>

namespace Processor
{
namespace mtsesp
{
std::vector<std::string> LibraryCandidates(const std::vector<std::string>& folders)
{
    std::vector<std::string> paths;
    for (std::string folder : folders)
    {
        // The empty test comes first because front() on an empty string is undefined.
        if (folder.empty() || folder.front() != '/')
            continue;
        // Strips every trailing slash, so "/a//" gives "/a/libMTS.so"; the root "/" shrinks to an
        // empty string and gives "/libMTS.so".
        while (!folder.empty() && folder.back() == '/')
            folder.pop_back();
        paths.push_back(folder + "/" + kLibraryFileName);
    }
    return paths;
}
} // namespace mtsesp

namespace
{
bool IsRegularFile(const std::string& path)
{
    struct stat info
    {};
    // stat follows symbolic links, so a link to a regular file passes, while a directory or an
    // absent path does not.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

template <typename Fn>
Fn Resolve(const platform::SharedLibrary& library, const char* name, std::string& missing)
{
    void* symbol = library.FindSymbol(name);
    // Names of absent symbols gather in one comma-separated list, so a single log line can report
    // them all.
    if (symbol == nullptr)
        missing += missing.empty() ? name : std::string(", ") + name;
    return reinterpret_cast<Fn>(symbol);
}

void LogToProcessLogger(int level, const std::string& message)
{
    CLOG("audio_engine", level, message);
}
} // namespace

MtsEspClient::MtsEspClient() : MtsEspClient(platform::CommonFilesFolders(), LogToProcessLogger) {}

MtsEspClient::MtsEspClient(const std::vector<std::string>& folders, LogSink log)
{
    Load(folders, log);
}

void MtsEspClient::Load(const std::vector<std::string>& folders, const LogSink& log)
{
    const auto report = [&log](int level, const std::string& message) {
        if (log)
            log(level, message);
    };

    // Collects only files that exist but do not open; absent files are skipped silently. An empty
    // string at the end therefore means nothing was found, which is logged as Info and not as
    // Warning.
    std::string failures;
    for (const std::string& path : mtsesp::LibraryCandidates(folders))
    {
        if (!IsRegularFile(path))
            continue;
        if (!mLibrary.Open(path))
        {
            failures += " (" + path + ": " + mLibrary.ErrorText() + ")";
            continue;
        }

        // The first library that opens decides: all required calls present, or equal temperament.
        std::string missing;
        // The pointers stay in locals until all four are known, so no member is left pointing into
        // a library that is closed again.
        const auto registerClient = Resolve<mtsesp::RegisterClientFn>(mLibrary, mtsesp::kRegisterClient, missing);
        const auto hasMaster = Resolve<mtsesp::HasMasterFn>(mLibrary, mtsesp::kHasMaster, missing);
        const auto shouldFilter = Resolve<mtsesp::ShouldFilterNoteFn>(mLibrary, mtsesp::kShouldFilterNote, missing);
        const auto ratio = Resolve<mtsesp::RetuningAsRatioFn>(mLibrary, mtsesp::kRetuningAsRatio, missing);
        if (!missing.empty())
        {
            mLibrary.Close();
            report(LogLevel::Warning,
                   "MTS-ESP library " + path + " lacks " + missing + "; using twelve-tone equal temperament");
            return;
        }

        // The deregister call is optional, so its absence goes into a string that nothing reads.
        std::string unused;
        mDeregister = Resolve<mtsesp::DeregisterClientFn>(mLibrary, mtsesp::kDeregisterClient, unused);
        mShouldFilter = shouldFilter;
        mRatio = ratio;
        mHasMaster = hasMaster;
        mPath = path;
        registerClient();
        report(LogLevel::Info, "MTS-ESP library " + path + " loaded");
        return;
    }
    report(failures.empty() ? LogLevel::Info : LogLevel::Warning,
           "MTS-ESP library not loaded" + failures + "; using twelve-tone equal temperament");
}

MtsEspClient::~MtsEspClient()
{
    // Runs before mLibrary is destroyed, since members go after the destructor body.
    if (mHasMaster != nullptr && mDeregister != nullptr)
        mDeregister();
}

bool MtsEspClient::HasMaster() const
{
    return mHasMaster != nullptr && mHasMaster();
}

bool MtsEspClient::ShouldFilterNote(uint8_t note, uint8_t channel) const
{
    // The bounds also keep the casts to char within 0..127, whether char is signed or not.
    if (mShouldFilter == nullptr || note > 127 || channel > 15)
        return false;
    return mShouldFilter(static_cast<char>(note), static_cast<char>(channel));
}

double MtsEspClient::GetNoteRatio(uint8_t note, uint8_t channel) const
{
    if (mRatio == nullptr || note > 127 || channel > 15)
        return 1.0;
    const double ratio = mRatio(static_cast<char>(note), static_cast<char>(channel));
    // A ratio that cannot be a frequency factor leaves the note untuned.
    return std::isfinite(ratio) && ratio > 0.0 ? ratio : 1.0;
}

std::unique_ptr<IMicrotuningClient> CreateMicrotuningClient()
{
    return std::make_unique<MtsEspClient>();
}
} // namespace Processor
