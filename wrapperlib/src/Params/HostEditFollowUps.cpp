/*
 * Keeps the sources in the order they were added and, beside them, a sorted list of the ids they
 * write, which gives each written parameter a dense index. A later Add can shift the indices of
 * earlier targets, so TargetIndex results hold only once the last source is in.
 */
#include "wrapperlib/src/Params/HostEditFollowUps.h"

#include "wrapperlib/src/Params/BaseParameter.h"

#include <algorithm>

namespace WrapperLib
{
void HostEditFollowUps::Add(Source source)
{
    if (source.mId == kNoParamId || source.mItems.empty() || Find(source.mId) != nullptr)
        return;
    // Ids already present are skipped, which keeps mTargets sorted and unique for TargetIndex:
    // writes to 30, 10 and 30 leave {10, 30}, where 30 has index 1.
    for (const std::vector<Write>& item : source.mItems)
        for (const Write& write : item)
            if (!std::binary_search(mTargets.begin(), mTargets.end(), write.mId))
                mTargets.insert(std::upper_bound(mTargets.begin(), mTargets.end(), write.mId), write.mId);
    mSources.push_back(std::move(source));
}

const HostEditFollowUps::Source* HostEditFollowUps::Find(ParamId id) const
{
    for (const Source& source : mSources)
        if (source.mId == id)
            return &source;
    return nullptr;
}

const std::vector<HostEditFollowUps::Write>* HostEditFollowUps::WritesFor(const Source& source, float value) const
{
    if (source.mItems.empty())
        return nullptr;
    const int count = static_cast<int>(source.mItems.size());
    return &source.mItems[static_cast<size_t>(count > 1 ? DiscreteItemIndex(count, value) : 0)];
}

int HostEditFollowUps::TargetIndex(ParamId id) const
{
    const auto found = std::lower_bound(mTargets.begin(), mTargets.end(), id);
    return found != mTargets.end() && *found == id ? static_cast<int>(found - mTargets.begin()) : -1;
}
} // namespace WrapperLib
