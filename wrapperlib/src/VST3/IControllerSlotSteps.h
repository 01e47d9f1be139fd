#pragma once
// The controller's own work that the slot lifecycle and the preset code call on: applying a record, a slot's
// parameters, actions, controller proxies and parameter-file reader, the builder of a slot's GUI, and what
// follows a program the engine switched to. The controller implements it once.
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VST3/SlotRecord.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class PresetData;
namespace DeclarativeUI
{
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI
} // namespace JuceVelmoraLib

namespace WrapperLib
{
class ContentLoader;

class IControllerSlotSteps
{
public:
    virtual ~IControllerSlotSteps() = default;

    // ---- records ----
    virtual bool setStateFromPresetData(JuceVelmoraLib::PresetData& record, bool consumeModified) = 0;
    // Step 2 of slot 0's load of the preset file: true (once) when the load follows a program the engine switched
    // to on its own, whose values it plays already: nothing goes to the engine then.
    virtual bool TakeProgramFollow(const std::filesystem::path& /*path*/) { return false; }
    // Then, once the preset's values are the controller's: where the engine plays another value already (a host
    // edit after the program's sample), the controller takes the engine's.
    virtual void AdoptEngineValues(uint32_t /*slot*/) {}

    // ---- a slot's set-up ----
    virtual bool CreateParameters(const SlotView& view, ReservedParamIds& reserved, int32_t instrumentId) = 0;
    // A reader of the instrument's parameter file; option non-zero for the controller's own instrument.
    virtual std::unique_ptr<ContentLoader> CreateContentLoader(int32_t instrumentId, int32_t option,
                                                               const std::vector<std::string>& names) = 0;
    virtual void LoadActions(uint32_t slot, bool shadow, const std::string& moduleStem) = 0;
    // Fills the controller-proxy rows of a part's slot (1 or 2) from the part instrument's names and, where
    // it lacks one, from its MIDI configuration.
    virtual void FillPartControllerProxies(int32_t mainInstrumentId, int32_t partInstrumentId, ReservedParamIds& ids,
                                           uint32_t slot, const std::string& partInstrumentName) = 0;

    // ---- a slot's GUI ----
    virtual std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    MakeUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root) = 0;

    // ---- the engine's programs (GUI thread, from the drain, after initialize and before terminate) ----
    // A program change that came with the host's block; taken: slot 0's engine plays the program's values.
    virtual void FollowEngineProgramChange(int32_t channel, int32_t program, bool taken) = 0;
    // The programs the engine switched to untold, the hand-overs no block took, the programs to gather.
    virtual void FollowEnginePrograms() = 0;
    // What the audio thread left behind, as edits and log lines.
    virtual void DrainAudioNotices() = 0;
};
} // namespace WrapperLib
