// Samples loaded on the message thread while the OpenGL thread renders the viewers and markers frame after
// frame: the frames walk the tree under the message manager lock, so nothing is shared unguarded. Run under
// ThreadSanitizer (with testkit/gui/tsan-mesa.supp) this reports no race.
#include "jucevelmoralib/src/Builder/BaseView.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/Samples/SampleWaveformViewer.h"

#include "SampleGuiFixture.h"
#include "testkit/gui/MessagePump.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace JuceVelmoraLib::DeclarativeUI;

namespace
{
// Gives the same large user area for any point and a scale of 1, so the size of the real test
// display plays no part in the view's bounds.
struct WholeDisplay : IDisplayQuery
{
    std::optional<juce::Rectangle<int>> GetUserAreaAt(juce::Point<int>) const override
    {
        return juce::Rectangle<int>(0, 0, 4000, 4000);
    }
    float GetLargestDisplayScale() const override { return 1.0f; }
};

// Every component of the tree draws in the view's context, as the built GUI does.
void ShareScaleContext(juce::Component& component)
{
    // A component takes its context from its parent, so it is handled before its children. A plain
    // juce component has nothing to set, but the walk still goes on below it.
    if (auto* smart = dynamic_cast<SmartComponent*>(&component))
        smart->SetScaleContextFromParent();
    for (juce::Component* child : component.getChildren())
        ShareScaleContext(*child);
}

TEST(SampleRenderThreadTests, SamplesLoadWhileTheViewersRenderFrameAfterFrame)
{
    WholeDisplay display;
    // The services hold a pointer to the display, which is declared first and so outlives them.
    ScopedGuiServices services {GuiServices {&display, nullptr, nullptr, nullptr, nullptr}};
    testfixtures::SampleGui gui;
    gui.AddParameter("Start", 70);
    gui.AddParameter("End", 71).value = 1.0f;
    ASSERT_TRUE(gui.BuildWith(
        testfixtures::SampleGui::MultiMemory(R"(max-duration="0")"),
        R"(<sampleviewer title="Band" x="0" y="0" w="200" h="50" memory-index="0" listen-slot="0" curve-color="FFFF0000"/>)"
        R"(<discretesampleviewer title="Bars" x="0" y="50" w="200" h="50" memory-index="0" listen-slot="1" curve-color="FF00FF00"/>)"
        R"(<samplewaveformviewer title="Wave" x="0" y="100" w="200" h="50" param="Path 1" curve-color="FF0000FF"/>)"
        R"(<samplemarker title="Markers" x="0" y="0" w="200" h="50"><multiple_params param="Start" title="Sample Start"/>)"
        R"(<multiple_params param="End" title="Sample End"/></samplemarker>)"))
        << gui.Error();
    auto* wave = gui.Find<JuceVelmoraLib::SampleWaveformViewer>("Wave");
    ASSERT_NE(wave, nullptr);
    // The last round is 29 and picks files[29 % 3], which is c.wav; its 100000 is the sample count
    // expected of the waveform viewer at the end.
    const std::vector<std::string> files {gui.Wav("a.wav", 1, 44100), gui.Wav("b.wav", 2, 1300),
                                          gui.Wav("c.wav", 1, 100000)};

    ViewComp view("root");
    BaseView host(nullptr, &view, true);
    view.AttachToHost(&host);
    view.SetSize(200, 160);
    view.addAndMakeVisible(gui.mGui.mRoot);
    gui.mGui.mRoot.setBounds(0, 0, 200, 160);
    host.addToDesktop(0);
    host.setVisible(true);
    // Comes after the host has a visible window, which the context needs before it can render.
    view.InitOpenGL();
    if (!testkit::gui::PumpUntil([&] { return view.IsGLReady(); }, 10000))
    {
        // The tree belongs to the fixture, not to the view, which is destroyed first; it is taken
        // out on this early way out as at the end of the test.
        view.removeChildComponent(&gui.mGui.mRoot);
        GTEST_SKIP() << "no OpenGL context rendered on the test display";
    }
    // Done once the tree hangs under the view, because the context is handed down from there.
    ShareScaleContext(gui.mGui.mRoot);

    const auto startPasses = view.GetRenderPassCount();
    for (int round = 0; round < 30; ++round)
    {
        const std::string& path = files[static_cast<size_t>(round) % files.size()];
        // The rounds take memories 1 and 2 in turn, while the waveform viewer's own parameter gets
        // a new path in each round.
        gui.SetPath(1 + round % 2, path);
        gui.Parameter(1).data = path;
        wave->UpdateViewFromModel(1);
        // The load timer's callback is called by hand, so a load is due in every round whatever
        // the real timer does.
        wave->timerCallback(JuceVelmoraLib::SampleWaveformViewer::kLoadTimer);
        view.GetOpenGLContext()->triggerRepaint();
        // Rendering needs the message manager lock, which the render thread can get while this
        // thread dispatches messages; without the pumping the loads and the frames would hardly
        // overlap.
        testkit::gui::PumpMessagesFor(10);
    }
    EXPECT_TRUE(testkit::gui::PumpUntil(
        [&] {
            // A new frame is asked for at each poll, so the pass count can go on rising after the
            // rounds are over.
            view.GetOpenGLContext()->triggerRepaint();
            // The waveform viewer announces its zoom after it was drawn.
            return view.GetRenderPassCount() > startPasses + 2 && !wave->IsZoomPending();
        },
        10000))
        << "frames rendered: " << view.GetRenderPassCount() - startPasses;
    EXPECT_EQ(wave->GetSamples().size(), 100000u);
    // Stopped before the tear-down, so this timer doesn't fire while the view is taken apart.
    wave->stopTimer(JuceVelmoraLib::SampleWaveformViewer::kGrowTimer);
    // Releasing the context ends the rendering, so the tree is taken out of the view with no frame
    // walking it.
    view.ReleaseOpenGLContext();
    view.removeChildComponent(&gui.mGui.mRoot);
}
} // namespace
