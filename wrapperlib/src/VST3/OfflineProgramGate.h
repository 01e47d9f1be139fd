#pragma once
// Offline rendering (a DAW's export or freewheel bounce) goes as fast as the host can: a program change the
// host sent in a block is loaded before the next block renders. The processing side notes the programs its
// block asked for; at the block's end it waits until the controller has taken each of them and no preset load
// is left in flight.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace WrapperLib
{
class OfflineProgramGate
{
public:
    static constexpr int kChannels = 16;
    static constexpr std::chrono::milliseconds kLongestWait {10000};

    OfflineProgramGate()
    {
        for (auto& taken : mTaken)
            taken.store(-1);
    }

    // Processing side: the block asked for the program (0 to 127) on the channel (0 to 15).
    void NoteRequest(int channel, int program)
    {
        if (channel >= 0 && channel < kChannels && program >= 0 && program <= 127)
            mWanted[static_cast<size_t>(channel)] = program;
    }
    bool HasRequests() const
    {
        return std::any_of(mWanted.begin(), mWanted.end(), [](int program) { return program >= 0; });
    }
    // Processing side: forgets the requests without waiting.
    void Drop() { mWanted.fill(-1); }

    // Processing side, at the block's end: sleeps until every request is taken and `idle` answers true, at most
    // `limit`. False when the time ran out. The requests are forgotten either way.
    template <typename Idle>
    bool Wait(const Idle& idle, std::chrono::milliseconds limit = kLongestWait)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        bool settled = false;
        while (!(settled = AllTaken() && idle()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        Drop();
        return settled;
    }

    // Control side, once it is done with a program request of the channel: loading it, already playing it, or
    // refusing it.
    void NoteTaken(int channel, int program)
    {
        if (channel >= 0 && channel < kChannels)
            mTaken[static_cast<size_t>(channel)].store(program, std::memory_order_release);
    }

private:
    bool AllTaken() const
    {
        for (size_t c = 0; c < mWanted.size(); ++c)
            if (mWanted[c] >= 0 && mTaken[c].load(std::memory_order_acquire) != mWanted[c])
                return false;
        return true;
    }

    std::array<int, kChannels> mWanted = MakeNone();
    std::array<std::atomic<int>, kChannels> mTaken;

    static std::array<int, kChannels> MakeNone()
    {
        std::array<int, kChannels> none {};
        none.fill(-1);
        return none;
    }
};
} // namespace WrapperLib
