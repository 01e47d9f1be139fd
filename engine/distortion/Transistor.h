#pragma once

#include "engine/core/ModuleContainer.h"
#include "engine/distortion/DCBlockerN.h"
#include "engine/distortion/SEPreamp.h"

#include <cstdint>

namespace Processor
{
// The transistor drive type: the single-ended preamp followed by a 2 Hz DC blocker. No name of its
// own, so its children's names follow the owner's directly.
//
// Inputs: 0 audio, 1 modulation of the preamp's "Gain". Output: 0 audio. Parameters: the preamp's
// six, then the DC blocker's "ConfCutoff".
class Transistor : public dsp::ModuleContainer<dsp::SEPreamp, dsp::DCBlockerN<1>>
{
public:
    static constexpr uint32_t kParameterCount = kChildParameterCount;
    static constexpr uint32_t kDCBlockerCutoff = kChildOffsets[1] + dsp::DCBlockerN<1>::kConfCutoff;

    Transistor();
    ~Transistor() override;

    dsp::SEPreamp& Preamp() { return Child<0>(); }
    dsp::DCBlockerN<1>& DCBlocker() { return Child<1>(); }

    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext& context) override;
};
} // namespace Processor
