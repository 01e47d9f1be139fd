#pragma once

#include <cstdint>
#include <memory>

namespace Processor
{
// What the engine asks of a microtuning source (an MTS-ESP client): whether a tuning master is
// connected, whether the master filters a note on a channel, and the frequency ratio of a note
// relative to twelve-tone equal temperament. The answers of this base are those without a master:
// no master, nothing filtered, ratio 1. A client that talks to the tuning library overrides them and
// deregisters itself from the library in its destructor.
class IMicrotuningClient
{
public:
    virtual ~IMicrotuningClient() = default;

    // True when the tuning library is loaded and reports a master.
    virtual bool HasMaster() const { return false; }
    // True when the master wants the note-on of `note` on `channel` (0..15) ignored.
    virtual bool ShouldFilterNote(uint8_t /*note*/, uint8_t /*channel*/) const { return false; }
    // Ratio of the tuned frequency of `note` on `channel` (0..15) to its equal-tempered frequency.
    virtual double GetNoteRatio(uint8_t /*note*/, uint8_t /*channel*/) const { return 1.0; }
};

// The client without a master: every note at twelve-tone equal temperament.
class EqualTemperamentTuning final : public IMicrotuningClient
{};

// The client an engine instance creates: an MTS-ESP client that loads the tuning library from the
// Common Files stand-ins (MtsEspClient.h); equal temperament when the library is absent.
std::unique_ptr<IMicrotuningClient> CreateMicrotuningClient();
} // namespace Processor
