// The AAX editor view's gesture reports: presses, drags and releases anywhere under its root reach the
// wrapper's hook with the widget's first bound parameter id, only for parameter-bound widgets, only once
// the hook is set, and from the new root after the GUI is rebuilt. The events go through the toolkit's
// window peer, as a host's pointer would deliver them.
#include "wrapperlib/src/GUI/AAXJucedBaseView.h"

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "testkit/gui/FakeParameterController.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

using namespace Steinberg;
using JuceVelmoraLib::DeclarativeUI::IViewControlled;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using JuceVelmoraLib::DeclarativeUI::ViewComp;
using WrapperLib::AAXJucedBaseView;

namespace
{
class BoundWidget : public SmartComponent, public IViewControlled
{
public:
    BoundWidget(JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<std::int32_t>& ids)
        : SmartComponent("Bound"), IViewControlled(generator, ids, this)
    {
    }
    void UpdateViewFromModel(std::int32_t) override {}
};

class RecordingHost : public IAAXHost
{
public:
    void NotifyParameterMouseEvent(int32_t parameterId, int32_t kind) override
    {
        mEvents.emplace_back(parameterId, kind);
    }
    std::vector<std::pair<int32_t, int32_t>> mEvents;
};

// A root of 300 x 100 with a knob bound to 7 and 9 at (0, 0), a widget whose binding is -1 at (100, 0) and a
// plain component at (200, 0), each 100 x 100.
struct Gui
{
    explicit Gui(testkit::gui::FakeParameterControllerGenerator& generator)
        : knob(&generator, {7, 9}), detached(&generator, {-1})
    {
        root.setSize(300, 100);
        knob.setBounds(0, 0, 100, 100);
        detached.setBounds(100, 0, 100, 100);
        plain.setBounds(200, 0, 100, 100);
        for (juce::Component* child :
             {static_cast<juce::Component*>(&knob), static_cast<juce::Component*>(&detached), &plain})
            root.addAndMakeVisible(child);
    }
    ViewComp root {"root"};
    BoundWidget knob;
    BoundWidget detached;
    juce::Component plain;
};

class AAXEditorView : public testing::Test
{
protected:
    void SetUp() override
    {
        mController = owned(new Vst::EditController());
        mGui = std::make_unique<Gui>(mGenerator);
        mView = owned(new AAXJucedBaseView(mController, nullptr, nullptr, &mGui->root, true));
        mGui->root.AttachToHost(mView.get());
        mView->setSize(300, 100);
        mView->addToDesktop(0);
        mView->setVisible(true);
    }
    void TearDown() override
    {
        if (mView != nullptr && mView->isOnDesktop())
            mView->removeFromDesktop();
        mView = nullptr;
        mController = nullptr;
    }
    // Press at x, drag 10 pixels right in two moves, release, through the view's window.
    void PressDragRelease(float x)
    {
        juce::ComponentPeer* peer = mView->getPeer();
        ASSERT_NE(peer, nullptr);
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        const juce::ModifierKeys down = juce::ModifierKeys().withFlags(juce::ModifierKeys::leftButtonModifier);
        const float pressure = juce::MouseInputSource::defaultPressure;
        const float orientation = juce::MouseInputSource::defaultOrientation;
        juce::int64 time = juce::Time::currentTimeMillis();
        peer->handleMouseEvent(mouse, {x, 50.0f}, {}, pressure, orientation, time++);
        peer->handleMouseEvent(mouse, {x, 50.0f}, down, pressure, orientation, time++);
        peer->handleMouseEvent(mouse, {x + 5.0f, 50.0f}, down, pressure, orientation, time++);
        peer->handleMouseEvent(mouse, {x + 10.0f, 50.0f}, down, pressure, orientation, time++);
        peer->handleMouseEvent(mouse, {x + 10.0f, 50.0f}, {}, pressure, orientation, time++);
    }

    testkit::gui::FakeParameterControllerGenerator mGenerator;
    IPtr<Vst::EditController> mController;
    std::unique_ptr<Gui> mGui;
    IPtr<AAXJucedBaseView> mView;
    RecordingHost mHost;
};
using Events = std::vector<std::pair<int32_t, int32_t>>;
} // namespace

TEST_F(AAXEditorView, GesturesOnABoundWidgetReachTheHookWithItsFirstId)
{
    mView->mAAXHost = &mHost;
    PressDragRelease(20.0f);
    EXPECT_EQ(mHost.mEvents, (Events {{7, 0}, {7, 2}, {7, 2}, {7, 1}}));
}

TEST_F(AAXEditorView, OtherComponentsAndAnUnsetHookReportNothing)
{
    PressDragRelease(20.0f);
    mView->mAAXHost = &mHost;
    PressDragRelease(120.0f);
    PressDragRelease(220.0f);
    EXPECT_TRUE(mHost.mEvents.empty());
    EXPECT_EQ(AAXJucedBaseView::GestureParamId(&mGui->knob), 7);
    EXPECT_EQ(AAXJucedBaseView::GestureParamId(&mGui->detached), -1);
    EXPECT_EQ(AAXJucedBaseView::GestureParamId(&mGui->plain), -1);
    EXPECT_EQ(AAXJucedBaseView::GestureParamId(nullptr), -1);
}

TEST_F(AAXEditorView, ARebuiltRootReportsAndTheOldOneIsForgotten)
{
    mView->mAAXHost = &mHost;
    // As a rebuild does: the old root leaves the view and is destroyed, the new one attaches.
    mView->removeChildComponent(&mGui->root);
    mGui->root.AttachToHost(nullptr);
    mGui = std::make_unique<Gui>(mGenerator);
    mGui->root.AttachToHost(mView.get());
    PressDragRelease(20.0f);
    EXPECT_EQ(mHost.mEvents, (Events {{7, 0}, {7, 2}, {7, 2}, {7, 1}}));
    // The view goes before its root: the root keeps no listener that points at it.
    mView->removeFromDesktop();
    mView = nullptr;
    mGui->knob.setBounds(0, 0, 50, 50);
    mGui->root.addToDesktop(0);
    juce::ComponentPeer* peer = mGui->root.getPeer();
    ASSERT_NE(peer, nullptr);
    const juce::ModifierKeys down = juce::ModifierKeys().withFlags(juce::ModifierKeys::leftButtonModifier);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {20.0f, 20.0f}, down,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, {20.0f, 20.0f}, {},
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
    mGui->root.removeFromDesktop();
    EXPECT_EQ(mHost.mEvents.size(), 4u);
}

TEST_F(AAXEditorView, ASecondViewOverTheSameRootIsTheOnlyOneToReport)
{
    mView->mAAXHost = &mHost;
    RecordingHost secondHost;
    auto second = owned(new AAXJucedBaseView(mController, nullptr, nullptr, &mGui->root, true));
    second->mAAXHost = &secondHost;
    mView->removeFromDesktop();
    mGui->root.AttachToHost(second.get());
    second->setSize(300, 100);
    second->addToDesktop(0);
    second->setVisible(true);
    std::swap(mView, second);
    PressDragRelease(20.0f);
    EXPECT_EQ(secondHost.mEvents, (Events {{7, 0}, {7, 2}, {7, 2}, {7, 1}}));
    EXPECT_TRUE(mHost.mEvents.empty());
    // The first view goes while the second holds the root.
    second = nullptr;
    secondHost.mEvents.clear();
    PressDragRelease(20.0f);
    EXPECT_EQ(secondHost.mEvents.size(), 4u);
}
