// The rule sets of particular instruments of the catalogue: advice for presets that must also work inside
// the multi-instrument host, and corrections of the working copy where the rule knows the fix.
#include "jucevelmoralib/src/SoundDesign/PresetValidation.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <regex>
#include <sstream>

namespace JuceVelmoraLib
{
namespace
{
// The classic locale fixes the decimal point and leaves out digit grouping, so the report text is
// the same on every machine: 0.5 gives "0.500000" even where the user's locale writes a comma.
std::string SixDecimals(float value)
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::fixed << std::setprecision(6) << value;
    return text.str();
}

// value × count truncated into 0 .. count - 1.
int Bucket(float value, int count)
{
    // The product is formed in double and tested before the cast, because converting a NaN or an
    // out-of-range number to int is undefined; such input lands in bucket 0. With count 26, 0.7
    // gives 18.2 and so 18, while 1.0 gives 26 and is clamped to 25.
    const double scaled = static_cast<double>(value) * count;
    if (!std::isfinite(scaled))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(scaled), 0.0, static_cast<double>(count - 1)));
}

// What one rule function works with: two reports, the working copy, the caller's changed flag and
// a tag for messages. All but the tag are references, so a correction made through P lands
// directly in the caller's preset, and the object must not outlive the CheckInstrumentRules call
// that builds it.
class RuleSet
{
public:
    RuleSet(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset, bool& changed,
            const char* tag)
        : mErrors(errors), mWarnings(warnings), mPreset(preset), mChanged(changed), mTag(tag)
    {
    }

    // Reading an absent parameter adds it with 0.
    float& P(const std::string& name) { return mPreset.mParamValues[name]; }
    const std::string& Name() const { return mPreset.mId.mName; }
    void Advice(const std::string& text) { mWarnings.AddGuideline(mPreset, text); }
    // Failures go to the error report and Advice to the warning report, so choosing between the
    // two decides how severe a finding is. Neither touches mChanged.
    void Failed(const std::string& text) { mErrors.AddFailedGuideline(mPreset, text); }
    // Logs the correction and raises the caller's flag; it edits nothing itself. Rules that change
    // values without this log line set mChanged directly, and a correction that does neither would
    // go unnoticed by the caller.
    void Modified(const char* ending = " (modified)")
    {
        CLOG("common", LogLevel::Warning, mTag, Name(), ending);
        mChanged = true;
    }
    // Reports a wheel position stored away from zero and leaves the value alone. A preset without
    // the parameter reads as 0 and gets no advice.
    void ModWheelAdvice()
    {
        if (const float wheel = P("VST3_CtrlModWheel"); wheel != 0.0f)
            Advice("Mod Wheel activated " + SixDecimals(wheel));
    }
    bool IsTemplate() const { return mPreset.mId.mType == "Template"; }

    PresetValidationReport& mErrors;
    PresetValidationReport& mWarnings;
    PresetData& mPreset;
    bool& mChanged;
    const char* mTag;
};

// ---- instrument 14 ----
struct FxKind
{
    const char* mSwitch;
    float mValue;
};
// The index in this table is the "kind" used by the functions below. The values are exact binary
// fractions, which is what lets KindOf compare them with ==.
constexpr FxKind kFxKinds[] {{"Flanger On/Off", 0.0f},
                             {"Phaser On/Off", 0.25f},
                             {"Chorus On/Off", 0.5f},
                             {"Delay On/Off", 0.75f},
                             {"Overdrive On/Off", 1.0f}};

int KindOf(float value)
{
    for (int k = 0; k < 5; ++k)
        if (kFxKinds[k].mValue == value)
            return k;
    return -1;
}

std::string FxSlot(int n)
{
    return "FX " + std::to_string(n);
}

