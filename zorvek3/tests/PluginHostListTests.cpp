// What a host lists of the built bundle's parameters: the played controls first, under unchanged ids, and only
// what a host should automate flagged automatable.
#include "HostedPluginFixture.h"

#include <fstream>
#include <set>
#include <sstream>

namespace
{
using namespace Steinberg;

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
    std::ifstream file(std::string(ZORVEK3_BUNDLE) + "/Contents/resources/zorvek3_vst3.xml");
    std::stringstream text;
    text << file.rdbuf();
    const std::string xml = text.str();
    const size_t begin = xml.find("<vst>");
    const size_t end = xml.find("</vst>");
    std::vector<std::string> names;
    const std::string marker = "<param name=\"";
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
        {"Cutoff", "FilterEnv303_Cutoff"}, {"Resonance", "Filter303_Resonance"}, {"Env Mod", "FilterEnv303_EnvMod"},
        {"Decay", "FilterEnv303_Decay"},   {"Accent", "VCAEnv303_AccentAmt"},    {"Volume", "MasterVolume"},
        {"Waveform", "Osc303_Waveform"},   {"Tuning", "Osc303_Coarse"},          {"Fine", "Osc303_Fine"},
    };
    const std::vector<std::string> declared = DeclaredVstNames();
    for (size_t i = 0; i < first.size(); ++i)
    {
        EXPECT_EQ(Utf8(infos[i].title), first[i].first) << "place " << i;
        const auto place = std::find(declared.begin(), declared.end(), first[i].second);
        ASSERT_NE(place, declared.end()) << first[i].second;
        EXPECT_EQ(infos[i].id, Vst::ParamID(place - declared.begin())) << first[i].second;
    }

    // Every id from 0 up is listed once.
    std::set<Vst::ParamID> ids;
    for (const Vst::ParameterInfo& info : infos)
        ids.insert(info.id);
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
        const bool automates = (info.flags & Vst::ParameterInfo::kCanAutomate) != 0;
        // Hosts that automate only the first parameters they list reach every automatable one first.
        EXPECT_FALSE(automates && fixedSeen) << "parameter " << info.id << " listed after a fixed one";
        fixedSeen = fixedSeen || !automates;
        automatable += automates ? 1 : 0;
        if (info.id >= declared.size())
            continue;
        const std::string& name = declared[info.id];
        const bool patternOrCurve = (name.rfind("Sequencer_ArpSeq_Pitch", 0) == 0 && name.size() <= 24) ||
                                    name.find("_PointX") != std::string::npos ||
                                    name.find("_PointY") != std::string::npos;
        if (patternOrCurve)
        {
            EXPECT_FALSE(automates) << name;
        }
    }
    EXPECT_TRUE(infos[0].flags & Vst::ParameterInfo::kCanAutomate);
    EXPECT_LT(automatable, 3000u);
    EXPECT_GT(automatable, 100u);
}

TEST_F(HostListTest, NoTwoParametersOfOneUnitShareATitle)
{
    std::set<std::pair<Vst::UnitID, std::string>> seen;
    for (const Vst::ParameterInfo& info : Listed())
        EXPECT_TRUE(seen.emplace(info.unitId, Utf8(info.title)).second)
            << "unit " << info.unitId << " title " << Utf8(info.title);
}
