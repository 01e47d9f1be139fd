// The hosted plug-in's editor inside an AAX view container whose native window is an X window on the test
// display.
#include "fennick/src/CWrapperGUI.h"
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/vst3/CPlugFrame.h"
#include "fennick/src/vst3/CFakeHostVST3.h"
#include "fennick/tests/InstalledBundle.h"
#include "platform/aax/AaxInterfaces.h"

#include <gtest/gtest.h>

// After the test framework: Xlib defines macros such as None.
#include "testkit/X11Windows.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace
{
class FakeViewContainer : public AAX_IViewContainer
{
public:
    FakeViewContainer(int32_t type, ::Window window) : mType(type), mWindow(window) {}
    int32_t GetType() override { return mType; }
    void* GetPtr() override { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(mWindow)); }
    AAX_Result GetModifiers(uint32_t* outModifiers) override
    {
        *outModifiers = 0;
        return AAX_SUCCESS;
    }
    AAX_Result SetViewSize(AAX_Point& size) override
    {
        sizes.push_back(size);
        return AAX_SUCCESS;
    }
    AAX_Result HandleParameterMouseDown(const char*, uint32_t) override { return AAX_SUCCESS; }
    AAX_Result HandleParameterMouseDrag(const char*, uint32_t) override { return AAX_SUCCESS; }
    AAX_Result HandleParameterMouseUp(const char*, uint32_t) override { return AAX_SUCCESS; }
    std::vector<AAX_Point> sizes;

private:
    int32_t mType;
    ::Window mWindow;
};


class FennickEditorView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(mDisplay, nullptr);
        mParent = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1280, 900, 0, 0, 0);
        XMapWindow(mDisplay, mParent);
        XSync(mDisplay, False);
        mBackend = dynamic_cast<CFakeHostVST3*>(mModel.FakeHost());
        ASSERT_NE(mBackend, nullptr);
        mModel.Initialize(nullptr);
    }
    void TearDown() override
    {
        if (mBackend)
            mBackend->CloseGUI();
        if (mDisplay)
        {
            XDestroyWindow(mDisplay, mParent);
            XCloseDisplay(mDisplay);
        }
        EXPECT_EQ(testkit::XErrorCounter::Errors().load(), 0);
    }
    std::vector<testkit::ChildWindow> Children() { return testkit::Children(mDisplay, mParent); }
    // Ticks the AAX GUI timer, as a host does about every 10 ms, until the condition holds or two seconds
    // have passed.
    bool TickUntil(const std::function<bool()>& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            mBackend->TimerWakeup();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    testkit::XErrorCounter mXErrors;
    fennick::testing::InstalledBundle mInstalled;
    Fennick_Parameters mModel;
    CFakeHostVST3* mBackend = nullptr;
    ::Display* mDisplay = nullptr;
    ::Window mParent = 0;
};
} // namespace

TEST_F(FennickEditorView, TheEditorOpensInTheNativeWindowAndClosesAgain)
{
    FakeViewContainer container(3, mParent);
    for (int round = 0; round < 2; ++round)
    {
        mBackend->CreateGUI(&container);
        float width = -1.0f;
        float height = -1.0f;
        mBackend->GetViewSize(width, height);
        ASSERT_GT(width, 0.0f);
        ASSERT_GT(height, 0.0f);
        // The frame is the editor's run loop: the toolkit's descriptors are served on the GUI timer's ticks.
        ASSERT_NE(mBackend->Frame(), nullptr);
        EXPECT_GT(mBackend->Frame()->RegisteredHandlers(), 0u);
        ASSERT_TRUE(TickUntil([&] {
            const auto children = Children();
            return children.size() == 1 && children[0].mapState == IsViewable;
        })) << "round " << round;
        EXPECT_EQ(Children()[0].width, static_cast<int>(width));
        EXPECT_EQ(Children()[0].height, static_cast<int>(height));

        mBackend->CloseGUI();
        EXPECT_TRUE(TickUntil([&] { return Children().empty(); })) << "round " << round;
    }
}

TEST_F(FennickEditorView, AContainerOfAnotherPlatformGetsNoEditor)
{
    for (int32_t type : {0, 1, 2, 7})
    {
        FakeViewContainer container(type, mParent);
        mBackend->CreateGUI(&container);
        EXPECT_TRUE(Children().empty()) << "type " << type;
        mBackend->CloseGUI();
    }
}

TEST(FennickEditorGui, WithoutABackendTheViewSizeIsLeftAsTheHostGaveIt)
{
    std::unique_ptr<AAX_CEffectGUI> gui(CWrapperGUI::Create());
    AAX_Point size;
    size.vert = 12.0f;
    size.horz = 34.0f;
    EXPECT_EQ(gui->GetViewSize(&size), AAX_SUCCESS);
    EXPECT_EQ(size.vert, 12.0f);
    EXPECT_EQ(size.horz, 34.0f);
    EXPECT_EQ(gui->TimerWakeup(), AAX_SUCCESS);
}