// Returns kinds rather than slot numbers, in slot order. A kind chosen in two slots appears twice
// when its switch is on, since the switch belongs to the effect and not to the slot;
// CheckFxSlotOrder relies on that to notice duplicates.
std::vector<int> CollectActiveFxSlots(RuleSet& r)
{
    std::vector<int> active;
    for (int n = 1; n <= 5; ++n)
        if (const int kind = KindOf(r.P(FxSlot(n))); kind >= 0 && r.P(kFxKinds[kind].mSwitch) != 0.0f)
            active.push_back(kind);
    return active;
}

// Besides answering, this files warning 41 when the slot holds a value outside the table, so
// calling it has a visible effect on the report.
bool IsFxSlotActive(RuleSet& r, int n)
{
    const int kind = KindOf(r.P(FxSlot(n)));
    if (kind < 0)
    {
        r.mWarnings.AddIssue(41, r.mTag + r.Name(), r.mPreset);
        return false;
    }
    return r.P(kFxKinds[kind].mSwitch) > 0.0f;
}

// Moves active effects to the front when slot 5 is in use behind a gap. With Flanger on in slot 1,
// Overdrive on in slot 5 and the other three off between them, active is {0, 4} and the slots
// become 0, 1, 0.25, 0.5, 0.75. The switches stay as they were; just the slot assignments change.
void CheckFxSlotOrder(RuleSet& r)
{
    const std::vector<int> active = CollectActiveFxSlots(r);
    int n = 1;
    // Stops at the first inactive slot, so n reaches 6 only when all five are active; there is
    // then no free place to move anything to, and advice is all that can be given.
    while (n <= 5 && IsFxSlotActive(r, n))
        ++n;
    if (n > 5)
    {
        r.Advice("All slots active. Knob 5 will not be accessible on Tonarium");
        return;
    }
    if (!IsFxSlotActive(r, 5))
        return;
    r.Advice("FX 5 active will not be accessible on Tonarium - please reorder your fx");
    std::vector<float> order;
    for (const int kind : active)
        order.push_back(kFxKinds[kind].mValue);
    // The inactive kinds fill the remaining slots, so that each effect keeps exactly one slot.
    for (int kind = 0; kind < 5; ++kind)
        if (std::find(active.begin(), active.end(), kind) == active.end())
            order.push_back(kFxKinds[kind].mValue);
    // A duplicated active kind makes the list too long: Flanger on in slots 1 and 5 gives {0, 0}
    // plus four other kinds, six entries. The slots are then left untouched and error 42 is filed.
    if (order.size() != 5)
    {
        r.mErrors.AddIssue(42, r.mTag + r.Name(), r.mPreset);
        return;
    }
    for (int slot = 1; slot <= 5; ++slot)
        r.P(FxSlot(slot)) = order[static_cast<size_t>(slot - 1)];
    r.mChanged = true;
    // Reads the slots back after the rewrite: the active effects must still be the same ones in
    // the same order.
    if (CollectActiveFxSlots(r) != active)
        r.Failed("Conversion failed");
}

// ---- instrument 12 ----
void CheckSectionVolumes(RuleSet& r)
{
    // An instrument level above 0 with a section volume of 0 is the conflict looked for. The
    // correction opens the volume and zeroes the instruments together; raising the volume alone
    // would let instruments sound that the preset kept silent.
    if ((r.P("Contrabass") > 0.0f || r.P("Cello") > 0.0f) && r.P("Bass Volume") == 0.0f)
    {
        r.Advice("Some Bass instrument active but Bass Volume is 0 => disable Contrabass and Cello and set Bass "
                 "Volume to 0.5 for TR integration");
        r.P("Bass Volume") = 0.5f;
        r.P("Contrabass") = 0.0f;
        r.P("Cello") = 0.0f;
        r.mChanged = true;
    }
    bool upper = false;
    for (const char* name : {"Violin", "Viola", "Trumpet", "Humana", "Horn"})
        if (r.P(name) > 0.0f)
        {
            upper = true;
            break;
        }
    if (upper && r.P("Upper Volume") == 0.0f)
    {
        r.Advice("Some Upper instrument active but Upper Volume is 0 => disable Violin, Viola, Trumpet, Horn and "
                 "Humana and set Upper Volume to 0.5 for TR integration");
        r.P("Upper Volume") = 0.5f;
        // Zeroes all five, not just the one that ended the search above, since that loop stops at
        // its first hit and others may be raised too.
        for (const char* name : {"Violin", "Viola", "Trumpet", "Horn", "Humana"})
            r.P(name) = 0.0f;
        r.mChanged = true;
    }
}

