// The hosted plug-in's editor inside an AAX view container whose native window is an X window on the test
// display.
#include "fennick/src/CWrapperGUI.h"
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/vst3/CPlugFrame.h"
#include "fennick/src/vst3/CFakeHostVST3.h"
#include "fennick/tests/InstalledBundle.h"
#include "platform/KnownFolders.h"
#include "platform/aax/AaxInterfaces.h"

#include <gtest/gtest.h>

// After the test framework: Xlib defines macros such as None.
#include "testkit/X11Windows.h"
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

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
    AAX_Result HandleParameterMouseDown(const char* id, uint32_t) override { return Record(id, 0); }
    AAX_Result HandleParameterMouseDrag(const char* id, uint32_t) override { return Record(id, 2); }
    AAX_Result HandleParameterMouseUp(const char* id, uint32_t) override { return Record(id, 1); }
    std::vector<AAX_Point> sizes;
    // (parameter id, 0 down / 1 up / 2 drag) in the order the handlers were called.
    std::vector<std::pair<std::string, int>> gestures;

private:
    AAX_Result Record(const char* id, int kind)
    {
        gestures.emplace_back(id != nullptr ? id : "(null)", kind);
        return AAX_SUCCESS;
    }
    int32_t mType;
    ::Window mWindow;
};

// A returning user: the tutorials' invitation, already shown, would take the first click. Written before the
// model loads the plug-in, which reads its preferences from the user's data folder then.
struct ReturningUser
{
    ReturningUser()
    {
        const std::filesystem::path tmp = std::filesystem::path(platform::VendorDataFolder()) / "tmp";
        std::filesystem::create_directories(tmp);
        const std::filesystem::path written = tmp / (".plugin.pref.xml." + std::to_string(::getpid()) + ".tmp");
        std::ofstream(written) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                                  "\t<guiStr name=\"StartTutoOnLaunch\" value=\"0.000000\"/>\n"
                                  "\t<guiStr name=\"StartNewsTuto\" value=\"1.000000\"/>\n</rootnode>\n";
        std::filesystem::rename(written, tmp / "plugin.pref.xml");
    }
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
    // Ticks the AAX GUI timer, as a host does about every 10 ms, until the condition holds or the time (a minute
    // unless told, for a machine busy with other builds and tests) has passed.
    bool TickUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 60000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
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
    ReturningUser mReturningUser;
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
        })) << "round "
            << round;
        EXPECT_EQ(Children()[0].width, static_cast<int>(width));
        EXPECT_EQ(Children()[0].height, static_cast<int>(height));

        mBackend->CloseGUI();
        EXPECT_TRUE(TickUntil([&] { return Children().empty(); })) << "round " << round;
    }
}

TEST_F(FennickEditorView, AKnobPressReachesTheContainersGestureHandlersWithItsId)
{
    FakeViewContainer container(3, mParent);
    mBackend->CreateGUI(&container);
    // Pressed once the GUI is drawn: it takes the pointer from then on.
    ASSERT_TRUE(TickUntil(
        [&] {
            const auto children = Children();
            return children.size() == 1 && children[0].mapState == IsViewable &&
                   !testkit::IsUniform(mDisplay, children[0]);
        },
        10000));
    // The "Tuning" knob of the product GUI, at the same place in every resolution: the middle of (79, 150) to
    // (151, 222) of 1200 x 760.
    const testkit::ChildWindow editor = Children()[0];
    int rootX = 0;
    int rootY = 0;
    ::Window unused = 0;
    XTranslateCoordinates(mDisplay, editor.window, DefaultRootWindow(mDisplay), editor.width * 115 / 1200,
                          editor.height * 186 / 760, &rootX, &rootY, &unused);
    const auto button = [&](bool down) {
        XTestFakeButtonEvent(mDisplay, 1, down ? True : False, CurrentTime);
        XSync(mDisplay, False);
    };
    XTestFakeMotionEvent(mDisplay, -1, rootX, rootY, CurrentTime);
    button(true);
    ASSERT_TRUE(TickUntil([&] { return !container.gestures.empty(); }));
    button(false);
    ASSERT_TRUE(TickUntil([&] { return container.gestures.back().second == 1; })) << [&] {
        std::string seen;
        for (const auto& gesture : container.gestures)
            seen += gesture.first + ":" + std::to_string(gesture.second) + " ";
        return seen;
    }();

    const std::string id = container.gestures.front().first;
    // A press and a release, both on the bar's parameter.
    ASSERT_EQ(container.gestures.size(), 2u);
    EXPECT_EQ(container.gestures.front().second, 0);
    EXPECT_EQ(container.gestures.back().first, id);
    // The id is the hosted parameter's, under which the AAX side presents it.
    const AAX_CParameter* parameter = mModel.Parameters().GetParameterByID(id);
    ASSERT_NE(parameter, nullptr) << id;
    EXPECT_EQ(parameter->Name(), "Tuning") << id;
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
