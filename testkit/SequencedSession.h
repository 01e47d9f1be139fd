#pragma once

#include "testkit/EnginePlayer.h"

#include <string>

namespace enginetest
{
inline constexpr int kNoDrive = -1;
inline constexpr int kDriveTypeCount = 8;
inline constexpr int kGermanium = 4;
inline const char* const kDriveNames[kDriveTypeCount] = {"multicurve", "plate",      "wavefolder", "rectifier",
                                                         "germanium",  "transistor", "rampart",    "tape"};
// Reverb, tape echo, Juno-6 chorus and the multiband compressor: the costliest types of their families.
inline constexpr int kHeavyEffects[4] = {1, 3, 6, 10};

struct SequencedSession
{
    bool mSquare = false;
    int mDrive = kNoDrive;
    bool mEffects = false;
    float mResonance = -1.0f; // below 0: left as it is
};

// A 16-step pattern with accents and slides, synced at 1/16, in the waveform, through the drive type (none:
// the drive section dry) and, with effects, the four heavy effects at 40 % wet; the transport runs and one
// key is held. False when a name is missing.
inline bool StartSequencedSession(testkit::EnginePlayer& player, const SequencedSession& session)
{
    bool ok = player.Set("Sequencer_OnOff", 1.0f);
    ok &= player.Set("Sequencer_SeqLength", 15.0f / 63.0f);
    ok &= player.Set("Sequencer_RateControlType", 1.0f / 3.0f);
    ok &= player.Set("Sequencer_RateSynced", 4.0f / 5.0f);
    for (int k = 0; k < 16; ++k)
    {
        const std::string step = std::to_string(k + 1);
        ok &= player.Set("Sequencer_ArpSeq_State" + step, k % 8 == 7 ? 0.0f : 1.0f);
        ok &= player.Set("Sequencer_ArpSeq_Pitch" + step, static_cast<float>((k * 5) % 12) / 11.0f);
        ok &= player.Set("Sequencer_ArpSeq_Octave" + step, 0.5f);
        ok &= player.Set("Sequencer_ArpSeq_Velocity" + step, k % 4 == 0 ? 1.0f : 0.0f);
        ok &= player.Set("Sequencer_ArpSeq_Slide" + step, k % 3 == 2 ? 1.0f : 0.0f);
    }
    ok &= player.Set("Osc303_Waveform", session.mSquare ? 1.0f : 0.0f);
    if (session.mResonance >= 0.0f)
        ok &= player.Set("Filter303_Resonance", session.mResonance);
    ok &= player.Set("Distortion_DryWet", session.mDrive != kNoDrive ? 1.0f : 0.0f);
    if (session.mDrive != kNoDrive)
    {
        ok &= player.Set("Distortion_Disto_ModuleType", static_cast<float>(session.mDrive) / (kDriveTypeCount - 1));
        ok &= player.Set("Distortion_Disto_Drive", 0.6f);
    }
    ok &= player.Set("FX_Enable", session.mEffects ? 1.0f : 0.0f);
    for (int slot = 0; session.mEffects && slot < 4; ++slot)
    {
        const std::string prefix = "FX" + std::to_string(slot + 1) + "_";
        ok &= player.Set(prefix + "ModuleType", static_cast<float>(kHeavyEffects[slot]) / 17.0f);
        ok &= player.Set(prefix + "Dry_Wet", 0.4f);
    }
    player.EndChanges();
    player.SetPlaying(true);
    player.NoteOn(45, 100);
    return ok;
}
} // namespace enginetest
