#pragma once

#include "engine/core/ModuleParameter.h"

#include <cstdint>
#include <vector>

namespace Processor
{
// Positions of the synth's own parameters in its own list (the flat index is the children's
// parameter count plus the position).
namespace SynthOwn
{
inline constexpr uint32_t kPitchBend = 0;        // "VST3_PitchBend"
inline constexpr uint32_t kModWheel = 1;         // "VST3_CtrlModWheel"
inline constexpr uint32_t kSustain = 2;          // "VST3_CtrlSustainOnOff"
inline constexpr uint32_t kAllNotesOff = 3;      // "VST3_CtrlAllNotesOff"
inline constexpr uint32_t kAfterTouch = 4;       // "VST3_AfterTouch"
inline constexpr uint32_t kPanic = 5;            // "Panic"
inline constexpr uint32_t kPresetLoading = 6;    // "PresetLoading"
inline constexpr uint32_t kGuiVisible = 7;       // "GUI Visible"
inline constexpr uint32_t kMasterVolume = 8;     // "Synth_Master_Volume", dB
inline constexpr uint32_t kMpeEnabled = 9;       // "MPE_Enabled"
inline constexpr uint32_t kMpePitchRange = 10;   // "MPE_PitchRange"
inline constexpr uint32_t kMpeSlideMode = 11;    // "MPE_SlideMode"
inline constexpr uint32_t kMpeBrightness = 12;   // "MPE_GlobalBrightness"
inline constexpr uint32_t kMtsHasMaster = 13;    // "MTS_HasMaster"
inline constexpr uint32_t kMtsRetuningMode = 14; // "MTS_Retuning_Mode"
inline constexpr uint32_t kVuLevelLeft = 15;     // "VU_LevelLeft"
inline constexpr uint32_t kVuLevelRight = 16;    // "VU_LevelRight"
inline constexpr uint32_t kMpePitchBend0 = 17;   // "MPE_PitchBend_0" .. "MPE_PitchBend_15"
inline constexpr uint32_t kMpeAftertouch0 = 33;  // "MPE_Aftertouch_0" ..
inline constexpr uint32_t kMpeBrightness0 = 49;  // "MPE_Brightness_0" ..
inline constexpr uint32_t kChannelCount = 16;
// The synth's own parameters; the engine's further ones follow from this position.
inline constexpr uint32_t kCount = 65;
} // namespace SynthOwn

// The synth's 65 own parameters in position order with their start values, followed by the
// engine's further parameters (appended unchanged).
std::vector<dsp::ModuleParameter> MakeSynthOwnParameters(std::vector<dsp::ModuleParameter> engineParameters);

// 10 to the power (dB x 0.05).
float DecibelsToGain(float decibels);
} // namespace Processor
