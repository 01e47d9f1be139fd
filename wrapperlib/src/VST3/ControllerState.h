#pragma once
// The plug-in's VST3 state: the text archive of the current preset record, with a few reserved string
// values that carry the preset browser's view, the modified mark and the MIDI configuration. Reading and
// writing here touch only streams and records; what a record changes is applied by the controller.

#include "jucevelmoralib/src/Preset/PresetData.h"

#include <pluginterfaces/base/ibstream.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace WrapperLib
{
// Reserved string values of a state record.
namespace StateKeys
{
inline constexpr const char* kModified = "__STATE__RESERVED__MODIFIED";
inline constexpr const char* kLiked = "__STATE__RESERVED__LIKED";
inline constexpr const char* kPlaylist = "__STATE__RESERVED__PL";
inline constexpr const char* kPlaylistUuid = "__STATE__RESERVED__PL__UUID";
inline constexpr const char* kStageView = "__STATE__RESERVED__STAGE_VIEW";
inline constexpr const char* kMidiConfig = "__STATE__RESERVED__MIDICONFIG";
} // namespace StateKeys

// The text every archive starts with.
inline constexpr const char* kArchiveSignature = "22 serialization::archive";
// Larger states are refused before anything is read.
inline constexpr int64_t kMaxStateSize = int64_t(64) << 20;
// Larger MIDI configurations in a state are not applied.
inline constexpr size_t kMaxStateMidiConfigSize = size_t(1) << 20;

// What the state needs of the preset manager, the preset browser and the MIDI configuration manager.
class IControllerStateContext
{
public:
    virtual ~IControllerStateContext() = default;

    // Writing a state.
    virtual bool HasPresetManager() = 0;
    virtual bool IsPresetModified() = 0;
    virtual bool HasBrowserController() = 0;
    virtual int GetBrowsingMode() = 0;
    virtual bool HasPlaylistController() = 0;
    virtual std::string GetCurrentPlaylistName() = 0;
    virtual std::string GetCurrentPlaylistEntryUuid() = 0;
    virtual bool IsStageView() = 0;
    virtual bool IsStandaloneHost() = 0;
    virtual bool MidiConfigHasEmbeddedMark() = 0;
    virtual std::string GetMidiConfigXml() = 0;

    // Restoring one.
    virtual void SetBrowsingMode(int mode, bool notify) = 0;
    virtual bool PlaylistExists(const std::string& name) = 0;
    virtual void SelectPlaylist(const std::string& name) = 0;
    // False when the current playlist has no entry with that UUID.
    virtual bool SelectPlaylistEntry(const std::string& uuid) = 0;
    virtual void SelectFirstPresetOfFirstSong() = 0;
    virtual void SetStageView(bool on) = 0;
    virtual void SetBrowserStateRestored(bool restored) = 0;
    // The text of a state's MIDI configuration becomes the current configuration; false when refused.
    virtual bool ApplyMidiConfigXml(const std::string& xml) = 0;
    virtual std::string GetCurrentMidiConfigName() = 0;
    virtual void SelectMidiConfig(const std::string& name) = 0;
};

// Serialises the record and hands all its bytes to the stream in one write. A short write is logged
// ("preset", error) and answered false; the stream is not rewound.
bool WriteStateToStream(Steinberg::IBStream* stream, JuceVelmoraLib::PresetData& record);
// The same for a record serialised already (PresetArchive::Write).
bool WriteStateTextToStream(Steinberg::IBStream* stream, const std::string& text);

// Reads everything from the stream's position to its end into the record through the archive reader.
// Throws on a stream above kMaxStateSize and on every archive error; the record is unchanged then.
void ReadStateFromStream(JuceVelmoraLib::PresetData& record, Steinberg::IBStream* stream);

// Everything from the stream's position to its end, the position restored; empty for a stream that cannot
// tell its size, fails to read or holds more than kMaxStateSize.
std::string PeekStreamBytes(Steinberg::IBStream* stream);

// Whether the bytes at the position are the archive signature; the position is restored.
bool StreamStartsWithArchive(Steinberg::IBStream* stream);

// Seeks to the archive signature inside the bytes from the position on: the only one, else the second
// one; to offset 0 (logged) when there is none.
void SeekToArchiveHeader(Steinberg::IBStream* stream);

// A VST2 bank or program found in a state (optionally behind the VST2 wrapper's "VstW" header): the opaque
// chunk, empty for a bank or program of plain parameter values.
struct Vst2State
{
    uint32_t mFormat = 0; // 'FxBk', 'FBCh', 'FxCk' or 'FPCh'
    int32_t mUniqueId = 0;
    std::string mChunk;
};

// The VST2 state at the stream's position; nothing when the bytes are not one (the position is then
// unspecified). With an expected id, a state of another plug-in answers nothing too.
std::optional<Vst2State> LoadVst2State(Steinberg::IBStream* stream, std::optional<int32_t> expectedUniqueId = {});

// Parses a state stream into the record: a VST2 state's chunk, else the archive at the position, else the
// archive after foreign bytes. Any failure leaves the record as it was and answers kResultFalse;
// kInvalidArgument for no stream or no bytes. After a read the identity carries the from-state mark and
// the unsaved text of previous, and the record is migrated.
Steinberg::tresult ReadState(Steinberg::IBStream* stream, JuceVelmoraLib::PresetData& record,
                             const JuceVelmoraLib::PresetDataId& previous);

// Drops the record's parameter values under a name no parameter of its instruments has, with one log line
// naming them: they would reach no parameter and be written back with the next state. Slot 0 takes
// `ownInstrumentId` when the record names no instrument; a part of an unknown instrument, or of one whose
// description is not read yet, keeps its values.
// Answers how many were dropped.
size_t DropUnknownParamValues(JuceVelmoraLib::PresetData& record, int32_t ownInstrumentId);

// The identity a state is written with: the current preset's, named "STATE" in bank "STATE" when either
// is empty, with the current preset's parts.
void SetStateIdentity(JuceVelmoraLib::PresetData& record, const JuceVelmoraLib::PresetData& current);

// Adds the reserved keys (nothing without a preset manager). Throws std::runtime_error when the
// preset browser controller is missing.
void AddReservedStateKeys(JuceVelmoraLib::PresetData& record, IControllerStateContext& context);

struct ReservedKeysOutcome
{
    bool mBrowserStateRestored = false;
    bool mModified = false;
};

// Applies and removes the browser keys of a state record, and with consumeModified (and an initialised
// controller) takes the "modified" key. Throws std::runtime_error when the preset browser controller is
// missing.
ReservedKeysOutcome ConsumeReservedStateKeys(JuceVelmoraLib::PresetData& record, IControllerStateContext& context,
                                             bool consumeModified, bool initialized);

// The MIDI configuration of a state record becomes the current one; without one, outside the standalone
// host, the current configuration is selected again. A text above kMaxStateMidiConfigSize is refused.
void RestoreMidiConfigFromState(const JuceVelmoraLib::PresetData& record, IControllerStateContext& context);
// The same for the state's MIDI configuration text (null: the state has none).
void RestoreMidiConfigFromState(const std::string* xml, IControllerStateContext& context);
// A copy of a state record's MIDI configuration text, if it has one.
std::optional<std::string> StateMidiConfig(const JuceVelmoraLib::PresetData& record);

// The hardware controller name to select for a name saved in a state.
std::string MapSavedMidiControllerName(const std::string& saved);

// The error line of a state operation that caught an exception ("state", error).
void LogStateFailure(const char* file, int line, const char* what);

// Debug copies of states, written atomically into folder (the "tmp" folder) when category "state" logs at
// debug level. fileName must be a plain file name. The stream's position is kept.
bool DumpStreamToFile(Steinberg::IBStream* stream, const std::string& fileName, const std::string& folder);
bool DumpPresetDataToFile(const JuceVelmoraLib::PresetData& record, const std::string& fileName,
                          const std::string& folder);
} // namespace WrapperLib
