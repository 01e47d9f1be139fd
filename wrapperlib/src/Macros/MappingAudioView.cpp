/*
 * Holds a flattened snapshot of the macro mappings and computes from it the values that targets
 * take. A rebuild runs Clear, the Add calls, then Finish, whose sorting the binary searches rely
 * on. Evaluation adds the contributions of a target's records to its base value, and
 * EvaluateMacroOffline also follows targets that are sources themselves. The publisher hands whole
 * views between threads: BeginWrite and EndWrite bracket a rebuild, Acquire and Release bracket a
 * read.
 */
#include "wrapperlib/src/Macros/MappingAudioView.h"

#include "basictools/InterpolateCurve.h"

#include <algorithm>

namespace WrapperLib
{
void MappingAudioView::Clear()
{
    mBaseValues.clear();
    mTargets.clear();
    mRecords.clear();
    mSources.clear();
    mSourceTargets.clear();
    mLinks.clear();
    mDropped = 0;
}

// Appends the records as one contiguous run and keeps its start and length, so Finish can reorder
// the targets without moving any record.
void MappingAudioView::AddTarget(ParamId target, bool twoState, const DestinationRecordList& records)
{
    Target entry {target, twoState, static_cast<uint32_t>(mRecords.size()), 0};
    for (const DestinationRecord& record : records)
    {
        mRecords.push_back({record.mSource, record.mAmount, record.mMinimum, record.mEnvelope});
        ++entry.mCount;
    }
    mDropped += records.Dropped();
    mTargets.push_back(entry);
}

void MappingAudioView::Finish()
{
    std::sort(mTargets.begin(), mTargets.end(), [](const Target& a, const Target& b) { return a.mId < b.mId; });
    std::vector<std::pair<ParamId, ParamId>> pairs;
    for (const Target& target : mTargets)
        for (uint32_t i = 0; i < target.mCount; ++i)
            pairs.emplace_back(mRecords[target.mFirst + i].mSource, target.mId);
    // Several records of one source on one target collapse to a single pair, so evaluation visits
    // that target once and still sums all its records.
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    for (const auto& [source, target] : pairs)
    {
        if (mSources.empty() || mSources.back().mSource != source)
            mSources.push_back({source, static_cast<uint32_t>(mSourceTargets.size()), 0});
        // As the pairs are sorted, the targets dropped beyond the limit are those with the highest
        // ids.
        if (mSources.back().mCount == kMaxSourceTargets)
        {
            ++mDropped;
            continue;
        }
        mSourceTargets.push_back(target);
        ++mSources.back().mCount;
    }
    // Pairs sort by id and then by their second member, so an id added twice is found with its
    // smallest value.
    std::sort(mBaseValues.begin(), mBaseValues.end());
    std::sort(mLinks.begin(), mLinks.end());
}

ParamId MappingAudioView::LinkedTarget(ParamId source) const
{
    const auto it = std::lower_bound(
        mLinks.begin(), mLinks.end(), source,
        [](const std::pair<ParamId, ParamId>& link, ParamId key) { return link.first < key; });
    return it != mLinks.end() && it->first == source ? it->second : kNoParamId;
}

float MappingAudioView::DestinationOffset(ParamId target, const IMappingValues& values) const
{
    const Target* entry = FindTarget(target);
    if (entry == nullptr)
        return 0.0f;
    float sum = 0.0f;
    for (uint32_t i = 0; i < entry->mCount; ++i)
    {
        const Record& record = mRecords[entry->mFirst + i];
        sum += Contribution(record, entry->mTwoState, values.Get(record.mSource), values);
    }
    return sum;
}

size_t MappingAudioView::CopyBaseValues(BaseValue* out, size_t capacity) const
{
    const size_t count = std::min(capacity, mBaseValues.size());
    std::copy_n(mBaseValues.begin(), count, out);
    return count;
}

bool MappingAudioView::FindBaseValue(ParamId id, float& out) const
{
    const auto it = std::lower_bound(mBaseValues.begin(), mBaseValues.end(), id,
                                     [](const BaseValue& entry, ParamId key) { return entry.first < key; });
    if (it == mBaseValues.end() || it->first != id)
        return false;
    out = it->second;
    return true;
}

const MappingAudioView::Target* MappingAudioView::FindTarget(ParamId id) const
{
    const auto it = std::lower_bound(mTargets.begin(), mTargets.end(), id,
                                     [](const Target& entry, ParamId key) { return entry.mId < key; });
    return it != mTargets.end() && it->mId == id ? &*it : nullptr;
}

float MappingAudioView::Contribution(const Record& record, bool twoState, float sourceValue,
                                     const IMappingValues& values)
{
    if (record.mSource == kNoParamId || record.mAmount == kNoParamId)
        return 0.0f;
    // An amount of 0..1 becomes a signed depth: 0.5 gives 0, 0.75 gives 0.5, and 0 gives -1, which
    // subtracts the source.
    const float depth = (values.Get(record.mAmount) - 0.5f) * 2.0f;
    const MappingEnvelope& envelope = record.mEnvelope;
    const uint32_t points = std::min(envelope.mXCount, envelope.mYCount);
    uint32_t segments = 0;
    if (points > 0 && envelope.mPointCount != kNoParamId)
    {
        const float scaled = static_cast<float>(points) * values.Get(envelope.mPointCount);
        // With 32 points and a count value of 0.1, 3.2 is cut to 3 segments. The cap at points - 1
        // keeps the read of point i + 1 within the curve; zero segments leave the source value
        // unshaped.
        segments = scaled > 0.0f ? std::min(static_cast<uint32_t>(scaled), points - 1) : 0;
    }
    float f = sourceValue;
    for (uint32_t i = 0; i < segments; ++i)
    {
        const float x0 = values.Get(envelope.mX[i]);
        const float x1 = values.Get(envelope.mX[i + 1]);
        const float y0 = values.Get(envelope.mY[i]);
        const float y1 = values.Get(envelope.mY[i + 1]);
        if (x0 == x1)
            continue;
        // Segments are half-open, so a value on a shared point belongs to the segment starting
        // there. A source of exactly 1.0 fits no segment, hence the extra branch for a curve
        // ending at 1. A value outside the segments passes through unchanged.
        if (sourceValue >= x0 && sourceValue < x1)
            f = twoState ? y0 : InterpolateCurve(x0, y0, x1, y1, sourceValue, 0.0f);
        else if (sourceValue == 1.0f && x1 == 1.0f)
            f = y1;
    }
    return f * depth;
}

float MappingAudioView::ComputeDestination(ParamId target, const IMappingValues& values) const
{
    float base = 0.0f;
    if (!FindBaseValue(target, base))
        base = values.Get(target);
    // Without records the base is returned unclamped; otherwise base 0.6 and offset 0.7 give 1.0.
    if (FindTarget(target) == nullptr)
        return base;
    return std::clamp(base + DestinationOffset(target, values), 0.0f, 1.0f);
}

size_t MappingAudioView::EvaluateMacroOffline(ParamId source, float value, const IMappingValues& values,
                                              BaseValueList& bases, BaseValue* out, size_t capacity) const
{
    size_t written = 0;
    EvaluateTargets(source, value, values, bases, out, capacity, written, 0);
    return written;
}

// Handles one source and calls itself for its targets, sharing out and written, so capacity bounds
// the whole walk. Only the source being followed uses the new value; other sources are read from
// values, even when this walk has already written a result for them.
void MappingAudioView::EvaluateTargets(ParamId source, float value, const IMappingValues& values, BaseValueList& bases,
                                       BaseValue* out, size_t capacity, size_t& written, int depth) const
{
    const auto it = std::lower_bound(mSources.begin(), mSources.end(), source,
                                     [](const SourceTargets& entry, ParamId key) { return entry.mSource < key; });
    if (it == mSources.end() || it->mSource != source)
        return;
    for (uint32_t t = 0; t < it->mCount && written < capacity; ++t)
    {
        const Target* target = FindTarget(mSourceTargets[it->mFirst + t]);
        if (target == nullptr)
            continue;
        const Record* first = mRecords.data() + target->mFirst;
        const Record* last = first + target->mCount;
        const Record* own = std::find_if(first, last, [source](const Record& r) { return r.mSource == source; });
        float base = 0.0f;
        // A record without an amount contributes nothing to the sum; instead the source's value
        // replaces the base, even one the caller's list already held.
        if (own != last && own->mAmount == kNoParamId)
        {
            base = value;
            bases.Store(target->mId, base);
        }
        else if (const BaseValue* stored = bases.Find(target->mId))
        {
            base = stored->second;
        }
        else
        {
            // On first touch the base is the minimum parameter if the record has one, else the
            // target's current value. Storing it lets a later evaluation with the same list start
            // from the same base after those values change.
            base = own != last && own->mMinimum != kNoParamId ? values.Get(own->mMinimum) : values.Get(target->mId);
            bases.Store(target->mId, base);
        }
        float sum = 0.0f;
        // Base 0.2 with a source at 0.75 and amount 0.75, without an envelope, adds 0.75 * 0.5 =
        // 0.375 and gives 0.575.
        for (const Record* record = first; record != last; ++record)
            sum += Contribution(*record, target->mTwoState,
                                record->mSource == source ? value : values.Get(record->mSource), values);
        const float effective = std::clamp(base + sum, 0.0f, 1.0f);
        out[written++] = {target->mId, effective};
        // One-to-one sources receive the base, not the effective value, so the contributions of
        // other records do not flow back into them.
        for (const Record* record = first; record != last && written < capacity; ++record)
            if (record->mSource != kNoParamId && record->mAmount == kNoParamId)
                out[written++] = {record->mSource, base};
        // A loop of mappings ends at the depth every walk along mappings stops at.
        if (depth < kMaxMappingDepth)
            EvaluateTargets(target->mId, effective, values, bases, out, capacity, written, depth + 1);
    }
}

BaseValue* BaseValueList::Find(ParamId id) const
{
    BaseValue* const end = mData + mCount;
    BaseValue* const found = std::find_if(mData, end, [id](const BaseValue& entry) { return entry.first == id; });
    return found != end ? found : nullptr;
}

void BaseValueList::Store(ParamId id, float value)
{
    if (BaseValue* entry = Find(id))
        entry->second = value;
    else if (mCount < mCapacity)
        mData[mCount++] = {id, value};
}

// Picks the view that is not current, or view 0 before the first publication. A reused view still
// holds its earlier contents, so the caller must Clear it before adding.
MappingAudioView* MappingViewPublisher::BeginWrite()
{
    const int front = mFront.load(std::memory_order_seq_cst);
    const int idle = front < 0 ? 0 : 1 - front;
    if (mReaders[static_cast<size_t>(idle)].load(std::memory_order_seq_cst) != 0)
        return nullptr;
    mWriting = idle;
    return &mViews[static_cast<size_t>(idle)];
}

void MappingViewPublisher::EndWrite()
{
    if (mWriting >= 0)
        mFront.store(mWriting, std::memory_order_seq_cst);
    mWriting = -1;
}

const MappingAudioView* MappingViewPublisher::Acquire()
{
    // The GUI side flips at most once per rebuild, so this settles at once in practice.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const int front = mFront.load(std::memory_order_seq_cst);
        if (front < 0)
            return nullptr;
        std::atomic<int>& readers = mReaders[static_cast<size_t>(front)];
        readers.fetch_add(1, std::memory_order_seq_cst);
        // The index is read again after counting: if it moved in between, the writer may have seen
        // a zero count and be rewriting this view, so it must be given back unread.
        if (mFront.load(std::memory_order_seq_cst) == front)
            return &mViews[static_cast<size_t>(front)];
        readers.fetch_sub(1, std::memory_order_seq_cst);
    }
    return nullptr;
}

// Call once per successful Acquire; until then the count stays above zero and BeginWrite cannot
// reuse the view.
void MappingViewPublisher::Release(const MappingAudioView* view)
{
    if (view == &mViews[0] || view == &mViews[1])
        mReaders[static_cast<size_t>(view - mViews.data())].fetch_sub(1, std::memory_order_seq_cst);
}
} // namespace WrapperLib
