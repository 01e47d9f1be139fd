// createView on a controller: an editor view over the root built from the description (here none, so the
// error screen), the root reused by a second view, and kept by it when the first is released.
#include "wrapperlib/tests/ControllerTestHost.h"

#include "jucevelmoralib/src/DeclarativeUI/ViewComp.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

using namespace Steinberg;
using WrapperLib::JucedBaseView;

using CreateView = ctltest::ControllerFixture;

TEST_F(CreateView, AMissingDescriptionGivesAViewWithTheErrorScreenAndTheRootIsReused)
{
    Initialize();
    EXPECT_EQ(mController->createView("other"), nullptr);
    EXPECT_EQ(mController->createView(nullptr), nullptr);

    IPlugView* first = mController->createView(Vst::ViewType::kEditor);
    ASSERT_NE(first, nullptr);
    auto* firstView = dynamic_cast<JucedBaseView*>(first);
    ASSERT_NE(firstView, nullptr);
    EXPECT_FALSE(firstView->IsGuiLoaded());
    ViewRect size;
    ASSERT_EQ(first->getSize(&size), kResultOk);
    EXPECT_GT(size.getWidth(), 0);
    EXPECT_GT(size.getHeight(), 0);
    auto* root = firstView->GetRootView();
    ASSERT_NE(root, nullptr);

    IPlugView* second = mController->createView(Vst::ViewType::kEditor);
    ASSERT_NE(second, nullptr);
    auto* secondView = dynamic_cast<JucedBaseView*>(second);
    EXPECT_EQ(secondView->GetRootView(), root);
    EXPECT_EQ(root->GetHostView(), secondView);

    first->release();
    EXPECT_EQ(root->GetHostView(), secondView);
    EXPECT_EQ(root->getParentComponent(), secondView);
    second->release();
    EXPECT_EQ(root->GetHostView(), nullptr);
}
