/*
 * Sets the starting state of an equaliser slot; the audio work is left to the base class and its
 * modules.
 */
#include "engine/distortion/EQVariant.h"

#include "engine/distortion/LeafParameter.h"

#include <tuple>
#include <utility>

namespace Processor
{
EQVariant::EQVariant(std::string name) : Base(std::move(name), 0)
{
    SetParameter(kEqualiserOffset + Equaliser::kStereo, 0.0f);
    SetParameter(kEqualiserOffset + Equaliser::kScale, 1.0f);
    // Mode is written as a plain value, the switches below as normalised ones.
    for (uint32_t band = 0; band < kBandCount; ++band)
        SetParameterPlain(ModeIndex(band), kBellMode);
    for (uint32_t band = 0; band < kBandCount; ++band)
        SetParameter(OnIndex(band), 1.0f);
    // Halfway, the exponential knob gives about 968 Hz.
    for (uint32_t band = 0; band < kBandCount; ++band)
        WithLeafParameter(*this, CutoffIndex(band), [](dsp::ModuleParameter& cutoff) {
            cutoff.SetMapping(MappingTools::kMappingExp, kCutoffMinimum, kCutoffMaximum, kCutoffCurvature, 0.5f, false);
        });
}

EQVariant::~EQVariant() = default;
} // namespace Processor
