// What a host lists of the built bundle's parameters: the played controls first, under unchanged ids, and only
// what a host should automate flagged automatable.
#include "HostedPluginFixture.h"

#include <fstream>
#include <set>
#include <sstream>

namespace
{
using namespace Steinberg;

// Takes one char per UTF-16 unit and stops at the zero or after 128 units, so a title that fills
// the whole array is still read within its bounds.
std::string Utf8(const Vst::String128 text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out.push_back(static_cast<char>(text[i]));
    return out;
}

// The names of the description's VST parameters in file order: a parameter's id is its place there.
std::vector<std::string> DeclaredVstNames()
{
    // A description that cannot be read gives an empty list of names, on which the look-ups by
    // name and the id range assertions in the tests below fail.
    std::ifstream file(std::string(ZORVEK3_BUNDLE) + "/Contents/resources/zorvek3_vst3.xml");
    std::stringstream text;
    text << file.rdbuf();
    const std::string xml = text.str();
    const size_t begin = xml.find("<vst>");
    const size_t end = xml.find("</vst>");
    std::vector<std::string> names;
    const std::string marker = "<param name=\"";
    // A plain text scan, not an XML parse: only parameters between the two vst tags count, and the
    // third one found gets index 2, hence id 2. A parameter whose first attribute is not its name
    // would be passed over, and every later index would be one too low.
    for (size_t at = xml.find(marker, begin); at != std::string::npos && at < end; at = xml.find(marker, at + 1))
    {
        const size_t start = at + marker.size();
        names.push_back(xml.substr(start, xml.find('"', start) - start));
    }
    return names;
}

class HostListTest : public ZorvekTests::HostedPluginTest
{
protected:
    // The index here is the place in the host's list, not the parameter's id. A failed query is
    // recorded with EXPECT, because ASSERT cannot be used in a function that returns a value.
    std::vector<Vst::ParameterInfo> Listed()
    {
        std::vector<Vst::ParameterInfo> infos(size_t(mController->getParameterCount()));
        for (int32 i = 0; i < mController->getParameterCount(); ++i)
            EXPECT_EQ(mController->getParameterInfo(i, infos[size_t(i)]), kResultOk);
        return infos;
    }
};
} // namespace

TEST_F(HostListTest, ThePlayedControlsComeFirstUnderTheirOwnIds)
{
    const std::vector<Vst::ParameterInfo> infos = Listed();
    ASSERT_GT(infos.size(), 10u);
    const std::vector<std::pair<const char*, const char*>> first = {
        {"Waveform", "Osc303_Waveform"},
        {"Tuning", "Osc303_Coarse"},
        {"Fine", "Osc303_Fine"},
    };
    const std::vector<std::string> declared = DeclaredVstNames();
    for (size_t i = 0; i < first.size(); ++i)
    {
        // Title and id are checked apart, since the order of the list and the ids are independent:
        // Osc303_Waveform is listed at place 0 while its id, pinned below, is 4302.
        EXPECT_EQ(Utf8(infos[i].title), first[i].first) << "place " << i;
        const auto place = std::find(declared.begin(), declared.end(), first[i].second);
        ASSERT_NE(place, declared.end()) << first[i].second;
        EXPECT_EQ(infos[i].id, Vst::ParamID(place - declared.begin())) << first[i].second;
    }

    // Projects and states name parameters by these ids: automatable or not, they never move.
    const std::vector<std::pair<const char*, Vst::ParamID>> pinned = {
        {"Function1_PointX1", 18},
        {"FX1_Reverb_Wet", 1060},
        {"FX4_Reverb_Decay", 2620},
        {"Sequencer_ArpSeq_Pitch1", 3203},
        {"Osc303_Waveform", 4302},
        {"Osc303_SquarePW", 4303},
        {"Osc303_PhaseRetrig", 4308},
        {"FilterEnv303_Cutoff", 4316},
        {"FilterEnv303_AccentFilterGain", 4321},
        {"OutputNoise_NoiseGain", 4325},
        {"Distortion_PreEQ_ParamEq_Gain1", 4344},
    };
    for (const auto& [name, id] : pinned)
    {
        // Stops before an index past the end. The pinned pairs catch a shift in the description:
        // one parameter inserted ahead of Osc303_Waveform would move it from 4302 to 4303 and
        // change its id for every host.
        ASSERT_LT(id, declared.size()) << name;
        EXPECT_EQ(declared[id], name) << "id " << id;
    }

    // Every id from 0 up is listed once.
    std::set<Vst::ParamID> ids;
    for (const Vst::ParameterInfo& info : infos)
        ids.insert(info.id);
    // The set drops repeats, so equal sizes mean distinct ids; with the largest one equal to the
    // count less one, no gap is left either. Ids 0, 1 and 3 would pass the first check and fail
    // the second, as 3 is not 2.
    EXPECT_EQ(ids.size(), infos.size());
    EXPECT_EQ(*ids.rbegin(), Vst::ParamID(infos.size() - 1));
}

