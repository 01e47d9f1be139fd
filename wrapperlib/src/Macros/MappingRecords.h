#pragma once
// The records of the macro and hardware mappings: what the mapping file declares (families, destinations,
// conditions, ranges, per-instrument lists) and what the manager builds per slot from the descriptors.
#include "wrapperlib/src/Params/ParamId.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace WrapperLib
{
class IParamSelectorWidget;

// Instrument identifiers 0..104 have per-instrument lists.
inline constexpr size_t kMappingInstrumentCount = 105;
// Whether the instrument is catalogued, so has per-instrument lists of its own.
constexpr bool HasMappingLists(int32_t instrument)
{
    return instrument >= 0 && static_cast<size_t>(instrument) < kMappingInstrumentCount;
}
// Where the mapping file's lists of an instrument are kept: its own for 0..104, list 0 for any other.
constexpr size_t MappingListIndex(int32_t instrument)
{
    return HasMappingLists(instrument) ? static_cast<size_t>(instrument) : 0;
}
// Limits of the fixed lists and of every walk along mappings.
inline constexpr size_t kMaxDestinationRecords = 36;
inline constexpr size_t kMaxSourceTargets = 108;
inline constexpr size_t kMaxEnvelopePoints = 32;
inline constexpr size_t kMaxEnvelopeSteps = 31;
inline constexpr int kMaxMappingDepth = 16;

// The special families: every mapping into them stores an absolute id.
inline constexpr const char* kPlainFamilyName = "__Mapped__";
inline constexpr const char* kHardwareFamilyName = "__HW_Mapped__";
inline constexpr uint32_t kSpecialFamilyType = 3;

// Destination slot values of a mapping entry.
inline constexpr int32_t kCurrentSlot = -1;
inline constexpr int32_t kAnySlot = -2;

struct MappingRange
{
    std::string mMin;
    std::string mMax;
    std::string mEnvYMin;
    std::string mEnvXMid;
    std::string mEnvYMid;
    std::string mEnvYMax;
    std::vector<std::string> mSteps;
};

// -1.0 means unset.
struct MappingCondition
{
    std::string mIf;
    float mValue = -1.0f;
    float mGreaterThan = -1.0f;
    float mLessThan = -1.0f;
    float mDiscreteValue = -1.0f;
    float mNotDiscreteValue = -1.0f;
    bool mSampleActive = false;
    std::string mParam;
    std::string mDisplayName;
    std::string mAndIf;
    float mAndDiscreteValue = -1.0f;
    float mAndNotDiscreteValue = -1.0f;
    float mAndValue = -1.0f;
    float mAndNotValue = -1.0f;
    float mAndGreaterThan = -1.0f;
    float mAndLessThan = -1.0f;
    std::string mAnd2If;
    float mAnd2Value = -1.0f;
    float mAnd2NotValue = -1.0f;
    float mAnd2DiscreteValue = -1.0f;
    float mAnd2NotDiscreteValue = -1.0f;
    std::string mElseParam;
    std::string mElseDisplayName;
    MappingRange mRange;
};

struct ControllerLayout
{
    std::string mName;
    std::string mParam;
};

struct MappingDestination
{
    std::string mName;
    std::string mDisplayName;
    std::string mDisplayParamName;
    bool mSelectable = true;
    MappingRange mRange;
    std::vector<MappingCondition> mConditions;
    std::vector<ControllerLayout> mLayouts;

    bool IsDiscrete() const { return !mRange.mSteps.empty(); }
};

struct MappingLink
{
    std::string mName;
    std::string mLinkedParam;
    float mLinkedValue = 1.0f;
    float mLinkedIfValue = -1.0f;
    std::string mLinkedParam2;
    float mLinkedValue2 = 1.0f;
    float mLinkedIfValue2 = -1.0f;
};

struct ParamNameAlias
{
    std::string mName;
    std::string mDisplayParamName;
};

struct DisplayNameRule
{
    std::string mParam;
    std::string mDisplayName;
    std::string mCondParam;
    int32_t mCondDiscreteValue = 0;
};

struct InstrumentMappingData
{
    std::vector<MappingLink> mLinks;
    std::vector<ParamNameAlias> mNames;
    std::vector<DisplayNameRule> mDisplays;
    std::vector<std::string> mBipolar;
};

struct DefaultMacro
{
    std::vector<MappingDestination> mDestinations;
    std::string mName;
    std::string mDisplayParamName;
};

struct ResolvedDestination
{
    std::string mName;
    MappingRange mRange;
};

using MappingPage = std::vector<MappingDestination>;

// One family of the mapping file, or one generated for a macro.
struct MappingEntry
{
    enum Kind : int32_t
    {
        Direct = 0,
        PerInstrument = 1,
        PerSlot = 2,
    };

    std::string mName;
    int32_t mKind = Direct;
    std::vector<MappingPage> mPages;
    bool mDefaultMapping = true;
    std::array<std::string, kControllerSlotCount> mPrefixSlot;
    int32_t mIndex = 0;
    int32_t mDestSlot = kCurrentSlot;
};

// The curve of one macro destination: a point count, then N x and N y parameters.
struct MappingEnvelope
{
    ParamId mPointCount = kNoParamId;
    std::array<ParamId, kMaxEnvelopePoints> mX {};
    std::array<ParamId, kMaxEnvelopePoints> mY {};
    uint32_t mXCount = 0;
    uint32_t mYCount = 0;
    uint64_t mTotal = 0;
    uint64_t mSteps = 0;

    bool IsComplete() const { return mTotal == 2 * mSteps + 1; }
};

struct MappingFamily
{
    std::vector<ParamId> mMappingParams;
    std::vector<ParamId> mTargets;
    std::vector<ParamId> mSources;
    std::vector<ParamId> mAmounts;
    std::vector<ParamId> mBaseValues;
    std::vector<ParamId> mTotalValues;
    std::vector<ParamId> mMinimums;
    std::vector<ParamId> mMaximums;
    std::vector<MappingEnvelope> mEnvelopes;
    int64_t mEnvelopeSteps = 0;
    std::set<std::string> mCustomTargets;
    uint32_t mType = 0;
    int32_t mDestSlot = 0;
};

struct MappableInfo
{
    const MappingEntry* mEntry = nullptr;
    std::string mName;
    std::string mMappingParam;
    uint64_t mMappingCount = 1;
    int32_t mMappedSlot = -1;
};

struct MappingIndexEntry
{
    std::string mFamily;
    size_t mPosition = 0;
    uint32_t mSlot = 0;
    int32_t mDestSlot = 0;
};

// One slot's tables.
struct SlotMapping
{
    uint32_t mSlot = kControllerSlotCount;
    int32_t mInstrument = 0;
    bool mButtonHeld = false;
    std::map<std::string, MappingFamily> mFamilies;
    std::vector<ParamId> mMacros;
    std::vector<ParamId> mMacroNames;
    std::vector<std::string> mMacroTexts;
    std::unordered_map<ParamId, MappableInfo> mSources;
    std::map<ParamId, std::vector<IParamSelectorWidget*>> mWidgets;
    std::set<ParamId> mListened;
    std::unordered_map<ParamId, MappingIndexEntry> mMappingIndex;
};

// One mapping of a source with its companions (-1: none).
struct DestinationRecord
{
    ParamId mSource = kNoParamId;
    float mValue = -1.0f;
    ParamId mBaseValue = kNoParamId;
    ParamId mTotalValue = kNoParamId;
    ParamId mMinimum = kNoParamId;
    ParamId mMaximum = kNoParamId;
    ParamId mAmount = kNoParamId;
    MappingEnvelope mEnvelope;
};

// At most kMaxDestinationRecords records; a full list drops further ones and counts them.
class DestinationRecordList
{
public:
    bool Add(const DestinationRecord& record)
    {
        if (mCount == kMaxDestinationRecords)
        {
            ++mDropped;
            return false;
        }
        mRecords[mCount++] = record;
        return true;
    }
    size_t Size() const { return mCount; }
    size_t Dropped() const { return mDropped; }
    const DestinationRecord& operator[](size_t i) const { return mRecords[i]; }
    const DestinationRecord* begin() const { return mRecords.data(); }
    const DestinationRecord* end() const { return mRecords.data() + mCount; }

private:
    std::array<DestinationRecord, kMaxDestinationRecords> mRecords {};
    size_t mCount = 0;
    size_t mDropped = 0;
};

struct DestinationLocation
{
    MappingFamily* mFamily = nullptr;
    size_t mPosition = 0;
};
} // namespace WrapperLib
