#pragma once

#include <cstdint>

namespace Processor
{
// What the step sequencer asks of a microtuning source: the frequency ratio of a MIDI note on a
// channel relative to twelve-tone equal temperament. The engine hands the sequencer its client;
// without a tuning master the answer is 1.
class IMicrotuningClient
{
public:
    virtual ~IMicrotuningClient() = default;

    // True when a tuning master is connected.
    virtual bool HasMaster() const = 0;
    // Ratio of the tuned frequency of `note` on `channel` (0..15) to its equal-tempered frequency.
    virtual double GetNoteRatio(uint8_t note, uint8_t channel) const = 0;
};

// The client without a master: every note at twelve-tone equal temperament.
class EqualTemperamentTuning final : public IMicrotuningClient
{
public:
    bool HasMaster() const override { return false; }
    double GetNoteRatio(uint8_t, uint8_t) const override { return 1.0; }
};
} // namespace Processor
