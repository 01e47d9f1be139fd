#pragma once

// Static parameter-name lists of the module types that name their parameters from a list. The position of
// a name fixes the parameter's index inside the module (after a generator's or container's own first
// parameters); the names are matched by the plug-in character for character.

#include <string>
#include <vector>

namespace dsp
{
using ParameterNameList = std::vector<std::string>;

extern const ParameterNameList BandpassTriBankParameterNames;
extern const ParameterNameList EnvFollowerParameterNames;
extern const ParameterNameList MultibandSplitterParameterNames;
extern const ParameterNameList SEPreampParameterNames;
extern const ParameterNameList WavefolderParameterNames;
extern const ParameterNameList WaveshaperParameterNames;
extern const ParameterNameList TubeScreamer808ParameterNames;
extern const ParameterNameList BitCrusherParameterNames;
extern const ParameterNameList PitchShiftDelayParameterNames;
extern const ParameterNameList SpaceEchoLiteParameterNames;
extern const ParameterNameList LFOParameterNames;                 // first entry is parameter 14
extern const ParameterNameList OctaverDelayParameterNames;        // first entry is parameter 32
extern const ParameterNameList MultibandCompressorParameterNames; // first entry is parameter 77
extern const ParameterNameList FlangerBelLiteParameterNames;      // first entry is parameter 25
extern const ParameterNameList Juno6ChorusParameterNames;         // first entry is parameter 25
} // namespace dsp
