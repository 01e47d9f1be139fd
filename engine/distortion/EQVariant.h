#pragma once

#include "engine/core/ModuleAdapters.h"
#include "engine/distortion/BypassModules.h"
#include "engine/distortion/FadingModuleVariant.h"
#include "engine/fx/ParamEq.h"

#include <cstdint>
#include <string>

namespace Processor
{
// The pre- or post-equaliser slot of the distortion section: a bypass (type 0, after construction)
// or the three-band parametric equaliser "ParamEq" (type 1), mono. Construction sets every band to
// a bell, switched on, with a 20 Hz to 20 kHz exponential cutoff knob.
//
// Parameters: 0..17 the equaliser's, 18 "ModuleType", 19 "Bypass", 20 "CopyOnBypass",
// 21 "CrossfadeOnBypass", 22 "FadeOnModuleChange".
class EQVariant : public engine::FadingModuleVariant<1, 1, BypassModule, engine::IOSubset<dsp::ParamEq<3>, 1, 1>>
{
public:
    using Base = engine::FadingModuleVariant<1, 1, BypassModule, engine::IOSubset<dsp::ParamEq<3>, 1, 1>>;
    using Equaliser = dsp::ParamEq<3>;

    static constexpr uint32_t kParameterCount = Base::kParameterCount;
    static constexpr uint32_t kEqualiserOffset = kChildOffsets[1];
    static constexpr uint32_t kModuleTypeIndex = kChildParameterCount + kModuleType;
    static constexpr uint32_t kBandCount = Equaliser::kBandCount;

    static constexpr uint32_t OnIndex(uint32_t band) { return kEqualiserOffset + Equaliser::OnIndex(band); }
    static constexpr uint32_t ModeIndex(uint32_t band) { return kEqualiserOffset + Equaliser::ModeIndex(band); }
    static constexpr uint32_t GainIndex(uint32_t band) { return kEqualiserOffset + Equaliser::GainIndex(band); }
    static constexpr uint32_t CutoffIndex(uint32_t band) { return kEqualiserOffset + Equaliser::CutoffIndex(band); }
    static constexpr uint32_t QIndex(uint32_t band) { return kEqualiserOffset + Equaliser::QIndex(band); }

    // Exponential cutoff knob: 20 + 19980 (e^(6x) - 1) / (e^6 - 1) Hz.
    static constexpr float kCutoffCurvature = 6.0f;
    static constexpr float kCutoffMinimum = 20.0f;
    static constexpr float kCutoffMaximum = 20000.0f;
    static constexpr float kBellMode = 4.0f;

    explicit EQVariant(std::string name);
    ~EQVariant() override;

    Equaliser& Equaliser3() { return Child<1>(); }
};
} // namespace Processor