// ---- instrument 3 ----
void CheckMatrixLfoToCutoff(RuleSet& r)
{
    if (r.IsTemplate())
        return;
    // These quotients are compared with == and also written by the repair below, so a repaired
    // slot is recognised on the next run. Rewriting them as rounded decimals could break both.
    const float lfo = 8.0f / 15.0f;
    const float cutoff = 11.0f / 35.0f;
    // The float directly above 0.8f; a slot whose input holds plain 0.8f does not count as free.
    const float freeInput = std::nextafter(0.8f, 1.0f);
    const auto slot = [](int i, const char* part) { return "MODULATION0" + std::to_string(i) + part; };
    bool routed = false;
    int free = 0;
    for (int i = 1; i <= 8; ++i)
    {
        const float input = r.P(slot(i, "_INPUT"));
        routed = routed || (input == lfo && r.P(slot(i, "_OUTPUT")) == cutoff);
        // Later slots overwrite earlier ones, so the repair takes the highest free slot: with 3
        // and 7 free it uses 7. Zero means none was found, which is why slots count from 1.
        if (input == freeInput)
            free = i;
    }
    if (!routed)
    {
        r.Advice(std::string("LFO must be connected on CUTOFF on modulation matrix") +
                 (free != 0 ? " (Slot " + std::to_string(free) + " Available)" : ""));
        if (free != 0)
        {
            r.P(slot(free, "_INPUT")) = lfo;
            r.P(slot(free, "_AMOUNT")) = 0.5f;
            r.P(slot(free, "_OUTPUT")) = cutoff;
            r.Modified();
        }
    }
    if (r.P("TRAPPE_MODUL") == 0.0f)
        r.Advice("Modulation Matrix OFF");
    r.ModWheelAdvice();
}

// ---- instrument 8 ----
void CheckLfoRouting(RuleSet& r)
{
    if (r.IsTemplate())
        return;
    // Returns a reference into the parameter map, so the same helper serves for testing a slot and
    // for assigning it.
    const auto source = [&r](int i) -> float& { return r.P("Modulation " + std::to_string(i) + " Source"); };
    // An oscillator route counts only when its mix is also away from 0.5; the filter route needs
    // just a source. Failing these, one of two source values in any of the eight matrix slots is
    // enough.
    bool routed = r.P("VCF Modulation Source") != 0.0f ||
                  (r.P("VCO1 Modulation Source") != 0.0f && r.P("VCO1 Mix") != 0.5f) ||
                  (r.P("VCO2 Modulation Source") != 0.0f && r.P("VCO2 Mix") != 0.5f);
    for (const float value : {0.875f, 1.0f})
        for (int i = 1; i <= 8 && !routed; ++i)
            routed = source(i) == value;
    if (routed)
        return;
    r.Advice("LFO not connected on modulation matrix / filter / vco1 / vco2");
    // The flag may already be set when this rule starts. The repair is then skipped, because the
    // loop below uses the same flag as its stop signal and the failure test after it would misread
    // it.
    if (r.mChanged)
        return;
    // Takes the first slot whose source is 0, which includes a slot missing from the preset.
    // Modified raises the flag and so ends the loop after one repair.
    for (int i = 1; i <= 8 && !r.mChanged; ++i)
        if (source(i) == 0.0f)
        {
            source(i) = 0.875f;
            r.P("Modulation " + std::to_string(i) + " Amount") = 0.5f;
            r.P("Modulation " + std::to_string(i) + " Destination") = 4.0f / 13.0f;
            r.Modified();
        }
    if (!r.mChanged)
        r.Failed("LFO not connected - no empty slot");
}

