#pragma once
// What the plug-in sets itself when the host moves one of its list parameters to another item (an effect
// type's mix and switches): the engine side applies it in the host's own block, at the point of that edit, so
// that a later host edit of the same parameter comes after it. Built on the control side before the audio
// starts, read only afterwards.
#include "wrapperlib/src/Params/ParamId.h"

#include <cstddef>
#include <vector>

namespace WrapperLib
{
class HostEditFollowUps
{
public:
    struct Write
    {
        ParamId mId = kNoParamId;
        float mValue = 0.0f;
    };
    struct Source
    {
        ParamId mId = kNoParamId;
        // While this parameter is on (0.5 and above) nothing is written; kNoParamId: none.
        ParamId mBypass = kNoParamId;
        // One list per item of the source, in item order: what moving to that item writes, in order. A source
        // without items has one list.
        std::vector<std::vector<Write>> mItems;
    };

    // A second source of the same id is ignored.
    void Add(Source source);
    bool Empty() const { return mSources.empty(); }
    // Null when the id is no source.
    const Source* Find(ParamId id) const;
    // The writes for the value, the item it designates; null for no source.
    const std::vector<Write>* WritesFor(const Source& source, float value) const;
    // The position of a written parameter among all the written ones (sorted by id); -1 when none writes it.
    int TargetIndex(ParamId id) const;
    size_t TargetCount() const { return mTargets.size(); }

private:
    std::vector<Source> mSources;
    std::vector<ParamId> mTargets;
};
} // namespace WrapperLib
