/*
 * Turns a drive setting number from 0 to 27 into parameter writes on the drive slot, and sets up
 * the slot's eight drive types when it is constructed. A constant table gives each setting its
 * type plus either a curve with a drive range or one sub-setting value. ApplyDriveSetting reads
 * the table, and for curve entries SetMultiDistDriveRange first remaps the multi-curve drive.
 * Parameter writes for a setting respect a mask of flat indices, so a caller can hold chosen
 * values. The constructor links the shared drive knob to the types' own drive parameters.
 */
#include "engine/distortion/MainDistoVariant.h"

#include "engine/distortion/LeafParameter.h"

#include <cstdint>
#include <span>
#include <string>
#include <tuple>

namespace Processor
{
namespace
{
struct DriveSetting
{
    uint32_t mType;
    // Curve 0 is a real curve, so the marker for "no curve" has to be negative.
    int mCurve;      // multi-curve: the curve number; -1 otherwise
    bool mRangeB;    // multi-curve: range B, else range A
    float mSubValue; // plain value of the type's sub-setting; unused when mSubIndex is kNoSub
    uint32_t mSubIndex;
};

constexpr uint32_t kNoSub = UINT32_MAX;

constexpr DriveSetting MultiCurve(int curve, bool rangeB)
{
    return {MainDistoVariant::kMultiCurve, curve, rangeB, 0.0f, kNoSub};
}
constexpr DriveSetting Plain(uint32_t type)
{
    return {type, -1, false, 0.0f, kNoSub};
}
constexpr DriveSetting WithSub(uint32_t type, uint32_t index, float value)
{
    return {type, -1, false, value, index};
}

// Indexed by setting number, so the order is part of the interface: setting 14 is curve 9 in range
// B, setting 20 is germanium with preamp type 1. The array size is fixed, and a missing entry
// would still compile: it would be zero-filled and act as curve 0 in range A.
constexpr std::array<DriveSetting, MainDistoVariant::kDriveSettingCount> kDriveSettings = {
    Plain(MainDistoVariant::kPlate),
    MultiCurve(1, false),
    MultiCurve(2, false),
    MultiCurve(0, false),
    MultiCurve(3, false),
    MultiCurve(4, false),
    MultiCurve(5, false),
    MultiCurve(6, false),
    MultiCurve(8, false),
    MultiCurve(10, false),
    MultiCurve(11, false),
    MultiCurve(12, false),
    MultiCurve(14, true),
    MultiCurve(13, true),
    MultiCurve(9, true),
    WithSub(MainDistoVariant::kWavefolder, MainDistoVariant::kWavefolderType, 0.0f),
    WithSub(MainDistoVariant::kWavefolder, MainDistoVariant::kWavefolderType, 1.0f),
    MultiCurve(7, true),
    MultiCurve(15, true),
    Plain(MainDistoVariant::kRectifier),
    WithSub(MainDistoVariant::kGermanium, MainDistoVariant::kGermaniumPreampType, 1.0f),
    WithSub(MainDistoVariant::kGermanium, MainDistoVariant::kGermaniumPreampType, 0.0f),
    Plain(MainDistoVariant::kTransistor),
    WithSub(MainDistoVariant::kRampart, MainDistoVariant::kRampartType, 0.0f),
    WithSub(MainDistoVariant::kRampart, MainDistoVariant::kRampartType, 1.0f),
    WithSub(MainDistoVariant::kRampart, MainDistoVariant::kRampartType, 2.0f),
    WithSub(MainDistoVariant::kRampart, MainDistoVariant::kRampartType, 3.0f),
    Plain(MainDistoVariant::kTape),
};

// The limits are stored beside the mapper because the parameter record holds both, and the two
// must agree.
MainDistoVariant::MultiDistDriveRange MakeRange(float minimum, float maximum, float stagingIn, float stagingOut)
{
    return {MappingTools::PotardMapper(minimum, maximum, MappingTools::kMappingLinear, 1.0f), minimum, maximum,
            stagingIn, stagingOut};
}
} // namespace

const MainDistoVariant::MultiDistDriveRange& MainDistoVariant::RangeA()
{
    static const MultiDistDriveRange range = MakeRange(-12.0f, 48.0f, 0.0f, 0.0f);
    return range;
}

const MainDistoVariant::MultiDistDriveRange& MainDistoVariant::RangeB()
{
    // The same knob position lands on different plain values in the two ranges: at 0.25, range A
    // gives -12 + 0.25 * 60 = 3 and this one 0.25 * 36 = 9.
    static const MultiDistDriveRange range = MakeRange(0.0f, 36.0f, -12.0f, 4.74f);
    return range;
}

// The base takes one tuple of constructor arguments per drive type, in type order, empty where a
// type gets none. The curve list is passed as a span over a static constexpr array, so it stays
// valid for the whole program.
MainDistoVariant::MainDistoVariant()
    : Base("Disto", 0, std::make_tuple(std::string("MultiDist")), std::tuple<>(), std::tuple<>(),
           std::make_tuple(std::string("Rectifier")), std::tuple<>(), std::tuple<>(),
           std::make_tuple(std::string("RampartAsMultiDist")), std::make_tuple(std::string("TapeDistortion")))
{
    // The ranges are built here, not on the audio thread when a preset first needs them.
    (void)RangeA();
    (void)RangeB();

    // Has to be the first parameter added here: kDriveOwn and kDriveIndex count on it following
    // directly after the variant's own parameters.
    const uint32_t drive = AddOwnParameter(dsp::ModuleParameter("Drive"));
    for (uint32_t target : kDriveTargets)
        LinkOwnParameter(drive, target);

    // Multi-curve.
    MultiDist().SetCurveList(std::span<const int>(kCurveList.data(), kCurveList.size()));
    const uint32_t multi = kChildOffsets[kMultiCurve];
    SetParameter(multi + dsp::MultiDist::kStereo, 0.0f);
    SetParameter(multi + dsp::MultiDist::kConfFeedbackOn, 0.0f);
    SetParameter(multi + dsp::MultiDist::kConfAntiAl, 1.0f);
    SetParameter(multi + dsp::MultiDist::kConfUpsamp, 0.0f);

    // Plate preamp: no oversampling in this slot.
    Child<kPlate>().SetOversamplingEnabled(false);
    const uint32_t plate = kChildOffsets[kPlate];
    SetParameter(plate + dsp::PlatePreamp::kConfFeedbackOn, 0.0f);
    // Remapping leaves the parameter at the range's minimum, here -30, with normalised value 0.
    SetLinearRange(*this, kPlateGain, -30.0f, 30.0f);

    // Wavefolder.
    const uint32_t folder = kChildOffsets[kWavefolder];
    SetLinearRange(*this, kWavefolderDrive, 0.0f, 36.0f);
    SetParameter(folder + dsp::Wavefolder::kStereo, 0.0f);
    SetParameterPlain(folder + dsp::Wavefolder::kOutputGain, 0.0f);
    SetParameter(folder + dsp::Wavefolder::kWet, 1.0f);
    SetParameter(folder + dsp::Wavefolder::kUpsmp, 0.0f);
    SetParameter(folder + dsp::Wavefolder::kAntiAl, 0.0f);
    SetParameter(folder + dsp::Wavefolder::kConfFeedbackOn, 0.0f);

    // Rectifier.
    const uint32_t rectifier = kChildOffsets[kRectifier];
    SetParameterPlain(rectifier + dsp::Rectifier::kStereo, 0.0f);
    SetParameterPlain(rectifier + dsp::Rectifier::kConfFeedbackOn, 0.0f);
    SetParameterPlain(rectifier + dsp::Rectifier::kAutoComp, 1.0f);

    // Tape.
    const uint32_t tape = kChildOffsets[kTape];
    SetParameter(tape + dsp::TapeDistortion::kStereo, 0.0f);
    SetParameter(tape + dsp::TapeDistortion::kConfFeedbackOn, 0.0f);

    // Rampart drive: its core's feedback off.
    SetParameterPlain(kChildOffsets[kRampart] + dsp::RampartDisto::kConfFeedbackOn, 0.0f);
}

MainDistoVariant::~MainDistoVariant() = default;

void MainDistoVariant::WritePlain(uint32_t index, float plain, const KeepMask& keep)
{
    // The size test comes first because bitset::test throws on an index past the mask's end; such
    // an index counts as not kept.
    if (index < keep.size() && keep.test(index))
        return;
    SetParameterPlain(index, plain);
}

// The mask guards only the writes at the end. The new mapping and the return to the minimum always
// happen, so with kMultiDistDrive kept the drive rests at the range's minimum.
void MainDistoVariant::SetMultiDistDriveRange(const MultiDistDriveRange& range, const KeepMask& keep)
{
    dsp::MultiDist& model = MultiDist();
    dsp::ModuleParameter& drive = model.Parameter(dsp::MultiDist::kDrive);
    drive.mMapper = range.mMapper;
    drive.mMapper.SetReversed(false);
    drive.mKind = MappingTools::kMappingLinear;
    drive.mMin = range.mMinimum;
    drive.mMax = range.mMaximum;
    drive.mPlain = range.mMinimum;
    drive.mNormalized = 0.0f;
    drive.mState = dsp::ModuleParameter::kStateCurrent;
    // The record was changed directly, so it has to be marked dirty by hand.
    model.MarkDirty(dsp::MultiDist::kDrive);

    // Puts the knob's position back after the reset to 0, now read on the new mapping.
    if (!keep.test(kMultiDistDrive))
        SetParameter(kMultiDistDrive, OwnParameter(kDriveOwn).GetNormalized());
    // Both ranges write both staging values, so going from B back to A replaces -12 and 4.74 with
    // 0.
    WritePlain(kMultiDistGainStagingIn, range.mGainStagingIn, keep);
    WritePlain(kMultiDistGainStagingOut, range.mGainStagingOut, keep);
}

void MainDistoVariant::ApplyDriveSetting(int setting, const KeepMask& keep)
{
    if (setting < 0 || setting >= kDriveSettingCount)
        return;
    const DriveSetting& entry = kDriveSettings[static_cast<size_t>(setting)];
    if (entry.mCurve >= 0)
    {
        SetMultiDistDriveRange(entry.mRangeB ? RangeB() : RangeA(), keep);
        WritePlain(kModuleTypeIndex, static_cast<float>(kMultiCurve), keep);
        // The type parameter holds a position in the curve list, not the curve number: curve 9 is
        // at index 15 of kCurveList. A negative position leaves the current curve selected.
        const int position = MultiDist().GetCurvePosition(entry.mCurve);
        if (position >= 0)
            WritePlain(kMultiDistType, static_cast<float>(position), keep);
        return;
    }
    WritePlain(kModuleTypeIndex, static_cast<float>(entry.mType), keep);
    if (entry.mSubIndex != kNoSub)
        WritePlain(entry.mSubIndex, entry.mSubValue, keep);
}

void MainDistoVariant::ResetActiveAlternative(uint64_t alternative, bool resetParameters)
{
    // With resetParameters true, germanium takes the full reset below like every other type.
    if (alternative == kGermanium && !resetParameters)
    {
        GermaniumType().SoftReset();
        return;
    }
    ResetModule(alternative, resetParameters);
}
} // namespace Processor