// ---- instrument 6 ----
void CheckMatrixLineOne(RuleSet& r)
{
    if (r.IsTemplate())
        return;
    // A missing MATRIX_LINE_1 reads as 0 and is treated like an unassigned line. With SYNTH_MODE
    // at 0 the line is not looked at.
    if (r.P("SYNTH_MODE") != 0.0f && r.P("MATRIX_LINE_1") == 0.0f)
    {
        r.Advice("LFO not connected");
        r.P("MATRIX_LINE_1") = 64.0f;
        r.P("MATRIX_AMOUNT1") = 0.0f;
        r.Modified();
    }
    r.ModWheelAdvice();
}

// ---- instrument 4 ----
void CheckSustainAndChorus(RuleSet& r)
{
    // The two sustain checks exclude each other. A time with the pedal off is merely reported; a
    // time of 0 is corrected, and the pedal is switched on with it so that the corrected preset
    // does not meet this first condition on the next run.
    if (r.P("SUSTAIN_TIME") != 0.0f && r.P("PEDALE_SUSTAIN_ON") == 0.0f)
        r.Advice("Sustain Time defined but Pedal not activated");
    if (r.P("SUSTAIN_TIME") == 0.0f)
    {
        r.Advice("Sustain Time = 0, No Sustain Effect");
        r.Modified();
        r.P("SUSTAIN_TIME") = 1.0f;
        r.P("PEDALE_SUSTAIN_ON") = 1.0f;
    }
    if (r.P("ON_CHORUS") == 0.0f && r.P("TYPE_CHORUS") == 0.0f && r.P("DEPTH_CHORUS") == 0.0f)
        r.Advice("Chorus Off / Tremolo Off / Depth = 0. Set the depth to a value > 0 to improve efficiency into "
                 "Tonarium");
    r.ModWheelAdvice();
}

// ---- instrument 5 ----
void CheckFmAmounts(RuleSet& r)
{
    bool empty = true;
    // The read stands before "&& empty" so that every amount is looked up even after a nonzero
    // one; swapping the operands would leave later missing parameters unadded.
    for (const char* name :
         {"AMOUNT_FM3_OSC1", "AMOUNT_FM3_OSC2", "AMOUNT_FM3_OSC3", "AMOUNT_FM2_FILTER", "AMOUNT_AM_EXP_VCA"})
        empty = r.P(name) == 0.0f && empty;
    if (empty)
        r.Advice("Amount ADSR empty");
    r.ModWheelAdvice();
}

