#pragma once
// What the controller computes for NKS hosts, apart from the controller itself: the parameter group tree,
// the per-parameter attributes, the metadata record and the key colours of the light guide.
#include "platform/NksMetadata.h"
#include "wrapperlib/src/Params/ParamId.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace WrapperLib
{
struct ParamDescriptor;

namespace NksPages
{
// The descriptor of VST parameter index i of slot 0; null when there is none.
using DescriptorLookup = std::function<const ParamDescriptor*(uint32_t index)>;

// The controller models' assignment key: controller number + 130 × channel.
constexpr int32_t AssignmentKey(int32_t controller, int32_t channel)
{
    return controller + 130 * channel;
}
// The controller numbers of the performance page, in page order.
inline constexpr std::array<int32_t, 8> kPerformanceControllers {74, 71, 76, 77, 93, 18, 19, 16};
inline constexpr size_t kPerformancePageSize = 8;
// The type value of the MIDI controller helpers, which no export lists.
inline constexpr uint32_t kMidiCcHelperType = 0x400;

// A parameter NKS hosts see: not a MIDI controller helper, saved in the state or in presets.
bool IsExportedParam(const ParamDescriptor& descriptor);
// Cuts prefix off the start of name when what remains (trimmed) is not empty and does not start with a
// digit; otherwise name stays as it is.
void StripNamePrefix(std::string& name, const std::string& prefix);
// The start of a section text up to its first digit, when that digit is not the last character.
std::optional<std::string> SectionPrefix(const std::string& section);
// Sections ("Master" first) holding groups ("Main" first) of {index, shortened name}.
std::vector<nks::Section> BuildGroupTree(size_t paramCount, const DescriptorLookup& lookup);
// The bipolar, on/off or waveform attribute of a parameter; nothing for any other parameter.
std::optional<nks::Attribute> ClassifyAttribute(uint32_t index, const ParamDescriptor& descriptor);
// A waveform item's class ("sine", "saw", "S&H", ..., "default").
std::string ClassifyWaveformItem(const std::string& itemText);
// A group entry's name as the metadata carries it: cut before "on/off" when something is left.
std::string MetadataParamName(const std::string& name);
// The whole record handed to the serialiser, logged in category "parameters".
nks::Metadata BuildMetadata(const std::vector<nks::PerformanceEntry>& performance,
                            const std::vector<nks::Section>& sections, size_t paramCount,
                            const DescriptorLookup& lookup);

// The keyboard-layout parameters the light guide reads; a missing one is empty.
struct KeyLayoutParam
{
    ParamId mId = kNoParamId;
    float mValue = 0.0f;
    size_t mItemCount = 0;
};
struct KeyLayout
{
    std::optional<KeyLayoutParam> mFirstPlayableNote;
    std::optional<KeyLayoutParam> mNoteColor1;
    std::optional<KeyLayoutParam> mSplitMode;
    std::optional<KeyLayoutParam> mSplitPoint;
    std::optional<KeyLayoutParam> mBassOnOff;
    std::optional<KeyLayoutParam> mGreyKeys;
    std::optional<KeyLayoutParam> mLowerSplit;
    std::optional<KeyLayoutParam> mUpperSplit;
    std::optional<KeyLayoutParam> mMidiMode;
};
inline constexpr size_t kKeyCount = 128;
// The colour code each key gets; keys left empty are not sent.
using KeyColours = std::array<std::optional<uint8_t>, kKeyCount>;
// The key colours for a change of parameter id (kNoParamId: refresh all) whose value is idValue.
KeyColours ComputeKeyColours(const KeyLayout& layout, ParamId id, float idValue);
} // namespace NksPages
} // namespace WrapperLib
