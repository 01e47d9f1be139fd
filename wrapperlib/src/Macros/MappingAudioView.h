#pragma once
// The audio side's copy of the mappings: base values, the destination records of every target and the
// targets of every source, rebuilt on the GUI thread and published double-buffered. Reading never
// allocates, locks or throws.
#include "wrapperlib/src/Macros/MappingRecords.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace WrapperLib
{
// The values the audio side evaluates against (the caller's value tables).
class IMappingValues
{
public:
    virtual ~IMappingValues() = default;
    virtual float Get(ParamId id) const = 0;
};

using BaseValue = std::pair<ParamId, float>;

// The caller's copy of the base values, in storage it owns: an evaluation reads it and completes it.
struct BaseValueList
{
    BaseValue* mData = nullptr;
    size_t mCount = 0;
    size_t mCapacity = 0;

    // The entry of the id, null when the list has none.
    BaseValue* Find(ParamId id) const;
    // Replaces the id's entry or appends one; a full list takes no new id.
    void Store(ParamId id, float value);
};

class MappingAudioView
{
public:
    struct Record
    {
        ParamId mSource = kNoParamId;
        ParamId mAmount = kNoParamId;
        ParamId mMinimum = kNoParamId;
        MappingEnvelope mEnvelope;
    };
    struct Target
    {
        ParamId mId = kNoParamId;
        bool mTwoState = false;
        uint32_t mFirst = 0;
        uint32_t mCount = 0;
    };
    struct SourceTargets
    {
        ParamId mSource = kNoParamId;
        uint32_t mFirst = 0;
        uint32_t mCount = 0;
    };

    // GUI thread: empties the view, keeping its capacity.
    void Clear();
    // GUI thread, in ascending target order; records beyond the limit are dropped and counted.
    void AddTarget(ParamId target, bool twoState, const DestinationRecordList& records);
    void AddBaseValue(ParamId id, float value) { mBaseValues.emplace_back(id, value); }
    // GUI thread: a source that drives one mapped parameter directly (a plain link).
    void AddLink(ParamId source, ParamId target) { mLinks.push_back({source, target}); }
    // GUI thread, once every target is added: the per-source lists.
    void Finish();

    // Any thread, without allocating: copies up to capacity base values, answers how many were copied.
    size_t CopyBaseValues(BaseValue* out, size_t capacity) const;
    bool FindBaseValue(ParamId id, float& out) const;
    // The effective value of a target: its base plus every record's contribution, clamped to 0..1. A target
    // without records answers its base value (or the current value when it has none).
    float ComputeDestination(ParamId target, const IMappingValues& values) const;
    // The effective values of the source's targets with the source at value, without allocating: (target, value)
    // pairs, each followed by (source, base) for its plain one-to-one records, and a target that is a source
    // itself followed by its own targets at its value. The bases come from the caller's list, which keeps those
    // the evaluation chose. At most capacity pairs; answers how many were written.
    size_t EvaluateMacroOffline(ParamId source, float value, const IMappingValues& values, BaseValueList& bases,
                                BaseValue* out, size_t capacity) const;

    // The parameter a plain link drives, kNoParamId when the source is no link.
    ParamId LinkedTarget(ParamId source) const;
    // The sum of every record's contribution to a target, without its base value.
    float DestinationOffset(ParamId target, const IMappingValues& values) const;

    size_t TargetCount() const { return mTargets.size(); }

    // The contribution of one record with the source at sourceValue.
    static float Contribution(const Record& record, bool twoState, float sourceValue, const IMappingValues& values);

private:
    const Target* FindTarget(ParamId id) const;
    void EvaluateTargets(ParamId source, float value, const IMappingValues& values, BaseValueList& bases,
                         BaseValue* out, size_t capacity, size_t& written, int depth) const;

    std::vector<BaseValue> mBaseValues;
    std::vector<Target> mTargets;
    std::vector<Record> mRecords;
    std::vector<SourceTargets> mSources;
    std::vector<ParamId> mSourceTargets;
    std::vector<std::pair<ParamId, ParamId>> mLinks;
    size_t mDropped = 0;
};

// Two views behind an atomic index. The GUI thread writes the view no reader holds; each reader (one per
// processing thread) counts itself on the view it reads before reading it.
class MappingViewPublisher
{
public:
    // GUI thread: null when the audio side may still read the idle view (try again later).
    MappingAudioView* BeginWrite();
    // GUI thread: makes the written view the current one.
    void EndWrite();
    // Audio side: the current view, null before the first publication. Valid until released.
    const MappingAudioView* Acquire();
    // Audio side: the acquired view is no longer read (a null view is ignored).
    void Release(const MappingAudioView* view);

private:
    std::array<MappingAudioView, 2> mViews;
    std::atomic<int> mFront {-1};
    std::array<std::atomic<int>, 2> mReaders {};
    int mWriting = -1;
};
} // namespace WrapperLib