// ---- instrument 13 ----
void CheckEnvelopeRouting(RuleSet& r)
{
    // Source values are multiples of this step: envelopes 1 to 5 take 11 to 15 steps (envelope 1
    // is about 0.4074) and LFOs 1 to 5 take 16 to 20. Envelopes are matched exactly, so the
    // products must be formed this way for stored values to be recognised.
    const float step = 0.037037037f;
    std::array<float, 5> envelopes {};
    std::array<float, 5> lfos {};
    for (int e = 1; e <= 5; ++e)
    {
        envelopes[static_cast<size_t>(e - 1)] = static_cast<float>(10 + e) * step;
        lfos[static_cast<size_t>(e - 1)] = static_cast<float>(15 + e) * step;
    }
    const float frequency = 7.0f / 47.0f;
    const float resonance = 8.0f / 47.0f;
    const float secondAmp = 0.21276595f;
    const auto src = [&r](int k) -> float& { return r.P("Voice1_ModSlot" + std::to_string(k) + "_src"); };
    const auto dest = [&r](int k) -> float& { return r.P("Voice1_ModSlot" + std::to_string(k) + "_dest"); };
    // Runs the test over the 40 slots of voice 1 and stops at the first match. Slots it visits are
    // added to the preset when absent, as with any read through P.
    const auto any = [&](auto&& test) {
        for (int k = 1; k <= 40; ++k)
            if (test(src(k), dest(k)))
                return true;
        return false;
    };

    // An envelope on either cutoff or resonance satisfies the rule. Otherwise the repair needs two
    // things: a slot with source 0 and an envelope that nothing uses.
    if (!any([&](float s, float d) { return (d == frequency || d == resonance) && IsOneOfFive(envelopes, s); }))
    {
        r.Advice("No Envelope assigned to filter");
        int empty = 0;
        for (int k = 1; k <= 40 && empty == 0; ++k)
            if (src(k) == 0.0f)
                empty = k;
        // Envelopes can also feed these inputs outside the matrix. They are checked because
        // reshaping an envelope already in use there would change other parts of the sound.
        std::vector<std::string> inputs {"Voice1_Lag_In", "Voice1_Track1_Input", "Voice1_Track2_Input"};
        for (int l = 1; l <= 4; ++l)
            inputs.push_back("Voice1_LFO" + std::to_string(l) + "_Input");
        int unused = 0;
        for (int e = 1; e <= 5 && unused == 0; ++e)
        {
            const float value = envelopes[static_cast<size_t>(e - 1)];
            bool used = any([&](float s, float) { return s == value; });
            for (const std::string& input : inputs)
                used = used || r.P(input) == value;
            if (!used)
                unused = e;
        }
        // Without both a slot and an envelope nothing is written, since taking over a used one
        // would undo an existing routing.
        if (unused == 0 || empty == 0)
            r.Failed("No Env mapped on Filter Freq/Res - no Env available");
        else
        {
            CLOG("common", LogLevel::Warning, r.mTag, r.Name(), " (failed). Assign unused Env ", unused,
                 " to Filter Freq on modulation slot ", empty);
            src(empty) = envelopes[static_cast<size_t>(unused - 1)];
            dest(empty) = frequency;
            r.P("Voice1_ModSlot" + std::to_string(empty) + "_amount") = 0.5f;
            const std::string env = "Voice1_Env" + std::to_string(unused);
            // The whole envelope is set, as an unused one may hold leftover values: immediate
            // attack, a decay and no sustain.
            r.P(env + "_Delay") = 0.0f;
            r.P(env + "_Attack") = 0.0f;
            r.P(env + "_Decay") = 26.0f / 63.0f;
            r.P(env + "_Sustain") = 0.0f;
            r.P(env + "_Release") = 0.0f;
            r.P(env + "_Amp") = 1.0f;
            r.mChanged = true;
        }
    }
    // Runs after the repair, which targets the filter and so cannot satisfy this check. The
    // destination is compared with a tolerance because its constant is a rounded decimal.
    if (!any([&](float s, float d) { return std::fabs(d - secondAmp) <= 0.00001f && IsOneOfFive(envelopes, s); }))
        r.Failed("No Env mapped on VCA2");
    if (!any([&](float s, float d) { return IsOneOfFive(lfos, s) && std::fabs(d - frequency) <= 0.00001f; }))
        r.Advice("No LFO as input of CUTOFF on modulation");
}

