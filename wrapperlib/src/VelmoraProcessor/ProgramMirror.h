#pragma once
// The controller's values of a program's slot, as the audio side's mirrors take them: the values the program
// bank holds for every program alike (the VST list, then the internal list, by parameter index), and this
// program's own where they differ.
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace WrapperLib
{
class ProgramMirror
{
public:
    using Shared = std::array<std::vector<std::optional<float>>, 2>;
    // (index, with bit 31 for the internal list; value), ordered by the first; each index one the shared lists
    // hold a value for.
    using Own = std::vector<std::pair<uint32_t, float>>;
    static constexpr uint32_t kInternalBit = 0x80000000u;

    ProgramMirror(const Shared& shared, Own own) : mShared(&shared), mOwn(std::move(own)) {}

    // The program's value of the parameter; none where the program sets none. Allocates nothing.
    std::optional<float> Find(bool internal, uint32_t index) const noexcept
    {
        const auto& list = (*mShared)[internal ? 1 : 0];
        if (index >= list.size() || !list[index])
            return std::nullopt;
        const uint32_t key = index | (internal ? kInternalBit : 0u);
        size_t low = 0;
        size_t high = mOwn.size();
        while (low < high)
        {
            const size_t middle = (low + high) / 2;
            if (mOwn[middle].first < key)
                low = middle + 1;
            else
                high = middle;
        }
        return low < mOwn.size() && mOwn[low].first == key ? mOwn[low].second : *list[index];
    }

    // write(internal, index, value) for every value the program sets, each list in index order. Allocates
    // nothing.
    template <typename Write>
    void ForEach(Write&& write) const noexcept
    {
        size_t own = 0;
        for (const bool internal : {false, true})
        {
            const auto& list = (*mShared)[internal ? 1 : 0];
            for (uint32_t index = 0; index < list.size(); ++index)
            {
                if (!list[index])
                    continue;
                const uint32_t key = index | (internal ? kInternalBit : 0u);
                while (own < mOwn.size() && mOwn[own].first < key)
                    ++own;
                write(internal, index, own < mOwn.size() && mOwn[own].first == key ? mOwn[own].second : *list[index]);
            }
        }
    }

    // The values kept for this program alone.
    size_t OwnCount() const { return mOwn.size(); }

private:
    const Shared* mShared;
    Own mOwn;
};
} // namespace WrapperLib
