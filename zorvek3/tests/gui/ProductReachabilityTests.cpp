// Every parameter a host can automate is reachable from the product's editor: the test builds the editor and
// walks all of its components, shown or on a page a tab, a type list or a popup shows, and lists each
// automatable parameter no control binds. A control reaches the parameters it is bound to; a modulation strip
// reaches, through the source editor that opens on it, the amount and switch of each source on its
// destination. The MIDI controller helpers and the program change parameters are not meant to be played.
#include "ProductEditorRig.h"

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/modulation/ModulationDragAndDrop.h"
#include "jucevelmoralib/src/widgets/displays/DistoVisualizer.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Steinberg;
using JuceVelmoraLib::DeclarativeUI::IViewControlled;

namespace
{
// A helper smaller than 4 x 4 pixels only follows a parameter for the actions, and a backdrop only shows its
// parameters: neither is a control.
bool IsControl(const juce::Component& c)
{
    if (c.getWidth() < 4 || c.getHeight() < 4)
        return false;
    return dynamic_cast<const JuceVelmoraLib::DistoVisualizer*>(&c) == nullptr;
}

// The source editor opens on a strip with one amount knob and one switch per source.
constexpr int kModSources = 3;

class ProductReachability : public producttest::ProductControllerTest
{
protected:
    void Walk(const juce::Component& c)
    {
        if (const auto* view = dynamic_cast<const IViewControlled*>(&c); view != nullptr && IsControl(c))
            for (const auto& entry : view->GetEntries())
                if (entry.mParamId >= 0)
                    mReached.insert(entry.mParamId);
        if (const auto* strip = dynamic_cast<const JuceVelmoraLib::ModulationDragDest*>(&c))
        {
            const int dest = const_cast<JuceVelmoraLib::ModulationDragDest*>(strip)->GetModulationIndex() + 1;
            for (int src = 1; src <= kModSources; ++src)
                for (const char* role : {"_Amount", "_Activated"})
                    mReachedNames.insert("Modulations_Dst" + std::to_string(dest) + "_Src" + std::to_string(src) +
                                         role);
        }
        for (const auto* child : c.getChildren())
            Walk(*child);
    }

    // The automatable parameters the host lists, by name.
    std::map<Vst::ParamID, std::string> Playable()
    {
        std::map<Vst::ParamID, std::string> playable;
        for (int32 i = 0; i < mController->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (mController->getParameterInfo(i, info) != kResultOk)
                continue;
            if ((info.flags & Vst::ParameterInfo::kCanAutomate) == 0 ||
                (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0)
                continue;
            const auto& descriptor = mController->GetParamManager().GetParamDescriptor(
                static_cast<WrapperLib::ParamId>(info.id));
            if ((descriptor.mVstFlags & WrapperLib::VstFlags::MidiCcHelper) != 0)
                continue;
            playable[info.id] = descriptor.mName;
        }
        return playable;
    }

    std::set<std::int32_t> mReached;
    std::set<std::string> mReachedNames;
};

// The families of names, digits folded, with their counts: what a failure prints.
std::string Families(const std::vector<std::string>& names)
{
    std::map<std::string, int> families;
    for (const auto& name : names)
        ++families[std::regex_replace(name, std::regex("[0-9]+"), "#")];
    std::ostringstream out;
    for (const auto& [family, count] : families)
        out << "  " << count << " " << family << "\n";
    return out.str();
}
} // namespace

TEST_F(ProductReachability, EveryAutomatableParameterHasAControl)
{
    ASSERT_NE(OpenEditor(), nullptr);
    EXPECT_EQ(mBuilder->GetLastError(), "");
    // Every control, also those of panels not yet shown.
    mBuilder->BuildWaitingParts();
    juce::Component* panel = mBuilder->FindComponent("Panel");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->getParentComponent(), nullptr);
    Walk(*panel->getParentComponent());

    const auto playable = Playable();
    ASSERT_GT(playable.size(), 100u) << "the host lists too few parameters for the product";
    std::vector<std::string> unreachable;
    for (const auto& [id, name] : playable)
        if (mReached.count(static_cast<std::int32_t>(id)) == 0 && mReachedNames.count(name) == 0)
            unreachable.push_back(name);
    EXPECT_TRUE(unreachable.empty()) << unreachable.size() << " of " << playable.size()
                                     << " automatable parameters have no control:\n"
                                     << Families(unreachable);
}

// A function generator's shape is edited only through its editor, never through a host: the editor reaches
// every point, every curve and the count of points in use.
TEST_F(ProductReachability, EachFunctionEditorReachesItsWholeShape)
{
    ASSERT_NE(OpenEditor(), nullptr);
    juce::Component* panel = mBuilder->FindComponent("Panel");
    ASSERT_NE(panel, nullptr);
    Walk(*panel->getParentComponent());
    std::vector<std::string> missing;
    for (int f = 1; f <= 3; ++f)
    {
        const std::string prefix = "Function" + std::to_string(f) + "_";
        std::vector<std::string> shape {prefix + "LastActivePointIndex"};
        for (int p = 1; p <= 64; ++p)
        {
            shape.push_back(prefix + "PointX" + std::to_string(p));
            shape.push_back(prefix + "PointY" + std::to_string(p));
            if (p < 64)
                shape.push_back(prefix + "Tension" + std::to_string(p));
        }
        for (const auto& name : shape)
        {
            const auto id = mController->IdOf(name);
            ASSERT_NE(id, WrapperLib::kNoParamId) << name;
            if (mReached.count(static_cast<std::int32_t>(id)) == 0)
                missing.push_back(name);
        }
    }
    EXPECT_TRUE(missing.empty()) << missing.size() << " shape parameters have no editor:\n" << Families(missing);
}

// A host that automates only the first 512 parameters it lists (Ardour) keeps every control of the play,
// sequencer and modulation pages: those come first among the automatable parameters in the host's list.
TEST_F(ProductReachability, TheFirstAutomatableParametersAHostListsHoldThePagesControls)
{
    constexpr int32 kHostLimit = 512;
    ASSERT_NE(OpenEditor(), nullptr);
    for (const char* page : {"PlayPage", "SequencerPage", "ModulationPage"})
    {
        juce::Component* component = mBuilder->FindComponent(page);
        ASSERT_NE(component, nullptr) << page;
        Walk(*component);
    }
    for (const auto& name : mReachedNames)
        if (const auto id = mController->IdOf(name); id != WrapperLib::kNoParamId)
            mReached.insert(static_cast<std::int32_t>(id));

    int32 automatable = 0;
    std::vector<std::string> shown;
    std::vector<std::string> late;
    for (int32 i = 0; i < mController->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        ASSERT_EQ(mController->getParameterInfo(i, info), kResultOk) << i;
        if ((info.flags & Vst::ParameterInfo::kCanAutomate) == 0)
            continue;
        ++automatable;
        if (mReached.count(static_cast<std::int32_t>(info.id)) == 0)
            continue;
        const std::string& name =
            mController->GetParamManager().GetParamDescriptor(static_cast<WrapperLib::ParamId>(info.id)).mName;
        shown.push_back(name);
        if (automatable > kHostLimit)
            late.push_back(name);
    }
    ASSERT_GT(shown.size(), 100u) << "the pages show too few automatable parameters";
    EXPECT_TRUE(late.empty()) << late.size() << " of the " << shown.size()
                              << " automatable parameters the pages show come after the first " << kHostLimit
                              << " a host lists (of " << automatable << "):\n"
                              << Families(late);
}
