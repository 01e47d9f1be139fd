/*
 * Builds the synth's flat parameter list, its own entries first and the engine's after them, and
 * converts decibels to gain. Parameters are found by their position in this list, so the order of
 * the insertions is part of the contract: moving or adding an entry shifts those behind it, and
 * the SynthOwn constants have to match.
 */
#include "engine/core/SynthOwnParameters.h"

#include "basictools/PotardMapping.h"
#include "engine/core/ModuleParameterFactory.h"

#include <cmath>
#include <string>
#include <utility>

namespace Processor
{
namespace
{
using dsp::parameters::Identity;
using dsp::parameters::Linear;
using dsp::parameters::Stepped;
} // namespace

std::vector<dsp::ModuleParameter> MakeSynthOwnParameters(std::vector<dsp::ModuleParameter> engineParameters)
{
    std::vector<dsp::ModuleParameter> list;
    // One allocation for both groups, so the appends need not move entries already in the list.
    list.reserve(SynthOwn::kCount + engineParameters.size());
    list.push_back(Linear("VST3_PitchBend", -1.0f, 1.0f));
    list.push_back(Identity("VST3_CtrlModWheel"));
    list.push_back(Identity("VST3_CtrlSustainOnOff"));
    list.push_back(Identity("VST3_CtrlAllNotesOff"));
    list.push_back(Identity("VST3_AfterTouch"));
    list.push_back(Stepped("Panic", 2));
    list.push_back(Stepped("PresetLoading", 2));
    list.push_back(Identity("GUI Visible"));
    list.push_back(dsp::ModuleParameter("Synth_Master_Volume", MappingTools::kMappingExp, -60.0f, 0.0f, -3.0f));
    list.push_back(Stepped("MPE_Enabled", 2));
    list.push_back(Linear("MPE_PitchRange", 2.0f, 96.0f));
    list.push_back(Stepped("MPE_SlideMode", 3));
    list.push_back(Identity("MPE_GlobalBrightness"));
    list.push_back(Stepped("MTS_HasMaster", 2));
    list.push_back(Stepped("MTS_Retuning_Mode", 2));
    list.push_back(Identity("VU_LevelLeft"));
    list.push_back(Identity("VU_LevelRight"));
    // Three runs of kChannelCount entries follow the 17 fixed ones, so channel c has its bend at
    // 17 + c and its aftertouch kChannelCount places further on.
    for (uint32_t c = 0; c < SynthOwn::kChannelCount; ++c)
    {
        dsp::ModuleParameter bend = Linear("MPE_PitchBend_" + std::to_string(c), -1.0f, 1.0f);
        bend.StorePlain(0.0f); // centred; the normalised value follows from the plain one
        list.push_back(std::move(bend));
    }
    for (uint32_t c = 0; c < SynthOwn::kChannelCount; ++c)
        list.emplace_back("MPE_Aftertouch_" + std::to_string(c));
    for (uint32_t c = 0; c < SynthOwn::kChannelCount; ++c)
        list.emplace_back("MPE_Brightness_" + std::to_string(c));
    // Starts the volume at the top of its -60 to 0 range; the index must match where the entry was
    // added above.
    list[SynthOwn::kMasterVolume].StorePlain(0.0f);
    // The entries are moved out of the by-value argument and keep their relative order.
    for (dsp::ModuleParameter& parameter : engineParameters)
        list.push_back(std::move(parameter));
    return list;
}

float DecibelsToGain(float decibels)
{
    // Amplitude gain, a factor of 10 per 20 dB: 0 gives 1, -6 about 0.5 and -60 gives 0.001, not
    // silence.
    return std::pow(10.0f, decibels * 0.05f);
}
} // namespace Processor
