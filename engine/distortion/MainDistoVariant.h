#pragma once

#include "engine/core/ModuleAdapters.h"
#include "engine/distortion/FadingModuleVariant.h"
#include "engine/distortion/Germanium.h"
#include "engine/distortion/MultiDist.h"
#include "engine/distortion/PlatePreamp.h"
#include "engine/distortion/RampartAsMultiDist.h"
#include "engine/distortion/Rectifier.h"
#include "engine/distortion/TapeDistortion.h"
#include "engine/distortion/Transistor.h"
#include "engine/distortion/Wavefolder.h"

#include "basictools/PotardMapper.h"

#include <array>
#include <bitset>
#include <cstdint>

namespace Processor
{
// The drive slot of the distortion section: one of eight drive types chosen by "ModuleType", all
// driven by one shared "Drive" knob, with the bypass and fades of the variant. Named "Disto".
//
// Inputs: 0 audio (shared), then each type's further inputs in type order (29 in all; the drive
// modulation of each type at 2, 5, 9, 15, 19, 20, 24 and 26). Output: 0 audio. Parameters: the
// types' 67 in type order, then "ModuleType", "Bypass", "CopyOnBypass", "CrossfadeOnBypass",
// "FadeOnModuleChange" and "Drive" (67 to 72).
class MainDistoVariant
    : public engine::FadingModuleVariant<
          1, 1, engine::IOSubset<dsp::MultiDist, 5, 1>, engine::IOSubset<dsp::PlatePreamp, 3, 1>,
          engine::IOSubset<dsp::Wavefolder, 6, 1>, engine::IOSubset<dsp::Rectifier, 8, 1>, Germanium, Transistor,
          engine::IOSubset<dsp::RampartAsMultiDist, 5, 1>, engine::IOSubset<dsp::TapeDistortion, 5, 1>>
{
public:
    using Base = engine::FadingModuleVariant<
        1, 1, engine::IOSubset<dsp::MultiDist, 5, 1>, engine::IOSubset<dsp::PlatePreamp, 3, 1>,
        engine::IOSubset<dsp::Wavefolder, 6, 1>, engine::IOSubset<dsp::Rectifier, 8, 1>, Germanium, Transistor,
        engine::IOSubset<dsp::RampartAsMultiDist, 5, 1>, engine::IOSubset<dsp::TapeDistortion, 5, 1>>;

    enum DriveType : uint32_t
    {
        kMultiCurve = 0,
        kPlate = 1,
        kWavefolder = 2,
        kRectifier = 3,
        kGermanium = 4,
        kTransistor = 5,
        kRampart = 6,
        kTape = 7,
        kDriveTypeCount = 8,
    };

    // First flat index of each type's parameters.
    static constexpr std::array<uint32_t, kDriveTypeCount> kTypeOffset = {
        kChildOffsets[0], kChildOffsets[1], kChildOffsets[2], kChildOffsets[3],
        kChildOffsets[4], kChildOffsets[5], kChildOffsets[6], kChildOffsets[7]};

    // Flat indices of the own parameters.
    static constexpr uint32_t kModuleTypeIndex = kChildParameterCount + kModuleType;
    static constexpr uint32_t kBypassIndex = kChildParameterCount + kBypass;
    static constexpr uint32_t kCopyOnBypassIndex = kChildParameterCount + kCopyOnBypass;
    static constexpr uint32_t kCrossfadeOnBypassIndex = kChildParameterCount + kCrossfadeOnBypass;
    static constexpr uint32_t kFadeOnModuleChangeIndex = kChildParameterCount + kFadeOnModuleChange;
    static constexpr uint32_t kDriveOwn = kVariantParameterCount;
    static constexpr uint32_t kDriveIndex = kChildParameterCount + kDriveOwn;
    static constexpr uint32_t kParameterCount = kChildParameterCount + kVariantParameterCount + 1;

    // Flat indices of the types' parameters that the drive settings and presets address.
    static constexpr uint32_t kMultiDistType = kChildOffsets[0] + dsp::MultiDist::kDistType;
    static constexpr uint32_t kMultiDistDrive = kChildOffsets[0] + dsp::MultiDist::kDrive;
    static constexpr uint32_t kMultiDistGainStagingIn = kChildOffsets[0] + dsp::MultiDist::kConfGainStagingIn;
    static constexpr uint32_t kMultiDistGainStagingOut = kChildOffsets[0] + dsp::MultiDist::kConfGainStagingOut;
    static constexpr uint32_t kPlateGain = kChildOffsets[1] + dsp::PlatePreamp::kGain;
    static constexpr uint32_t kWavefolderType = kChildOffsets[2] + dsp::Wavefolder::kType;
    static constexpr uint32_t kWavefolderDrive = kChildOffsets[2] + dsp::Wavefolder::kDrive;
    static constexpr uint32_t kRectifierSlope = kChildOffsets[3] + dsp::Rectifier::kSlope;
    static constexpr uint32_t kGermaniumPreampType = kChildOffsets[4] + dsp::GrampianPreamp::kPreampType;
    static constexpr uint32_t kGermaniumGain = kChildOffsets[4] + dsp::GrampianPreamp::kGain;
    static constexpr uint32_t kTransistorGain = kChildOffsets[5] + dsp::SEPreamp::kGain;
    static constexpr uint32_t kRampartOverdriveGain = kChildOffsets[6] + dsp::RampartDisto::kOverdriveGain;
    static constexpr uint32_t kRampartDrive = kChildOffsets[6] + dsp::RampartAsMultiDist::kDrive;
    static constexpr uint32_t kRampartType = kChildOffsets[6] + dsp::RampartAsMultiDist::kType;
    static constexpr uint32_t kTapeDrive = kChildOffsets[7] + dsp::TapeDistortion::kDrive;

    // The drive parameter of every type, in type order: the targets of "Drive".
    static constexpr std::array<uint32_t, kDriveTypeCount> kDriveTargets = {
        kMultiDistDrive, kPlateGain,      kWavefolderDrive, kRectifierSlope,
        kGermaniumGain,  kTransistorGain, kRampartDrive,    kTapeDrive};

    static constexpr int kDriveSettingCount = 28;

    // The selector's input that carries each type's drive modulation.
    static constexpr std::array<uint32_t, kDriveTypeCount> kDriveModulationInputs = {2, 5, 9, 15, 19, 20, 24, 26};

    // A drive range of the multi-curve type: the "Drive" mapping and the gain staging that goes with it.
    struct MultiDistDriveRange
    {
        MappingTools::PotardMapper mMapper;
        float mMinimum;
        float mMaximum;
        float mGainStagingIn;
        float mGainStagingOut;
    };
    static const MultiDistDriveRange& RangeA();
    static const MultiDistDriveRange& RangeB();

    // The curve order that "DistType" steps through.
    static constexpr std::array<int, 16> kCurveList = {1, 2, 0, 3, 4, 5, 6, 8, 10, 11, 12, 15, 14, 13, 7, 9};

    // Parameters (flat indices) that a drive setting leaves alone.
    using KeepMask = std::bitset<kParameterCount>;

    MainDistoVariant();
    ~MainDistoVariant() override;

    // Selects drive setting 0..27 (type and sub-setting); other values do nothing. Parameters set in
    // keep are not written.
    void ApplyDriveSetting(int setting, const KeepMask& keep = KeepMask());
    void SetMultiDistDriveRange(const MultiDistDriveRange& range, const KeepMask& keep = KeepMask());

    dsp::MultiDist& MultiDist() { return Child<kMultiCurve>(); }
    Germanium& GermaniumType() { return Child<kGermanium>(); }

protected:
    // A reset that does not touch the parameters (a note start) keeps the germanium type sounding;
    // every other reset is the alternative's own.
    void ResetActiveAlternative(uint64_t alternative, bool resetParameters) override;

private:
    void WritePlain(uint32_t index, float plain, const KeepMask& keep);
};
} // namespace Processor