// ---- instrument 26 ----
void CheckVoiceSlots(RuleSet& r)
{
    const auto& children = r.mPreset.mChildren;
    // The slot positions below are fixed, so a preset with any other number of children is skipped
    // without a message.
    if (children.size() != 10)
        return;
    int defined = 0;
    bool earlyGap = false;
    for (size_t i = 0; i < 10; ++i)
    {
        const bool empty = children[i].mName == "Empty";
        if (empty)
        {
            earlyGap = earlyGap || i < 4;
            continue;
        }
        // A gap among the first four slots followed by a defined later slot is logged and ends the
        // count. At most three slots have been counted by then, so the advice about more than
        // eight voices cannot follow.
        if (i >= 4 && earlyGap)
        {
            CLOG("common", LogLevel::Warning, r.mTag, r.Name(),
                 " (failed). There is an empty slot on the 4 first slot, but more than 4 slot defined.");
            break;
        }
        ++defined;
    }
    if (defined > 8)
        r.Advice("More than 8 Voices defined, cannot access all voices level in Tonarium (8 faders available)");
}

// ---- instrument 25 ----
void CheckDefaultMacroNames(RuleSet& r)
{
    if (GetPresetStringValue(r.mPreset, "Macro 3 Name") == "Carr Env RM" ||
        GetPresetStringValue(r.mPreset, "Macro 4 Name") == "Mods Env RM")
        r.Advice("Default Macro. Probably no real effect => please make sure the macros are well connected and "
                 "update the name to what the macro do");
}

// ---- instrument 28 ----
void CheckEqualizer(RuleSet& r)
{
    for (const char* shelf : {"Low", "High"})
    {
        const std::string prefix = std::string("Equalizer ") + shelf + " Shelf ";
        if (r.P(prefix + "Active") == 0.0f)
        {
            r.Advice(prefix + "Not Active");
            r.P(prefix + "Active") = 1.0f;
            r.P(prefix + "Gain") = 0.5f;
            r.mChanged = true;
        }
    }
    for (int n = 1; n <= 3; ++n)
    {
        const std::string band = "Equalizer Band " + std::to_string(n) + " ";
        // A band that is active with a gain other than 0.5 keeps its Q, as it is in use. An
        // inactive band, or one at 0.5 gain, gets Q 0.1.
        if (r.P(band + "Gain") != 0.5f && r.P(band + "Active") != 0.0f)
            continue;
        if (r.P(band + "Q") != 0.1f)
        {
            r.Advice("Bad Equalizer Band " + std::to_string(n) + " Q default value -> set to 0.1f");
            r.P(band + "Q") = 0.1f;
            r.mChanged = true;
        }
    }
    if (r.mChanged)
        r.Modified(" (modified).");
}

// ---- instrument 60 ----
void CheckMultiMacrosAndFx(RuleSet& r)
{
    // The macro names read below have the same keys in both layouts, whereas the mapping keys
    // carry a slot prefix unless the preset is a two-part multi.
    const std::string prefix = r.mPreset.mId.IsTwoPartMulti() ? "" : "_Slot1_";
    for (int i = 1; i <= 4; ++i)
    {
        if (GetPresetStringValue(r.mPreset, "__Macro" + std::to_string(i) + "_Name").empty())
            continue;
        bool assigned = false;
        for (int j = 1; j <= 4 && !assigned; ++j)
        {
            const auto found = r.mPreset.mStringValues.find(prefix + "Macro" + std::to_string(i) + "_Mapped" +
                                                            std::to_string(j));
            // A mapping key that exists is not enough: its content must resolve to a target other
            // than -1. One such mapping among the four is sufficient.
            assigned = found != r.mPreset.mStringValues.end() && MappedTarget(found->second) != -1;
        }
        if (!assigned)
            r.Advice("Macro " + std::to_string(i) + " has a defined name but no assigned paramaters");
    }
    for (const char* name : {"FX1_OnOff", "FX2_OnOff", "MasterDelay_OnOff", "MasterReverb_OnOff"})
    {
        // Looks up with find instead of P, so an absent switch is neither added nor reported as
        // off.
        const auto found = r.mPreset.mParamValues.find(name);
        if (found != r.mPreset.mParamValues.end() && found->second == 0.0f)
            r.Advice(std::string(": ") + name + " is OFF");
    }
}

