#pragma once
// The product's init preset and factory bank: every preset parameter of the instrument description at its
// default, with a small table of values per preset on top, written by the preset archive writer into the
// folders the controller's default-preset lookup reads.
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace presets
{
inline constexpr const char* kInstrumentFolder = ProductInfo::kProductName;
inline constexpr const char* kBankName = "Factory";
inline constexpr int32_t kInstrumentId = 87;

// A normalised value, or the text of an item of the parameter's list.
using Value = std::variant<float, std::string>;

struct PresetSpec
{
    std::string mName;
    std::string mSubtype;
    std::string mComment;
    std::vector<std::pair<std::string, Value>> mValues;
    std::string mType = "Bass";
};

// A 16-step line: pitch index (0-12), octave (-1 to 2), accent, slide, and whether the step plays.
struct Step
{
    int pitch;
    int octave;
    bool accent;
    bool slide;
    bool on = true;
};

// A sequence preset: the steps the sequence browser loads into the pattern.
struct SequenceSpec
{
    std::string mName;
    std::vector<Step> mSteps;
};

// The folder of the sequence presets under the preset root; the user's are in its "User" folder.
inline constexpr const char* kSequencesFolder = "Sequences";

// The bank, "Init" first, then "Default", the template the browser's "New Preset" loads.
const std::vector<PresetSpec>& FactoryPresets();
// The factory's sequences.
const std::vector<SequenceSpec>& FactorySequences();
// The text of one sequence file: each step's values as the sequence browser reads them (an item's text, or
// the parameter's plain value). A step the description cannot take throws CException.
std::string BuildSequenceFile(const WrapperLib::InstrumentParamDesc& description, const SequenceSpec& spec);
// The presets of the featured list, in order (the first one is the default preset of every bank).
const std::vector<std::string>& FeaturedPresets();

// The record of one preset. An unknown parameter, a parameter outside the preset group, an unknown item or
// a value outside [0, 1] throws CException naming the preset and the parameter.
JuceVelmoraLib::PresetData BuildPreset(const WrapperLib::InstrumentParamDesc& description, const PresetSpec& spec,
                                       const std::string& instrumentVersion);

// Every file of the bank by its path relative to the preset root ("/" separators): the preset archives, the
// featured list and the sequences.
std::map<std::string, std::string> BuildBankFiles(const WrapperLib::InstrumentParamDesc& description);

// Writes the bank under root with the preset file writer; preset files of the bank's folder that the bank
// no longer holds are removed. False (with a message on standard error) on any failure.
bool WriteBank(const WrapperLib::InstrumentParamDesc& description, const std::string& root);

// Writes the bank into a fresh temporary folder and compares it file by file, byte for byte, with root.
// The differences (missing, extra or different files) go to report; true when there are none.
bool CheckBank(const WrapperLib::InstrumentParamDesc& description, const std::string& root, std::string& report);

// Reads the instrument description (once per process) and answers its descriptors.
const WrapperLib::InstrumentParamDesc& LoadDescription(const std::string& path);
} // namespace presets
