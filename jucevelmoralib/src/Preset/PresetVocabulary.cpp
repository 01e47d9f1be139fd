/*
 * Supplies the fixed vocabulary that presets are labelled with, and the tables that carry old
 * labels over to it. An instrument id selects between two parallel sets, one for instruments and
 * one for effects: UsesFxTaxonomy decides, and the functions that take an id follow it. Every
 * table is a function-local static, built on the first call and handed out by const reference, so
 * callers may keep the reference while the program runs. The rename tables are data only; nothing
 * here applies them.
 */
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"

#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include <algorithm>

namespace JuceVelmoraLib
{
// Maps each instrument type to its subtypes. FindTypeOfSubtype compares exact text, so changing a
// letter or a space here makes names stored earlier unknown to it. "Template" and "Custom" have
// empty lists: they are valid keys, but no subtype leads to them.
const NameTable& InstrumentTypes()
{
    static const NameTable table {
        {"Bass", {"Bass Line", "Hard Bass", "Plucked Bass", "Soft Bass", "Sub Bass"}},
        {"Brass & Winds",
         {"Brass Acoustic", "Brass Hybrid", "Brass Synth", "Winds Acoustic", "Winds Hybrid", "Winds Synth"}},
        {"Keys",
         {"Classic Synth Keys", "Lofi Keys", "Evolving Keys", "Percussive Keys", "Plucked Keys", "Bells", "Mallets"}},
        {"Lead",
         {"Solo Lead", "Poly Lead", "Big Lead", "Hard Lead", "Soft Lead", "Percussive Lead", "Plucked Lead",
          "Dirty Lead", "Synced Lead"}},
        {"Pad", {"Choir", "Atmosphere", "Classic Synth Pad", "Evolving Pad", "Bright Pad", "Strings Pad"}},
        {"Drums",
         {"Clap", "Cowbell", "Cymbal", "High Hat", "Kick", "Drum Kit", "Snare", "Tom", "Percussion", "Creative Drums",
          "Drum Loop"}},
        {"Sound Effects",
         {"Ambient SFX", "Nature Sounds", "Soundtrack", "Noise", "Creative SFX", "Machines", "Hit", "Sweeps", "Drone"}},
        {"Sequence", {"Arpeggio", "Rhythmic Sequence", "Noise Sequence", "Melodic Sequence"}},
        {"Strings", {"Bowed Strings", "Plucked Strings", "String Ensemble", "Guitar"}},
        {"Piano", {"Acoustic Grand", "Acoustic Upright", "Hybrid", "Percussive"}},
        {"Electric Piano", {"Clavinet", "Classic EP", "Creative EP", "Digital Piano"}},
        {"Organ", {"Combo Organ", "Synth Organ", "Tonewheel Organ", "Pipe Organ"}},
        {"Vocal", {"Real Choir", "Synth Choir", "Vocoder"}},
        {"Template", {}},
        {"Custom", {}},
    };
    return table;
}

// Same shape as InstrumentTypes, but a subtype need not be unique here: "Doubler" stands under
// both "Delay" and "Pitch", "Enhancer" under both "Other" and "Stereo". "Template" is a type
// without subtypes and also a subtype of "Other". Code that must know the exact type has to keep
// it beside the subtype, as it cannot be derived from such a name.
const NameTable& FxTypes()
{
    static const NameTable table {
        {"EQ",
         {"Classic EQ", "Dynamic EQ", "Graphical EQ", "Loudness Curve", "M/S EQ", "Resonant EQ", "Telephone FX", "Tilt",
          "Vocal Presence"}},
        {"Filter",
         {"Bandpass", "Comb Filter", "Envelope Filter", "Formant", "High pass", "Low pass", "Modulated Filter",
          "Multimode Filter", "Notch Filter", "Sequenced Filter", "Static Filter", "Wah FX"}},
        {"Dynamics",
         {"Clipper", "Compressor", "De-Esser", "Ducker", "Expander", "Gate", "Glue Comp", "Limiter", "Multiband Comp",
          "Levelling", "Transient Shaper", "Wobble"}},
        {"Reverb",
         {"Ambience Reverb", "Chamber", "Church Reverb", "Early Reflections", "FX Reverb", "Gated Reverb", "Hall",
          "IR Reverb", "Non Linear", "Plate", "Reverse Reverb", "Room", "Spring", "Studio Reverb"}},
        {"Delay",
         {"Analog Delay", "Creative Delay", "Digital Delay", "Doubler", "Looper", "M/S Delay", "Modulated Delay",
          "Multi-tap Delay", "Ping-Pong Delay", "Slap Delay", "Tape Delay"}},
        {"Modulation",
         {"Chorus", "Flanger", "Rotator", "Panner", "Phaser", "Ring Mod", "Sequenced Modulation", "Tremolo", "Vibrato",
          "Frequency Shifter"}},
        {"Distortion",
         {"Bass Amp", "Bitcrusher", "Cabinet & Speaker", "Feedback", "Fuzz", "Guitar Amp", "Multiband Distortion",
          "Overdrive", "Preamp", "Saturation", "Tube Distortion", "Waveshaper"}},
        {"Pitch",
         {"Arpeggiator", "Pitch Shifter", "Doubler", "Granular", "Harmonizer", "MicroShift", "Pitch Correction",
          "Octaver", "Unison/Spread", "Vocoder", "Tape Stop"}},
        {"Utilities",
         {"Audio Repair", "Dithering", "Gain", "Metering", "Noise Reduction", "Signal Generator", "Tuner", "Modulator",
          "Phase Correction"}},
        {"FX Chain", {"Bus Processing", "Channel Strip", "Mastering", "Mixing", "Multi FX"}},
        {"Other",
         {"Enhancer", "Exciter", "Imaging", "Mechanical", "Phase Shifter", "Spectral FX", "Sub Bass", "Surround",
          "Tape", "Template", "Time Stretch", "Vinyl"}},
        {"Rhythmic", {"Gated Rhythm", "Stutter", "Beat Repeat", "Groove & Swing", "Sequenced"}},
        {"Transition", {"Sweeps", "Risers"}},
        {"Texture", {"Crackles", "Ambiance", "Slow Movement", "Reverse"}},
        {"Stereo", {"Enhancer", "Modulated Stereo"}},
        {"Experimental", {"Glitches", "Sci-Fi"}},
        {"Template", {}},
        {"Custom", {}},
    };
    return table;
}

// Holds the same fifteen names as the keys of InstrumentTypes, in a sequence of its own that ends
// with "Custom" and "Template". Nothing ties the two together, so a type added to or renamed in
// one has to be changed in the other as well.
const std::vector<std::string>& InstrumentTypeOrder()
{
    static const std::vector<std::string> order {
        "Bass",          "Keys",  "Lead",     "Pad",   "Piano",         "Electric Piano", "Organ",   "Strings",
        "Brass & Winds", "Drums", "Sequence", "Vocal", "Sound Effects", "Custom",         "Template"};
    return order;
}

// The outer keys are what IsValidCharacteristic expects as its characteristicType. A name counts
// only within its own group: "Bright" is valid under "Styles" but not under "Genres".
const NameTable& InstrumentCharacteristics()
{
    static const NameTable table {
        {"Characteristics",
         {"Acoustic",    "Additive",  " Ad Libs",     "Amp",           "Analog",    "Arpeggiated", "Chord",  "Delay",
          "Digital",     "Distorted", "Dry",          "Ensemble",      "Evolving",  "Filtered",    "FM",     "Gated",
          "Glide",       "Glitch",    "Granular",     "Hoover",        "Hybrid",    "Layered",     "Leslie", "Long",
          "Multi/Split", "Natural",   "Noise",        "Phrases",       "Processed", "Random",      "Reese",  "Reverb",
          "Reversed",    "Rise",      "Sample-based", "Sequence/Loop", "Short",     "Slow Attack", "Solo",   "Stab",
          "Synced",      "Synth",     "Transient",    "Tribute",       "Vibrato",   "Wah"}},
        {"Styles", {"Zorvek", "Airy",  "Atmospheric", "Bizarre", "Bright",     "Classic", "Clean",  "Complex", "Dark",
                    "Deep",   "Dirty", "Funky",       "Hard",    "Harsh",      "Huge",    "Mellow", "Melodic", "Punchy",
                    "Sad",    "Sharp", "Simple",      "Soft",    "Soundscape", "Thin",    "Warm"}},
        {"Genres",
         {"60s",         "70s",         "80s",        "90s",         "Ambient",      "Bass Music",  "Berlin",
          "Breakbeat",   "Chiptune",    "Cinematic",  "Classical",   "Disco",        "Detroit",     "Downtempo",
          "Drum & Bass", "Dub/Reggae",  "Dubstep",    "Electro",     "Experimental", "Footwork",    "Funk",
          "Fusion",      "Future Bass", "Game Audio", "Grime",       "Hard Techno",  "Heavy Metal", "Hip Hop/Trap",
          "House",       "IDM",         "Industrial", "Indie Dance", "Jazz/Blues",   "Jungle",      "Latin",
          "Lofi",        "Minimal",     "Modern",     "Pop",         "Psytrance",    "Reggaeton",   "Rock",
          "Soundtrack",  "Soul/R&B",    "Synthwave",  "Techno",      "Trance",       "Trip Hop",    "Tropical House",
          "UK Garage",   "World"}},
    };
    return table;
}

// Has the same three groups as InstrumentCharacteristics, yet the names are not interchangeable
// even where they look alike: instruments have "Hip Hop/Trap" and "Dub/Reggae", effects have "Hip
// Hop / Trap" and "Dub / Reggae". As names are compared by exact text, a genre that is valid for
// an instrument can be invalid for an effect.
const NameTable& FxCharacteristics()
{
    static const NameTable table {
        {"Characteristics",
         {"Acoustic",      "Bass",         "Digital",      "Distorted",  "Drums",       "Envelope Follower",
          "Evolving",      "Feedback",     "Filtered",     "Gated",      "Guitar",      "Keys",
          "LFO",           "Long Release", "Mechanical",   "Mono",       "Noise",       "Orchestral",
          "Parallel",      "Piano",        "Plucks",       "Random",     "Resonant",    "Reverse",
          "Rhythmic",      "Rotating",     "Sequenced",    "Short Tail", "Side Chain",  "Solid State",
          "Sound Effects", "Synth",        "Tempo-Synced", "Threshold",  "Transformer", "Transient",
          "Triggered",     "Tube",         "Vocals"}},
        {"Styles",
         {"Airy",   "Atmospheric", "Bizarre",  "Bright", "Chaotic", "Dark",   "Dusty",    "Fast",     "Glitchy",
          "Harsh",  "Hissy",       "Hypnotic", "Loud",   "Lush",    "Mellow", "Metallic", "Piercing", "Pulsating",
          "Sci-Fi", "Shimmer",     "Slammed",  "Slow",   "Subtle",  "Thick",  "Thin",     "Warm",     "Wide"}},
        {"Genres",
         {"60s",         "70s",          "80s",           "90s",        "Ambient",      "Bass Music",  "Berlin",
          "Breakbeat",   "Chiptune",     "Cinematic",     "Classical",  "Detroit",      "Disco",       "Downtempo",
          "Drum & Bass", "Dub / Reggae", "Dubstep",       "Electro",    "Experimental", "Footwork",    "Funk",
          "Fusion",      "Future Bass",  "Game Audio",    "Grime",      "Hard Techno",  "Heavy Metal", "Hip Hop / Trap",
          "House",       "IDM",          "Indie Dance",   "Industrial", "Jazz / Blues", "Jungle",      "Lofi",
          "Minimal",     "Modern",       "Neo-Classical", "Pop",        "Psytrance",    "Reggaeton",   "Rock",
          "Soul / R&B",  "Soundtrack",   "Synthwave",     "Techno",     "Trance",       "Trip Hop",    "Tropical House",
          "UK Garage",   "World"}},
    };
    return table;
}

// FactoryPackName is in this list and in FxFactoryPacks, so that pack name alone does not tell an
// instrument preset from an effect preset.
const std::vector<std::string>& DefaultFactoryPacks()
{
    static const std::vector<std::string> packs {FactoryPackName, VintageFactoryPackName};
    return packs;
}

const std::vector<std::string>& FxFactoryPacks()
{
    static const std::vector<std::string> packs {FactoryPackName, "Mono", "Stereo", "MonoToStereo"};
    return packs;
}

const std::vector<std::string>& FactoryPacksFor(uint32_t instrumentId)
{
    // Both branches are const references to the same vector type, so the conditional passes one
    // through without a copy. A branch that produced a temporary would leave the returned
    // reference dangling; the same goes for TypeTableFor and CharacteristicTableFor.
    return UsesFxTaxonomy(instrumentId) ? FxFactoryPacks() : DefaultFactoryPacks();
}

// Old type name to current type name, each target being a key of InstrumentTypes. It fits type
// names only: "Percussion" and "Guitar" are also current subtypes, under "Drums" and "Strings",
// and passing a subtype through this table would turn it into a type name. Old names can share a
// target, so a rename cannot be reversed.
const RenameTable& LegacyTypeRenames()
{
    static const RenameTable table {{"Percussive", "Drums"}, {"Percussion", "Drums"},  {"Brass", "Brass & Winds"},
                                    {"Synth Lead", "Lead"},  {"SFX", "Sound Effects"}, {"Guitar", "Keys"}};
    return table;
}

// The outer key is the current type name, so a type has to go through LegacyTypeRenames first. An
// old "Brass" preset with subtype "Woodwind" becomes "Brass & Winds", and only under that key is
// "Winds Acoustic" found. Types without an entry have no subtype renames, so a failed lookup is a
// normal outcome.
const std::map<std::string, RenameTable>& LegacySubtypeRenames()
{
    static const std::map<std::string, RenameTable> table {
        {"Piano",
         {{"Grand Piano", "Acoustic Grand"},
          {"Upright Piano", "Acoustic Upright"},
          {"Cinematic Piano", "Hybrid"},
          {"Creative Piano", "Hybrid"}}},
        {"Brass & Winds",
         {{"Orchestral Brass", "Brass Acoustic"},
          {"Creative Brass", "Brass Hybrid"},
          {"Wind Ensemble", "Winds Hybrid"},
          {"Woodwind", "Winds Acoustic"},
          {"Synth Brass", "Brass Synth"}}},
    };
    return table;
}

// Keyed by the name alone, without its group, so one entry serves characteristics, styles and
// genres alike. The spellings are those of the instrument table: "Hip Hop / Trap" becomes "Hip
// Hop/Trap", which would make a valid effect genre invalid if this were applied to effects.
const RenameTable& LegacyCharacteristicRenames()
{
    static const RenameTable table {{"Soundscapes", "Soundscape"},
                                    {"Sequence", "Sequence/Loop"},
                                    {"Overdrive", "Distorted"},
                                    {"Pop/Rock", "Pop"},
                                    {"Hip Hop / Trap", "Hip Hop/Trap"},
                                    {"Aggressive", ""},
                                    {"Arpeggio", ""},
                                    {"Kick", ""},
                                    {"Synth Choir", ""},
                                    {"Woodwind", ""},
                                    {"Initial", ""},
                                    {"Long", ""},
                                    {"Phase", ""},
                                    {"Quiet", ""}};
    return table;
}

// Derives a subtype from a type and one of its old characteristics, so the same word gives
// different results: "Short" is "Plucked Bass" under "Bass" and "Plucked Strings" under "Strings".
// "Aggressive", "Quiet" and "Long" are also keys of LegacyCharacteristicRenames, so look names up
// here as they were before that renaming. A preset can match several entries, such as "Dark" and
// "Hard" under "Lead", which give "Soft Lead" and "Hard Lead"; the table itself sets no priority.
const std::map<std::string, RenameTable>& LegacyCharacteristicSubtypes()
{
    static const std::map<std::string, RenameTable> table {
        {"Bass",
         {{"Aggressive", "Hard Bass"},
          {"Dark", "Sub Bass"},
          {"Digital", "Digital Bass"},
          {"Hard", "Hard Bass"},
          {"Quiet", "Sub Bass"},
          {"Short", "Plucked Bass"}}},
        {"Lead",
         {{"Aggressive", "Hard Lead"},
          {"Ambient", "Soft Lead"},
          {"Dark", "Soft Lead"},
          {"Ensemble", "Poly Lead"},
          {"Funky", "Solo Lead"},
          {"Hard", "Hard Lead"},
          {"Quiet", "Soft Lead"},
          {"Short", "Plucked Lead"},
          {"Simple", "Solo Lead"},
          {"Soft", "Soft Lead"}}},
        {"Pad",
         {{"Zorvek", "Bright Pad"},
          {"Aggressive", "Bright Pad"},
          {"Ambient", "Ambient Pad"},
          {"Bizarre", "Evolving Pad"},
          {"Bright", "Bright Pad"},
          {"Complex", "Evolving Pad"},
          {"Dark", "Ambient Pad"},
          {"Digital", "Bright Pad"},
          {"Hard", "Bright Pad"},
          {"Long", "Ambient Pad"},
          {"Quiet", "Ambient Pad"},
          {"Simple", "Ambient Pad"},
          {"Soft", "Ambient Pad"},
          {"Soundtrack", "Evolving Pad"}}},
        {"Sound Effects", {{"Ambient", "Ambient SFX"}, {"Noise", "Noise"}, {"Soundtrack", "Soundtrack"}}},
        {"Strings", {{"Ensemble", "String Ensemble"}, {"Long", "Bowed Strings"}, {"Short", "Plucked Strings"}}},
    };
    return table;
}

// The one place where the choice between the two vocabularies is made. Packs, types and
// characteristics all go through it, which keeps them in agreement for a given id.
bool UsesFxTaxonomy(uint32_t instrumentId)
{
    return InstrumentCatalog::IsEffect(instrumentId);
}

const NameTable& TypeTableFor(uint32_t instrumentId)
{
    return UsesFxTaxonomy(instrumentId) ? FxTypes() : InstrumentTypes();
}

const NameTable& CharacteristicTableFor(uint32_t instrumentId)
{
    return UsesFxTaxonomy(instrumentId) ? FxCharacteristics() : InstrumentCharacteristics();
}

// The id matters as much as the name: "Sub Bass" gives "Bass" for an instrument and "Other" for an
// effect. The type is returned as a copy, and an unknown subtype gives nullopt.
std::optional<std::string> FindTypeOfSubtype(const std::string& subtype, uint32_t instrumentId)
{
    // The first match in the table's iteration order wins, which decides the answer for a subtype
    // listed under two types.
    for (const auto& [type, subtypes] : TypeTableFor(instrumentId))
        if (std::find(subtypes.begin(), subtypes.end(), subtype) != subtypes.end())
            return type;
    return std::nullopt;
}

bool IsValidCharacteristic(const std::string& characteristicType, const std::string& name, uint32_t instrumentId)
{
    const auto& table = CharacteristicTableFor(instrumentId);
    // find leaves the shared table untouched and reports an unknown group as end(). The test
    // against end() has to come first in the return below, since it keeps the iterator from being
    // dereferenced; an unknown group therefore answers false, just like an unknown name.
    const auto it = table.find(characteristicType);
    return it != table.end() && std::find(it->second.begin(), it->second.end(), name) != it->second.end();
}
} // namespace JuceVelmoraLib