// ---- instrument 22 ----
void CheckModulationGuidelines(RuleSet& r)
{
    if (r.Name() == "Default")
        return;
    const PresetData& preset = r.mPreset;
    const auto highlighted = std::count_if(preset.mStringValues.begin(), preset.mStringValues.end(),
                                           [](const auto& entry) { return entry.first.rfind("Highlight_", 0) == 0; });
    if (highlighted < 2 || highlighted > 8)
        r.Advice(": Invalid number (2-8) of highlighted parameters. Current: " + std::to_string(highlighted));

    const std::string& version = preset.mId.mInstrumentVersion;
    // Picks the column of the three tables below: "1.5" gives 1, "3.0" gives 2, "3.2" gives 3. An
    // empty version sorts first and gives 0, but the loop never uses the tables in that case.
    const int bucket = version < "1.2" ? 0 : version < "2.81.1" ? 1 : version < "3.1.2" ? 2 : 3;
    // Number of entries in the source list per version range. The wheel and the first macro shift
    // together with it, so a new range needs an entry in all three tables.
    constexpr int kSources[] {26, 27, 29, 31};
    constexpr int kModWheel[] {18, 18, 20, 22};
    constexpr int kFirstMacro[] {12, 12, 14, 16};
    static const std::regex wheelAmount("^Modulations_.*?_MW_Amount.*");
    static const std::regex selector("^Modulations_.*?_SideChain|^Combinate.*?_Source|^Combinate.*?_Mod");
    static const std::regex macroAmount("^Modulations_.*?_Macro ([1-4])_Amount.*");

    int wheelUses = 0;
    std::array<int, 4> macroUses {};
    bool noVersion = false;
    bool fx1 = false;
    bool fx2 = false;
    // Walks the values without P, because inserting parameters while iterating over them would
    // alter what is being counted.
    for (const auto& [name, value] : preset.mParamValues)
    {
        // The presence of the name is what counts here; the amount stored under it is not
        // examined.
        if (std::regex_search(name, wheelAmount))
            ++wheelUses;
        if (std::regex_search(name, selector) || name == "VCA_Source")
        {
            if (version.empty())
                noVersion = true;
            else
            {
                // With 26 sources, 0.7 gives index 18, the wheel; 0.5 gives 13, which is 13 - 12 =
                // 1, the second macro.
                const int index = Bucket(value, kSources[bucket]);
                if (index == kModWheel[bucket])
                    ++wheelUses;
                if (index >= kFirstMacro[bucket] && index < kFirstMacro[bucket] + 4)
                    ++macroUses[static_cast<size_t>(index - kFirstMacro[bucket])];
            }
        }
        std::smatch match;
        if (std::regex_search(name, match, macroAmount))
            ++macroUses[static_cast<size_t>(match[1].str()[0] - '1')];
        fx1 = fx1 || (name == "FX1_ModuleType" && value > 0.0f);
        fx2 = fx2 || (name == "FX2_ModuleType" && value > 0.0f);
    }
    if (noVersion)
    {
        CLOG("Preset Guideline", LogLevel::Error, "No Ochre version in the preset");
        r.Failed("ERROR : No Ochre version in the preset");
    }
    if (wheelUses == 0)
        r.Advice(": Modwheel is not assigned");
    for (int m = 1; m <= 4; ++m)
        if (macroUses[static_cast<size_t>(m - 1)] == 0)
            r.Advice(": Macro" + std::to_string(m) + " is not assigned");
    // Both modules must be present with a type above 0; a missing parameter leaves its flag false
    // and counts as unset.
    if (!fx1 || !fx2)
        r.Advice(": Invalid FX configuration");
}