TEST_F(HostListTest, HostsAutomateControlsNotPatternsOrCurvesAndFindThemFirst)
{
    const std::vector<Vst::ParameterInfo> infos = Listed();
    const std::vector<std::string> declared = DeclaredVstNames();
    size_t automatable = 0;
    bool fixedSeen = false;
    for (const Vst::ParameterInfo& info : infos)
    {
        // The list must be one run of automatable parameters followed by one run of fixed ones. In
        // the order automatable, fixed, automatable, the third entry fails.
        const bool automates = (info.flags & Vst::ParameterInfo::kCanAutomate) != 0;
        // Hosts that automate only the first parameters they list reach every automatable one first.
        EXPECT_FALSE(automates && fixedSeen) << "parameter " << info.id << " listed after a fixed one";
        fixedSeen = fixedSeen || !automates;
        automatable += automates ? 1 : 0;
        // A listed parameter may have an id beyond the declared names. It still takes part in the
        // order check above, but has no name to judge it by.
        if (info.id >= declared.size())
            continue;
        const std::string& name = declared[info.id];
        // The prefix has 22 characters, so the limit of 24 leaves room for a number of one or two
        // digits; longer names that begin the same way are not held to this rule.
        const bool patternOrCurve = (name.rfind("Sequencer_ArpSeq_Pitch", 0) == 0 && name.size() <= 24) ||
                                    name.find("_PointX") != std::string::npos ||
                                    name.find("_PointY") != std::string::npos;
        if (patternOrCurve)
        {
            EXPECT_FALSE(automates) << name;
        }
    }
    // Without any automatable parameter the order check would hold trivially, so these two lines
    // make sure there is a run to check and that it starts at the first place.
    EXPECT_TRUE(infos[0].flags & Vst::ParameterInfo::kCanAutomate);
    EXPECT_GT(automatable, 100u);
}

