/*
 * Keeps one process-wide list of typeface names, made by a worker thread or by the first caller
 * that needs it. The free functions forward to a single Listing, where mJoinMutex serialises
 * starting and joining the worker and mMutex covers the list and its flag. Where both are held,
 * mJoinMutex is taken first; the worker takes only mMutex, so a thread can join it while holding
 * the other.
 */
#include "jucevelmoralib/src/graphics/SystemTypefaces.h"

#include "basictools/CLog.h"

#include <juce_graphics/juce_graphics.h>

#include <mutex>
#include <system_error>
#include <thread>

namespace JuceVelmoraLib::SystemTypefaces
{
namespace
{
std::vector<std::string> ListNames()
{
    std::vector<std::string> names;
    for (const auto& name : juce::Font::findAllTypefaceNames())
        names.push_back(name.toStdString());
    return names;
}

class Listing
{
public:
    // Destroying a std::thread that is still joinable terminates the process, so the worker is
    // joined first.
    ~Listing() { Wait(); }

    void Start()
    {
        const std::lock_guard joining(mJoinMutex);
        // A worker that has finished stays joinable until Wait joins it, so this also covers a
        // list already made but not yet waited for.
        if (mWorker.joinable())
            return;
        {
            const std::lock_guard lock(mMutex);
            if (mListed)
                return;
        }
        try
        {
            mWorker = std::thread([this] {
                try
                {
                    // Listed before the lock is taken, so that mMutex is held only to hand the
                    // names over.
                    std::vector<std::string> names = ListNames();
                    const std::lock_guard lock(mMutex);
                    mNames = std::move(names);
                    mListed = true;
                }
                catch (const std::exception&)
                {
                    // Left unlisted: the first caller of Names lists them.
                }
            });
        }
        catch (const std::system_error& e)
        {
            // mWorker stays empty and mListed false, so Names makes the list on its caller's
            // thread.
            CLOG("gui", LogLevel::Warning, "The typeface list is made when first needed: ", e.what());
        }
    }

    // Every caller returns only once the worker ended.
    void Wait()
    {
        const std::lock_guard joining(mJoinMutex);
        if (mWorker.joinable())
            mWorker.join();
    }

    bool Started()
    {
        {
            const std::lock_guard joining(mJoinMutex);
            if (mWorker.joinable())
                return true;
        }
        const std::lock_guard lock(mMutex);
        return mListed;
    }

    const std::vector<std::string>& Names()
    {
        Wait();
        const std::lock_guard lock(mMutex);
        // Still unlisted when no worker ran or its listing threw. The lock is held while listing,
        // so a second caller waits and then finds the list made.
        if (!mListed)
        {
            mNames = ListNames();
            mListed = true;
        }
        return mNames;
    }

private:
    // Guards the worker; mMutex guards the list, which the worker fills.
    std::mutex mJoinMutex;
    std::thread mWorker;
    std::mutex mMutex;
    bool mListed = false;
    std::vector<std::string> mNames;
};

Listing& TheListing()
{
    static Listing listing;
    return listing;
}
} // namespace

void StartListing()
{
    TheListing().Start();
}

void Wait()
{
    TheListing().Wait();
}

bool Started()
{
    return TheListing().Started();
}

const std::vector<std::string>& Names()
{
    return TheListing().Names();
}
} // namespace JuceVelmoraLib::SystemTypefaces
