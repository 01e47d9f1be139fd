#pragma once
// The controller's own work that the slot lifecycle, the preset code and the root call on: applying a record, a
// slot's parameters, actions, controller proxies and parameter-file reader, the builder of a slot's GUI, and what
// the audio thread left behind. The controller implements it once.
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/VST3/SlotRecord.h"

#include <cstdint>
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

    // ---- the state cached from reserved parameters ----
    // A parameter took a value without telling its listeners (a stored preference): what the controller keeps
    // of it follows.
    virtual void UpdateHardwareStateFromParam(ParamId id) = 0;

    // ---- a preset's load, for a product to follow (nothing by default) ----
    // A preset was loaded into the main slot.
    virtual void OnMainPresetLoaded() {}
    // A preset was loaded into a part slot that the current preset leaves without an instrument.
    virtual void OnEmptyPartPresetLoaded(uint32_t /*slot*/) {}
    // A loaded part slot (1 or 2) went live and active.
    virtual void OnPartSlotCommitted(uint32_t /*slot*/) {}

    // ---- what the preset manager forwards ----
    // Writes the instrument's NKS data.
    virtual void ExportNks() {}
    // A flag of the controller; no operation raises it.
    virtual bool GetControllerFlag() const { return false; }
    // The audio-preview player's file; nothing without a player.
    virtual void SetPreviewFile(const std::string& /*file*/) {}

    // ---- the drain (GUI thread, after initialize and before terminate) ----
    // What the audio thread left behind, as edits and log lines.
    virtual void DrainAudioNotices() = 0;
};
} // namespace WrapperLib
