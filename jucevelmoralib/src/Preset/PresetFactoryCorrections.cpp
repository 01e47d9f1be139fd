// Fixes of factory presets of older instruments, applied during migration.
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <string>

namespace JuceVelmoraLib
{
namespace
{
// Plain decimal without padding, so "MODULATION0" + N(i) gives the two-digit row names only while
// i stays below 10.
std::string N(int i)
{
    return std::to_string(i);
}

// Turns position x on a scale of y into a parameter value, for example Step(8, 15) = 0.5333. The
// == tests below rely on the same division giving the same float, so a stored value that is merely
// close does not match.
float Step(int x, int y)
{
    return static_cast<float>(x) / static_cast<float>(y);
}
} // namespace

// Rewrites mParamValues in place for one instrument id; an id without a case changes nothing.
// Every case checks the stored values before it writes.
void PresetData::ApplyFactoryCorrections(int32_t slotInstrumentId)
{
    // Access goes through operator[], so asking for a name that is absent adds it with 0.0. A
    // missing parameter therefore passes the "== 0.0f" tests below just like a stored zero.
    auto p = [this](const std::string& name) -> float& { return mParamValues[name]; };
    // Looks without inserting, for case 36, where an absent amount has to be told apart from a
    // stored 0.0.
    auto has = [this](const std::string& name) { return mParamValues.count(name) > 0; };
    switch (slotInstrumentId)
    {
    case 2:
    {
        // At most one input is filled, the first one found at zero in the order FM2, FM3, then FM1
        // or RM1. SELECT_FILTRE1 decides the last step: 0.0 or 1.0 leads to RM1, anything else to
        // FM1. With FM2 at 0.3 and FM3 at 0.0, FM3 gets 95/159 = 0.597 and its amount 0.5.
        if (p("IN_FM2_FILTRE1") == 0.0f)
        {
            p("IN_FM2_FILTRE1") = Step(95, 159);
            p("AMOUNT_FM2_FILTRE1") = 0.5f;
        }
        else if (p("IN_FM3_FILTRE1") == 0.0f)
        {
            p("IN_FM3_FILTRE1") = Step(95, 159);
            p("AMOUNT_FM3_FILTRE1") = 0.5f;
        }
        else if (p("IN_FM1_FILTRE1") == 0.0f && p("SELECT_FILTRE1") != 0.0f && p("SELECT_FILTRE1") != 1.0f)
        {
            p("IN_FM1_FILTRE1") = Step(95, 159);
            p("AMOUNT_FM1_FILTRE1") = 0.5f;
        }
        else if (p("IN_RM1_FILTRE1") == 0.0f && (p("SELECT_FILTRE1") == 0.0f || p("SELECT_FILTRE1") == 1.0f))
        {
            p("IN_RM1_FILTRE1") = Step(95, 159);
            p("AMOUNT_RES_FILTRE1") = 0.5f;
        }
        // The fourth value moves from 1.0 to 0.5 only when none of the other three is at 0.5
        // already.
        if (p("TRANCHE2U_1") != 0.5f && p("TRANCHE2U_2") != 0.5f && p("TRANCHE2U_3") != 0.5f &&
            p("TRANCHE2U_4") == 1.0f)
            p("TRANCHE2U_4") = 0.5f;
        break;
    }
    case 3:
    {
        // Looks for a row that already joins input 8/15 to output 11/35; one such row is enough to
        // leave the preset alone.
        bool present = false;
        int target = 0;
        for (int i = 1; i <= 8; ++i)
        {
            const std::string row = "MODULATION0" + N(i);
            if (p(row + "_INPUT") == Step(8, 15) && p(row + "_OUTPUT") == Step(11, 35))
                present = true;
            // The loop runs on after a hit, so the last matching row wins: with 12/15 in rows 3
            // and 6, target ends at 6.
            if (p(row + "_INPUT") == Step(12, 15))
                target = i;
        }
        if (!present)
        {
            const std::string row = "MODULATION0" + N(target);
            p(row + "_INPUT") = Step(8, 15);
            p(row + "_AMOUNT") = 0.5f;
            p(row + "_OUTPUT") = Step(11, 35);
        }
        break;
    }
    case 8:
    {
        // A source at 1.0 in any of these three or in the eight rows below counts as in use and
        // stops the correction.
        bool any = p("VCF Modulation Source") == 1.0f || p("VCO1 Modulation Source") == 1.0f ||
                   p("VCO2 Modulation Source") == 1.0f;
        bool routed = false;
        for (int i = 1; i <= 8; ++i)
        {
            const std::string row = "Modulation " + N(i);
            any = any || p(row + " Source") == 1.0f;
            routed = routed || (p(row + " Source") == Step(7, 8) && p(row + " Destination") == Step(8, 26));
        }
        // Takes the first row whose source is 0.0 and leaves the others; with no free row nothing
        // changes. The source written is 1.0, which makes "any" true on a second run, so the route
        // is not added twice.
        if (!any && p("VCF Modulation Source") != 0.5f && !routed)
            for (int i = 1; i <= 8; ++i)
            {
                const std::string row = "Modulation " + N(i);
                if (p(row + " Source") == 0.0f)
                {
                    p(row + " Source") = 1.0f;
                    p(row + " Amount") = 0.5f;
                    p(row + " Destination") = Step(8, 26);
                    break;
                }
            }
        break;
    }
    case 11:
        // A switch at 0.0 also clears the values behind it; they keep their stored settings when
        // it is on.
        if (p("Tremolo On/Off") == 0.0f)
            p("Tremolo Depth") = p("Tremolo Rate") = 0.0f;
        if (p("Vibrato On/Off") == 0.0f)
            p("Vibrato Depth") = p("Vibrato Rate") = 0.0f;
        break;
    case 12:
        // In mode 0 all six resonator values are replaced, whatever was stored: equal cutoffs,
        // with only the first gain open.
        if (p("Resonator Mode") == 0.0f)
        {
            p("Resonator Cutoff 1") = p("Resonator Cutoff 2") = p("Resonator Cutoff 3") = 0.83f;
            p("Resonator Gain 1") = 1.0f;
            p("Resonator Gain 2") = p("Resonator Gain 3") = 0.0f;
        }
        break;
    case 13:
        // All four have to be zero. A single non-zero amount leaves the whole group as stored,
        // zeros included.
        if (p("Vibrato_Amp") == 0.0f && p("Voice1_Osc1_Vibrato") == 0.0f && p("Voice1_Osc2_Vibrato") == 0.0f &&
            p("Voice1_Filter_Vibrato") == 0.0f)
            p("Voice1_Osc1_Vibrato") = p("Voice1_Osc2_Vibrato") = p("Voice1_Filter_Vibrato") = 1.0f;
        break;
    case 14:
        if (p("Tremolo On/Off") == 0.0f)
            p("Tremolo Rate") = p("Tremolo Ratio") = 0.0f;
        if (p("AR Env On/Off") == 0.0f)
            p("AR Env Attack") = p("AR Env Release") = 0.0f;
        break;
    case 15:
        // The two envelopes are judged separately, so one can be raised to full sustain while the
        // other stays.
        for (int i = 1; i <= 2; ++i)
            if (p("Partial Modulation " + N(i)) == 0.0f && p("Index Envelope Sustain " + N(i)) == 0.0f)
                p("Index Envelope Sustain " + N(i)) = 1.0f;
        break;
    case 26:
        for (int i = 1; i <= 10; ++i)
        {
            const std::string voice = "Voice" + N(i);
            // The speed is filled in only for a voice with both vibrato amounts and the speed at
            // zero; a stored speed is kept.
            if (p(voice + "_VibratoToFilter") == 0.0f && p(voice + "_VibratoToLevel") == 0.0f &&
                p(voice + "_VibratoSpeed") == 0.0f)
                p(voice + "_VibratoSpeed") = 0.62f;
        }
        break;
    case 27:
    {
        const std::string env = "ModEnvelope_5_FunctionGenerator";
        // Destination 0.0 counts as a free envelope; only then is its whole setup overwritten.
        if (p(env + "_Destination") == 0.0f)
        {
            // Summed before the destination below is written. Taken afterwards, the sum would
            // include 30/84 = 0.357 from envelope 5 itself, and the section switch would not be
            // set.
            float sum = 0.0f;
            for (int i = 1; i <= 5; ++i)
                sum += p("ModEnvelope_" + N(i) + "_FunctionGenerator_Destination");
            p(env + "_Destination") = Step(30, 84);
            p(env + "_Amount") = 0.5f;
            p(env + "_RateSynced") = 0.4f;
            p(env + "_RateUnSynced") = 0.4f;
            p(env + "_Mode") = 1.0f;
            // The four points draw one cycle around the middle: from 0.5 up to 1.0 at a quarter,
            // down to 0.0 at three quarters, back to 0.5 at the end.
            p(env + "_PointX1") = 0.0f;
            p(env + "_PointY1") = 0.5f;
            p(env + "_PointX2") = 0.25f;
            p(env + "_PointY2") = 1.0f;
            p(env + "_PointX3") = 0.75f;
            p(env + "_PointY3") = 0.0f;
            p(env + "_PointX4") = 1.0f;
            p(env + "_PointY4") = 0.5f;
            p(env + "_LastActivePointIndex") = 0.2f;
            if (sum == 0.0f)
                p("ModEnvelope_Section_On") = 1.0f;
        }
        break;
    }
    case 28:
        for (const char* shelf : {"Low", "High"})
        {
            const std::string name = std::string("Equalizer ") + shelf + " Shelf";
            // A shelf that gets switched on loses its stored gain to 0.5; one already active keeps
            // its own.
            if (p(name + " Active") == 0.0f)
            {
                p(name + " Active") = 1.0f;
                p(name + " Gain") = 0.5f;
            }
        }
        break;
    case 36:
    {
        // Leaves the switch, so presets of this pack get none of the changes below.
        if (mId.mPackName == "Factory")
            break;
        // True only if all 32 steps are exactly 0.5; a missing step reads as 0.0 and makes it
        // false.
        bool flatSteps = true;
        for (int i = 1; i <= 32; ++i)
            flatSteps = flatSteps && p("GroupModulations_StepSeq_StepVal" + N(i)) == 0.5f;
        // An absent amount counts as unchanged here, the same as 0.5, which is why it is asked
        // through has.
        bool amountDiffers = false;
        for (int j = 0; j <= 3; ++j)
        {
            const std::string name = "GroupModulations_Src1_Out" + N(j) + "_Amount";
            amountDiffers = amountDiffers || (has(name) && mParamValues[name] != 0.5f);
        }
        // With a Src1 amount in use the case ends here either way. If the steps are flat, the
        // amounts that exist go back to 0.5 first; absent ones are not created.
        if (amountDiffers)
        {
            if (flatSteps)
                for (int j = 0; j <= 3; ++j)
                {
                    const std::string name = "GroupModulations_Src1_Out" + N(j) + "_Amount";
                    if (has(name))
                        mParamValues[name] = 0.5f;
                }
            break;
        }
        if (p("Sequencer_KeyboardTranspose") == 1.0f)
            break;
        bool routed = false;
        // Parameters count from 1 and outputs from 0, so k = 0 pairs Param1 with Out0. Every slot
        // already aimed at 6/69 is visited, and its Src2 amount is added only where missing.
        for (int k = 0; k <= 3; ++k)
            if (p("Param" + N(k + 1) + "_ModDest") == Step(6, 69))
            {
                routed = true;
                const std::string amount = "GroupModulations_Src2_Out" + N(k) + "_Amount";
                if (!has(amount))
                    mParamValues[amount] = 0.501f;
            }
        if (!routed)
            for (int k = 0; k <= 3; ++k)
            {
                // An output is free when each of its six source amounts is absent or 0.5. The
                // 0.501 written below differs from 0.5, so the output no longer counts as free
                // afterwards.
                bool free = true;
                for (int m = 1; m <= 6; ++m)
                {
                    const std::string amount = "GroupModulations_Src" + N(m) + "_Out" + N(k) + "_Amount";
                    free = free && (!has(amount) || mParamValues[amount] == 0.5f);
                }
                if (free)
                {
                    p("Param" + N(k + 1) + "_ModDest") = Step(6, 69);
                    p("GroupModulations_Src2_Out" + N(k) + "_Amount") = 0.501f;
                    // Leaves only the loop over k, so just the first free output is used.
                    break;
                }
            }
        break;
    }
    case 38:
        if (p("Chorus Upper") == 0.0f)
            p("Organ Chorus Type") = 0.0f;
        break;
    case 59:
    {
        if (p("Preamp Vibrato On") == 0.0f)
        {
            p("Preamp Vibrato Intensity") = 0.0f;
            p("Preamp Vibrato Speed") = 0.5f;
        }
        bool present = false;
        // Any pedal holding 9/15 = 0.6 blocks the insertion below.
        for (int n = 4; n >= 1; --n)
            present = present || p("RodivOza_Pedal" + N(n) + "_ModuleType") == Step(9, 15);
        // Searches from pedal 4 down: with 4 occupied and 3 empty, pedal 3 is filled and the
        // search ends. Wet is written as 0.0 along with the new module.
        if (!present && p("Keyboard Model") == 0.0f)
            for (int n = 4; n >= 1; --n)
            {
                const std::string pedal = "RodivOza_Pedal" + N(n);
                if (p(pedal + "_ModuleType") == 0.0f)
                {
                    p(pedal + "_ModuleType") = Step(9, 15);
                    p(pedal + "_StereoPan_LFO_MidiSync") = 1.0f;
                    p(pedal + "_StereoPan_RateSync") = 0.625f;
                    p(pedal + "_Wet") = 0.0f;
                    break;
                }
            }
        break;
    }
    default: break;
    }
}
} // namespace JuceVelmoraLib