// ---- instrument 51 ----
void CheckModwheelFxVoices(RuleSet& r)
{
    if (r.Name() == "Default")
        return;
    bool wheel = false;
    // An amount of 0.5 counts as no modulation. A missing amount reads as 0 and would pass that
    // test, so the destination must be nonzero as well.
    for (int i = 5; i <= 10 && !wheel; ++i)
        wheel = r.P("ModMatrixAmount_Src8_Dest" + std::to_string(i)) != 0.5f &&
                r.P("ModMatrixDest" + std::to_string(i)) != 0.0f;
    if (!wheel)
        r.Failed(": Modwheel is not assigned");
    for (int n = 1; n <= 2; ++n)
    {
        const std::string fx = "FX" + std::to_string(n);
        if (r.P(fx + "_ModuleType") == 0.0f)
            r.Failed(": No FX is selected on slot " + std::to_string(n));
        if (r.P(fx + "_Bypass") == 0.0f)
            r.Failed(": FX " + std::to_string(n) + " is bypassed");
    }
    // Bucket counts from 0, hence the + 1: unison runs from 1 to 8 and polyphony from 1 to 10. A
    // unison value of 0.45 gives 3.6, bucket 3, so 4 voices.
    const int unison = Bucket(r.P("UnisonNb"), 8) + 1;
    const int polyphony = Bucket(r.P("Polyphony"), 10) + 1;
    if (polyphony < 9 && polyphony < unison)
        r.Advice("Uni = " + std::to_string(unison) + " and poly = " + std::to_string(polyphony) +
                 ". You should consider changing the poly to " + std::to_string(unison * polyphony));
    if (r.P("UnisonOn") <= 0.5f && unison == 4 && polyphony == 4)
        r.Advice("Poly and unison are equal to 4. Maybe switch to 8/8 configuration");
}
} // namespace

std::string GetPresetStringValue(const PresetData& preset, const std::string& name)
{
    const auto found = preset.mStringValues.find(name);
    if (found == preset.mStringValues.end())
        return {};
    // Stored strings can carry trailing zero bytes, which would defeat comparisons and empty()
    // tests. The text ends at the first one; without any, find returns npos and the whole string
    // is kept.
    return found->second.substr(0, found->second.find('\0'));
}

// Exact comparison without tolerance, so x must come from the same arithmetic as the table.
bool IsOneOfFive(const std::array<float, 5>& values, float x)
{
    return std::find(values.begin(), values.end(), x) != values.end();
}

// Findings filed as errors go to this report and advice to the other one. The changed flag is
// raised by corrections and never cleared here, so the caller must initialise it. Instruments
// without a case pass unchecked.
void PresetValidationReport::CheckInstrumentRules(PresetValidationReport& warnings, PresetData& preset, bool& changed)
{
    const auto run = [&](const char* tag, void (*rules)(RuleSet&)) {
        RuleSet set(*this, warnings, preset, changed, tag);
        rules(set);
    };
    switch (preset.mId.mInstrumentId)
    {
    case 14: run("[Orvella] ", CheckFxSlotOrder); break;
    case 12: run("", CheckSectionVolumes); break;
    case 3: run("[Tumbril] ", CheckMatrixLfoToCutoff); break;
    case 7:
        run("", [](RuleSet& r) {
            if (!r.IsTemplate())
                r.ModWheelAdvice();
        });
        break;
    case 8: run("[Quarn] ", CheckLfoRouting); break;
    case 6: run("[Solvane] ", CheckMatrixLineOne); break;
    case 4: run("[Dromel] ", CheckSustainAndChorus); break;
    case 5: run("", CheckFmAmounts); break;
    case 13: run("[Brevik] ", CheckEnvelopeRouting); break;
    case 26: run("[Ostrel] ", CheckVoiceSlots); break;
    case 25: run("", CheckDefaultMacroNames); break;
    case 28: run("[Caddow] ", CheckEqualizer); break;
    case 60: run("", CheckMultiMacrosAndFx); break;
    case 22: run("", CheckModulationGuidelines); break;
    case 51: run("", CheckModwheelFxVoices); break;
    default: break;
    }
}
} // namespace JuceVelmoraLib