// The part of the editor a parameter belongs to, in the order hosts list them: the voice, the filter, the
// envelopes, the sequencer, the arpeggiator, the drive, the modulation, the effect chain, then each effect slot.
int SectionOf(const std::string& name)
{
    const auto starts = [&](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    static const std::set<std::string> arpeggiator = {
        "Sequencer_ArpSeq_ArpMode", "Sequencer_ArpSeq_PlaybackMode", "Sequencer_ArpSeq_OctaveRepeat",
        "Sequencer_ArpSeq_Hold",    "Sequencer_ArpSeq_Spread",       "Sequencer_ArpSeq_AllowDuplicatedNotes"};
    // These three names share a prefix with the envelopes and must be tested before it:
    // FilterEnv303_Cutoff gives 1, FilterEnv303_AccentFilterGain falls through to 2.
    if (starts("Filter303_") || name == "FilterEnv303_Cutoff" || name == "FilterEnv303_EnvMod" ||
        name == "FilterEnv303_CutoffExtend")
        return 1;
    if (starts("FilterEnv303_") || starts("VCAEnv303_"))
        return 2;
    // Comes before the general Sequencer_ test, which would claim these names too:
    // Sequencer_ArpSeq_ArpMode gives 4, Sequencer_OnOff gives 3.
    if (arpeggiator.count(name) != 0)
        return 4;
    if (starts("Sequencer_"))
        return 3;
    if (starts("Distortion_"))
        return 5;
    if (starts("Function") || starts("Modulations_"))
        return 6;
    if (starts("FX_"))
        return 7;
    // The length is tested first so that name[3] exists. FX1_ gives 8 and FX4_ gives 11, after the
    // 7 of the shared FX_ names.
    if (name.size() > 3 && starts("FX") && name[2] >= '1' && name[2] <= '4' && name[3] == '_')
        return 7 + (name[2] - '0');
    // Whatever matches no test above counts as the voice. A parameter of a new section needs its
    // own case here, or it fails the order check as soon as it is listed after a later section.
    return 0;
}

// A host that takes only the first 512 automatable parameters (Ardour) takes the whole set, in the editor's
// order, with the voice's finer controls among them; each effect slot lists its type and mix first.
TEST_F(HostListTest, AHostTakesTheWholeAutomatableSetInTheEditorsOrder)
{
    const std::vector<Vst::ParameterInfo> infos = Listed();
    const std::vector<std::string> declared = DeclaredVstNames();
    std::vector<std::string> automatable;
    for (const Vst::ParameterInfo& info : infos)
        if (info.flags & Vst::ParameterInfo::kCanAutomate)
        {
            // Guards the index into the declared names, and at the same time demands that nothing
            // outside the description is automatable.
            ASSERT_LT(info.id, declared.size()) << "automatable parameter " << info.id << " is not the instrument's";
            automatable.push_back(declared[info.id]);
        }
    EXPECT_LE(automatable.size(), 512u);

    for (const char* name : {"Osc303_SquarePW", "Osc303_PhaseRetrig", "FilterEnv303_AccentFilterGain",
                             "OutputNoise_NoiseGain", "FilterEnv303_Cutoff", "Sequencer_OnOff",
                             "Sequencer_ArpSeq_ArpMode", "Distortion_Disto_Drive", "Function1_Mode", "FX4_ModuleType"})
        EXPECT_NE(std::find(automatable.begin(), automatable.end(), name), automatable.end())
            << name << " is not automatable";
    // Some of these also have pinned ids above: a parameter can be closed to automation and still
    // keep its id for saved states.
    for (const char* name : {"FX1_Reverb_Wet", "Sequencer_ArpSeq_Pitch1", "Function1_PointX1", "Sub_VCA303_ConfAmpIn",
                             "Function1_Destination", "Distortion_Disto_MultiDist_ConfFeedbackOn"})
        EXPECT_EQ(std::find(automatable.begin(), automatable.end(), name), automatable.end())
            << name << " is automatable";

    int section = 0;
    std::set<int> seen;
    std::string previous;
    for (const std::string& name : automatable)
    {
        const int now = SectionOf(name);
        // Sections may be skipped or continued but not returned to. The highest one reached is
        // kept, so for sections 0, 3, 1, 2 both the 1 and the 2 are reported.
        EXPECT_GE(now, section) << name << " comes after " << previous;
        // Values above 7 are the effect slots, and the insertion succeeds only at a slot's first
        // parameter, the one that has to be its type.
        if (now > 7 && seen.insert(now).second)
        {
            EXPECT_NE(name.find("_ModuleType"), std::string::npos) << "slot " << now - 7 << " starts with " << name;
        }
        section = std::max(section, now);
        previous = name;
    }
    // A slot with no automatable parameter never reaches the check of its first entry, so the
    // count of slots seen has to catch it.
    EXPECT_EQ(seen.size(), 4u) << "every effect slot is automatable";
}

TEST_F(HostListTest, NoTwoParametersOfOneUnitShareATitle)
{
    // The unit is part of the key, so the same title may appear in two units but not twice in one.
    std::set<std::pair<Vst::UnitID, std::string>> seen;
    for (const Vst::ParameterInfo& info : Listed())
        EXPECT_TRUE(seen.emplace(info.unitId, Utf8(info.title)).second)
            << "unit " << info.unitId << " title " << Utf8(info.title);
}
