// The root view and its host: height kept within the display, the report of a failed build (pop-up or
// asynchronous alert), the error screen, the driver version check, a new context left unbound, the rendering
// switch on a real context and the developer's GUI file copies.
#include "jucevelmoralib/src/Builder/BaseView.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/DeclarativeUI/SnapshotWork.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "GlxContext.h"
#include "basictools/Resources.h"
#include "testkit/ScopedEnv.h"
#include "testkit/TempDir.h"
#include "testkit/gui/GuiFromXml.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/ScriptedModalRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace JuceVelmoraLib::DeclarativeUI;
namespace fs = std::filesystem;

namespace
{
// The user area is set by the test; left empty, it stands for a display about which nothing is
// known.
struct FakeDisplay : IDisplayQuery
{
    std::optional<juce::Rectangle<int>> GetUserAreaAt(juce::Point<int>) const override { return mArea; }
    float GetLargestDisplayScale() const override { return 1.0f; }
    std::optional<juce::Rectangle<int>> mArea;
};

// Keeps the addresses in the order they were asked for and opens nothing. It reports success, so
// the caller goes on as if a browser had opened.
struct FakeLauncher : IUrlLauncher
{
    bool Launch(const std::string& address) override
    {
        mLaunched.push_back(address);
        return true;
    }
    std::vector<std::string> mLaunched;
};

// A real message popup with a title, a message and two buttons, built by hand.
struct ErrorPopup
{
    // The popup finds its parts by their names, so these must stay as written. The parts are added
    // hidden, which lets a test see which of them the popup itself shows.
    explicit ErrorPopup(SmartComponent& parent)
    {
        popup->setSize(200, 100);
        for (const char* child : {"MessagePopup Title", "MessagePopup Message"})
        {
            auto* part = new SmartComponent(child);
            part->setBounds(0, 0, 200, 30);
            popup->addChildComponent(part);
            popup->AddNamedChild(part);
        }
        // Button 1 becomes mButtons[0] and button 2 mButtons[1], which is how the tests reach
        // them.
        for (const char* child : {"MessagePopup Buttons 1", "MessagePopup Buttons 2"})
        {
            auto* button = new JuceVelmoraLib::IButton(child);
            button->setBounds(0, 70, 50, 20);
            popup->addChildComponent(button);
            popup->AddNamedChild(button);
        }
        parent.addChildComponent(popup);
        parent.AddNamedChild(popup);
        // Must come last: the popup's title, message and button members are filled from the
        // children present at this point.
        popup->UpdateAfterChildrenLoading();
    }
    // Member initialisers run before the constructor's body, so the popup exists when the body
    // uses it. This struct doesn't delete it; it only keeps the pointer for the test.
    JuceVelmoraLib::MessagePopup* popup = new JuceVelmoraLib::MessagePopup("MessagePopup");
};

// A builder whose build failed: its description file does not exist.
std::unique_ptr<UIBuilder> FailedBuilder()
{
    // The result of the build is not looked at here; the failure stays in the builder as its last
    // error, which the host reads when the view is attached.
    auto builder = std::make_unique<UIBuilder>(nullptr, nullptr, nullptr, 0);
    builder->BuildUIFromXML("/nonexistent/gui.xml", nullptr);
    // The address behind the Reinstall button. It is added after the build attempt, so it is there
    // although no description was read.
    builder->GetContext().AddStringConstant("ResourcesUrl", "https://example.org/reinstall", true);
    return builder;
}

// The fakes are declared before the services that point at them, so they are destroyed after them.
// One set lives for one test, and what the launcher and the runner recorded doesn't reach the
// next.
class ViewCompTest : public testing::Test
{
protected:
    FakeDisplay mDisplay;
    testkit::gui::ScriptedModalRunner mRunner;
    FakeLauncher mLauncher;
    ScopedGuiServices mServices {GuiServices {&mDisplay, nullptr, &mLauncher, &mRunner, nullptr}};
};
} // namespace

TEST_F(ViewCompTest, HeightStaysWithinTheDisplayAndAtLeastOne)
{
    struct Case
    {
        std::optional<juce::Rectangle<int>> area;
        int y;
        bool hosted;
        int requested;
        int expected;
    };
    // The limit is the area's bottom less the view's y: at y 100 a request for 5000 gets 1080 -
    // 100 = 980. At y 3000 the difference is negative and the height stops at 1. With no known
    // area nothing is cut.
    const Case cases[] = {
        {juce::Rectangle<int>(0, 0, 1920, 1080), 0, false, 600, 600},
        {juce::Rectangle<int>(0, 0, 1920, 1080), 0, false, 5000, 1080},
        {juce::Rectangle<int>(0, 0, 1920, 1080), 100, false, 5000, 980},
        // A hosted view: the frame's metrics are 0 here, so it has the whole user area.
        {juce::Rectangle<int>(0, 0, 1920, 1080), 0, true, 5000, 1080},
        // Placed below the user area.
        {juce::Rectangle<int>(0, 0, 1920, 1080), 3000, false, 600, 1},
        {std::nullopt, 0, false, 5000, 5000},
    };
    for (const Case& c : cases)
    {
        mDisplay.mArea = c.area;
        ViewComp view("root");
        juce::Component parent;
        if (c.hosted)
            parent.addChildComponent(view);
        // The position is set before the size, because the height allowed depends on where the
        // view's top is.
        view.setTopLeftPosition(0, c.y);
        view.SetSize(800, c.requested);
        EXPECT_EQ(view.getHeight(), c.expected) << "requested " << c.requested << " at y " << c.y;
        // The height asked for is kept uncut beside the real one, so for a request of 5000 it
        // stays 5000 while the view is 1080 high.
        EXPECT_EQ(view.GetRequestedHeight(), c.requested);
        EXPECT_EQ(view.getWidth(), 800);
    }
}

namespace
{
// Both a component and a background: the builder can place it and find it by name, and the view
// can take it as its render delegate. A component without the second base can't be one.
struct Backdrop : SmartComponent, IOpenGLBackground
{
    using SmartComponent::SmartComponent;
    void RenderBackground() override {}
};

// Makes a background component for "backdrop" elements.
struct BackdropBuilder : testkit::gui::TestUIBuilder
{
    BackdropBuilder(JuceVelmoraLib::IPresetManager* presets, SmartComponent* root) : TestUIBuilder(presets, root) {}
    SmartComponent* CreateComponent(const Node* element, const std::string& tag, const std::string& title,
                                    bool& buildChildren) override
    {
        // Other tags go on to the base builder, which makes the plain panels of the description.
        if (tag == "backdrop")
            return new Backdrop(title);
        return TestUIBuilder::CreateComponent(element, tag, title, buildChildren);
    }
};
} // namespace

// The attribute may stand on the components section itself or come from a predefined style. A name
// that leads to no background clears the delegate, while a missing attribute leaves it alone.
TEST_F(ViewCompTest, OpenGLBackgroundIsTheDescendantThatTheComponentsSectionNames)
{
    struct Case
    {
        const char* attributes;
        const char* expected; // name of the background, "" for none, "kept" for the one set before
    };
    // "Plain" exists but is no background, and "Nobody" doesn't exist; both end with no delegate.
    // The style "S" carries opengl-bg="Deep", so the second case gives the same result as the
    // first.
    const Case cases[] = {
        {R"(opengl-bg="Deep")", "Deep"},
        {R"(predefined-style="S")", "Deep"},
        {R"(opengl-bg="Plain")", ""},
        {R"(opengl-bg="Nobody")", ""},
        {"", "kept"},
    };
    for (const Case& c : cases)
    {
        testkit::gui::DescriptionFolder folder;
        testkit::gui::FakePresetManager presets;
        ViewComp view("View Component");
        Backdrop before("before");
        // A delegate is set beforehand so that an empty result shows the build cleared it, and a
        // kept one shows the build didn't touch it.
        view.SetRenderDelegate(&before);
        BackdropBuilder builder(&presets, &view);
        // Lets the builder accept the tag "panel" as a plain component.
        builder.mPlainTags = {"panel"};
        const std::string main = std::string(R"(<gui><predefined-styles><predefined-style title="S"
            opengl-bg="Deep"/></predefined-styles><components x="0" y="0" w="20" h="20" )") +
                                 c.attributes + R"(><panel title="Panel" x="0" y="0" w="10" h="10">
            <backdrop title="Deep" x="0" y="0" w="10" h="10"/></panel>
            <panel title="Plain" x="0" y="0" w="10" h="10"/></components></gui>)";
        ASSERT_TRUE(folder.Build(builder, main)) << c.attributes << " " << builder.GetLastError();
        IOpenGLBackground* expected = nullptr;
        if (std::string(c.expected) == "kept")
            expected = &before;
        else if (*c.expected != '\0')
            expected = dynamic_cast<Backdrop*>(builder.FindComponent(c.expected));
        // Guards the next check: if "Deep" had not been made, the expected pointer would be null
        // and would wrongly agree with a view that has no delegate.
        ASSERT_EQ(expected == nullptr, *c.expected == '\0') << c.attributes;
        EXPECT_EQ(view.GetRenderDelegate(), expected) << c.attributes;
        // The earlier background is destroyed before the view, being declared after it, so the
        // view must not be left pointing at it.
        view.SetRenderDelegate(nullptr);
    }
}

// A view walks its components for snapshots only while one waits: a snapshot asked for is made at the next
// paint, one inside a hidden part once the part shows, and after that nothing is walked.
TEST(ViewCompSnapshots, AViewWalksForSnapshotsOnlyWhileOneWaits)
{
    // Counts how often the view's walk reaches it and then does the normal work, so the snapshot
    // is really made.
    struct Part : SmartComponent
    {
        using SmartComponent::SmartComponent;
        void RefreshSnapshots() override
        {
            ++mWalks;
            SmartComponent::RefreshSnapshots();
        }
        int mWalks = 0;
    };
    // The parts are declared before the view and so outlive it, as they are added by reference and
    // not owned by it.
    Part shown("shown");
    Part hidden("hidden");
    ViewComp view("root");
    view.setBounds(0, 0, 40, 40);
    shown.setBounds(0, 0, 20, 20);
    hidden.setBounds(20, 20, 20, 20);
    view.addAndMakeVisible(shown);
    view.addChildComponent(hidden);
    // One paint of the whole view into a software image, with no window or message loop needed.
    const auto paint = [&] {
        juce::Image image(juce::Image::ARGB, 40, 40, true);
        juce::Graphics g(image);
        view.paintEntireComponent(g, false);
    };
    // Setting the two flags marks the part; the note is what tells the view that a walk is worth
    // making.
    const auto askForSnapshot = [](Part& part) {
        part.mSnapshotActive = true;
        part.mSnapshotDirty = true;
        NoteSnapshotWork(part);
    };

    // Nothing waits yet, so this paint must not walk at all.
    paint();
    EXPECT_EQ(shown.mWalks, 0);
    askForSnapshot(shown);
    paint();
    EXPECT_EQ(shown.mWalks, 1);
    EXPECT_FALSE(shown.mSnapshotDirty);
    EXPECT_TRUE(shown.mSnapshot.isValid());
    // The one waiting snapshot was made by the paint before, so the count stays at 1.
    paint();
    EXPECT_EQ(shown.mWalks, 1);

    askForSnapshot(hidden);
    // A hidden part isn't painted, so its request must survive this paint instead of being
    // dropped.
    paint();
    EXPECT_TRUE(hidden.mSnapshotDirty);
    hidden.setVisible(true);
    paint();
    EXPECT_FALSE(hidden.mSnapshotDirty);
    EXPECT_TRUE(hidden.mSnapshot.isValid());
    const int walks = shown.mWalks;
    // With the hidden part's snapshot made, nothing is left to wait for and walking stops again.
    paint();
    EXPECT_EQ(shown.mWalks, walks);
    // Asked without naming a view: the note of waiting work is shared, so this test has to leave
    // none behind.
    EXPECT_FALSE(HasSnapshotWork());
}

TEST(ViewCompPaint, ItsTranslucentBackgroundShowsWhatLiesUnderIt)
{
    // An opaque red ground under the view; any of it that shows through can be reckoned exactly.
    struct Under : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::red); }
    } under;
    under.setSize(40, 30);
    ViewComp view("root");
    view.setBounds(under.getLocalBounds());
    under.addAndMakeVisible(view);
    // The expected pixel is red with the view's background colour laid over it. The colour
    // channels may differ by 2 for rounding, while the alpha must stay 255, since the ground is
    // opaque.
    const juce::Colour expected = juce::Colours::red.overlaidWith(juce::Colour(ViewComp::kBackgroundColour));
    const juce::Colour painted = testkit::gui::PixelAt(testkit::gui::PaintComponent(under), 20.0f, 15.0f);
    EXPECT_EQ(painted.getAlpha(), 255);
    EXPECT_NEAR(painted.getRed(), expected.getRed(), 2);
    EXPECT_NEAR(painted.getGreen(), expected.getGreen(), 2);
    under.removeChildComponent(&view);
}

// The size is given to the view after it was attached, and the host follows it. With no builder
// there is no build that could have failed, so the GUI counts as loaded and no alert is made.
TEST_F(ViewCompTest, HostTakesTheRootViewsSize)
{
    ViewComp view("root");
    BaseView host(nullptr, &view, true);
    view.AttachToHost(&host);
    view.SetSize(640, 480);
    EXPECT_EQ(view.getParentComponent(), &host);
    EXPECT_EQ(host.getBounds(), juce::Rectangle<int>(0, 0, 640, 480));
    EXPECT_TRUE(host.IsGuiLoaded());
    EXPECT_TRUE(mRunner.mMessageBoxes.empty());
}

// The preset browser's menu entries ask for a rebuild as the shortcut does: each request announces it once.
TEST_F(ViewCompTest, EveryRebuildRequestAnnouncesTheRebuildOnce)
{
    ViewComp view("root");
    BaseView host(nullptr, &view, true);
    view.AttachToHost(&host);
    int announced = 0;
    auto connection = view.mGuiWillRebuild.connect([&] { ++announced; });
    // The announcement is made inside the call, before any message is pumped. The rebuild itself
    // follows from the message loop and must not announce a second time.
    host.RequestRebuild(5);
    EXPECT_EQ(announced, 1);
    testkit::gui::PumpMessagesFor(30);
    EXPECT_EQ(announced, 1);
    // The slot writes to a local counter that is destroyed before the view, so the connection ends
    // first.
    connection.disconnect();
}

TEST_F(ViewCompTest, FailedBuildWithoutPopupShowsTheAsynchronousAlertAndTheErrorScreen)
{
    auto builder = FailedBuilder();
    ASSERT_FALSE(builder->GetLastError().empty());
    ViewComp view("root");
    view.setSize(400, 400);
    BaseView host(builder.get(), &view, true);
    host.setSize(400, 400);
    view.AttachToHost(&host);
    EXPECT_TRUE(mRunner.mMessageBoxes.empty()) << "shown from the message queue, not inside the call";
    // The alert arrives with a later message, so the loop has to run before the runner sees it.
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return !mRunner.mMessageBoxes.empty(); }));

    ASSERT_EQ(mRunner.mMessageBoxes.size(), 1u);
    const auto& box = mRunner.mMessageBoxes[0];
    EXPECT_EQ(box.mTitle, "Error while loading the plugin interface");
    EXPECT_EQ(box.mMessage, "Something went wrong, we strongly recommend you to reinstall the product.");
    EXPECT_EQ(box.mButtons, (std::vector<std::string> {"Reinstall", "Cancel"}));
    // With no popup to carry the error the GUI counts as not loaded, and that is when the host
    // draws the error screen.
    EXPECT_FALSE(host.IsGuiLoaded());

    // The error screen: a dimmed view with an opaque black box in the middle, outlined in white. The error's
    // text wraps over the middle of the box as far down as its length takes it, so the black is probed in the
    // margin left of the text.
    const juce::Image picture = testkit::gui::PaintComponent(host);
    EXPECT_EQ(testkit::gui::PixelAt(picture, 112, 260).getARGB(), 0xFF000000u);
    // Column 100 lies on the white outline at the box's left edge; column 112, probed above, lies
    // inside it.
    EXPECT_EQ(testkit::gui::PixelAt(picture, 100, 200).getARGB(), 0xFFFFFFFFu);
    // Outside the box the view shows dimmed by half.
    EXPECT_LT(testkit::gui::PixelAt(picture, 20, 20).getRed(), 0x18);

    // Result 0 stands for Cancel and opens nothing; result 1 stands for Reinstall and opens the
    // address held by the builder's constant.
    box.mOnResult(0);
    EXPECT_TRUE(mLauncher.mLaunched.empty());
    box.mOnResult(1);
    EXPECT_EQ(mLauncher.mLaunched, std::vector<std::string> {"https://example.org/reinstall"});
}

TEST_F(ViewCompTest, FailedBuildWithPopupShowsTheErrorThere)
{
    auto builder = FailedBuilder();
    ViewComp view("root");
    // The popup sits one level down, in a page, so the view has to find it among its descendants
    // and not just its own children.
    auto* page = new SmartComponent("page");
    view.AddNamedChild(page);
    view.addChildComponent(page);
    ErrorPopup made(*page);
    JuceVelmoraLib::MessagePopup* popup = made.popup;
    // The popup is in the tree before the host is attached, because the attaching is what reports
    // the error and looks for a popup.
    BaseView host(builder.get(), &view, false);
    view.AttachToHost(&host);

    // The popup takes the place of the alert, and its texts are already set when the attaching
    // returns.
    EXPECT_TRUE(mRunner.mMessageBoxes.empty());
    EXPECT_EQ(view.GetMessagePopup(), popup);
    EXPECT_EQ(popup->mTitleElement->GetText(), "Error");
    EXPECT_EQ(popup->mMessageElement->GetText(), "Error on GUI loading: " + builder->GetLastError());
    EXPECT_EQ(popup->mButtons[0].button->GetText(), "Ok");
    EXPECT_TRUE(popup->mButtons[0].button->isVisible());
    EXPECT_EQ(popup->mButtons[1].button->GetText(), "Reinstall");
    EXPECT_TRUE(popup->mButtons[1].button->isVisible());
    EXPECT_TRUE(popup->isVisible());
    // Unlike the case without a popup, the GUI counts as loaded here, so the popup can be shown in
    // it.
    EXPECT_TRUE(host.IsGuiLoaded());
    // Ok closes the popup and opens nothing.
    popup->OnButtonClicked(popup->mButtons[0].button);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_TRUE(mLauncher.mLaunched.empty());
    // The handler is called directly, so it works although the popup has just been hidden by Ok.
    popup->OnButtonClicked(popup->mButtons[1].button);
    EXPECT_EQ(mLauncher.mLaunched, std::vector<std::string> {"https://example.org/reinstall"});
}

TEST_F(ViewCompTest, ReinstallRefusesAnAddressThatIsNoWebOrMailAddress)
{
    auto builder = std::make_unique<UIBuilder>(nullptr, nullptr, nullptr, 0);
    // No build is run here. The constant alone decides the address, and one with the file scheme
    // must not reach the launcher.
    builder->GetContext().AddStringConstant("ResourcesUrl", "file:///etc/passwd", true);
    ViewComp view("root");
    BaseView host(builder.get(), &view, true);
    view.AttachToHost(&host);
    view.OpenReinstallPage();
    EXPECT_TRUE(mLauncher.mLaunched.empty());
}

TEST_F(ViewCompTest, DriverVersionDecidesBetweenOpenGLAndSoftware)
{
    struct Case
    {
        const char* version;
        bool keepsContext;
    };
    // A missing version string is treated like one that is too old: the view gives up its context.
    const Case cases[] = {{"1.4 Mesa", false}, {nullptr, false}, {"3.1 Mesa 22.3.6", true}};
    for (const Case& c : cases)
    {
        ViewComp view("root");
        BaseView host(nullptr, &view, true);
        view.AttachToHost(&host);
        view.SetSize(100, 100);
        // The host has no window, so no driver answers by itself and the test can hand in the
        // version string.
        view.InitOpenGL();
        ASSERT_NE(view.GetOpenGLContext(), nullptr);
        // Components reach the context through the scale context, so the two pointers must agree,
        // both while a context exists and after it was dropped.
        EXPECT_EQ(view.GetOwnScaleContext().mGLContext, view.GetOpenGLContext());
        // The textures' bound is in pixels: 64 MB of four-byte pixels.
        EXPECT_EQ(view.GetOpenGLContext()->getImageCacheSize() * 4, ViewComp::kImageCacheBytes);
        view.HandleDriverVersion(c.version);
        EXPECT_EQ(view.GetOpenGLContext() != nullptr, c.keepsContext) << (c.version ? c.version : "null");
        EXPECT_EQ(view.GetOwnScaleContext().mGLContext, view.GetOpenGLContext());
        // The host keeps the version even when it was refused; a null one becomes an empty string.
        EXPECT_EQ(host.GetOpenGLVersion(), c.version ? c.version : "");
    }
}

// The version is judged before a context is made, by the same measure as when the driver answers.
// An empty string means nothing is known, so a context is made and judged later.
TEST_F(ViewCompTest, ARefusedVersionKnownBeforehandMakesNoContext)
{
    struct Case
    {
        std::string known;
        bool makesContext;
    };
    const Case cases[] = {{"1.4 Mesa 22.3.6", false}, {"4.5 (Compatibility Profile) Mesa", true}, {"", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.known);
        ViewComp view("root");
        BaseView host(nullptr, &view, true);
        view.AttachToHost(&host);
        view.SetSize(100, 100);
        // Must precede InitOpenGL, which reads it to decide whether to make a context.
        view.SetRefusedDriverVersion(c.known);
        view.InitOpenGL();
        EXPECT_EQ(view.GetOpenGLContext() != nullptr, c.makesContext);
        EXPECT_EQ(view.GetOwnScaleContext().mGLContext, view.GetOpenGLContext());
        // The owner is set whether or not a context was made, so the tree has a scale context for
        // software painting too.
        EXPECT_EQ(view.GetOwnScaleContext().mOwner, &view);
        // A refused version is the host view's at once, as a context's own answer would make it.
        EXPECT_EQ(host.GetOpenGLVersion(), c.makesContext ? "" : c.known);
        testkit::gui::PumpMessagesFor(20);
    }
}

// The toolkit leaves a new context current on its render thread; released before a frame unbinds it, a
// context still bound to that thread when it ends is never freed by the driver.
TEST_F(ViewCompTest, ANewContextIsNotLeftCurrentOnItsThread)
{
    testgl::GlxContext gl;
    if (!gl.MakeCurrent())
        GTEST_SKIP() << "no GLX context on the test display";
    ViewComp view("root");
    // The test's thread plays the render thread: its own GLX context is current when the view is
    // told of a new one, and the view must unbind it before returning.
    view.newOpenGLContextCreated();
    EXPECT_FALSE(gl.IsCurrent());
    // The version check it posted runs while the view lives.
    testkit::gui::PumpMessagesFor(50);
}

TEST_F(ViewCompTest, RenderingSwitchStopsAndResumesFramesOnARealContext)
{
    // Without a window larger than the view nothing is cut: the area leaves room for the 120 by 80
    // view.
    mDisplay.mArea = juce::Rectangle<int>(0, 0, 4000, 4000);
    ViewComp view("root");
    BaseView host(nullptr, &view, true);
    view.AttachToHost(&host);
    view.SetSize(120, 80);
    host.addToDesktop(0);
    host.setVisible(true);
    view.InitOpenGL();
    if (!testkit::gui::PumpUntil([&] { return view.IsGLReady(); }, 10000))
        GTEST_SKIP() << "no OpenGL context rendered on the test display";
    // Once a context renders, the host leaves the painting to it; after the release at the end it
    // paints in software again.
    EXPECT_FALSE(host.PaintsInSoftware());

    // The switch is reached by its name and called through the signature void(int32_t), as a
    // connected signal would call it.
    SignalSlotEntry entry;
    ASSERT_TRUE(view.GetSlot("SetOpenGLRendering", entry));
    const auto* slot = entry.GetSlotCallable<void(int32_t)>();
    ASSERT_NE(slot, nullptr);
    (*slot)(1);
    // The value works against the slot's name: 1 stops the rendering and 0 starts it again.
    EXPECT_FALSE(view.IsRenderingEnabled());
    // Lets a frame already under way finish before the count is taken, or it would look like one
    // rendered after the stop.
    testkit::gui::PumpMessagesFor(100);
    const auto stopped = view.GetRenderPassCount();
    // Explicit requests for a frame must not get through either while rendering is off.
    for (int i = 0; i < 5; ++i)
    {
        view.GetOpenGLContext()->triggerRepaint();
        testkit::gui::PumpMessagesFor(20);
    }
    EXPECT_EQ(view.GetRenderPassCount(), stopped);

    (*slot)(0);
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return view.GetRenderPassCount() > stopped; }, 5000));
    view.ReleaseOpenGLContext();
    EXPECT_TRUE(host.PaintsInSoftware());
}

namespace
{
// A resources folder and a program data folder of the test's own. The temporary folder is declared
// first because the other members take their paths from it, and it is the last to be destroyed.
class XmlFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        mResources = mDir.Path() / "resources";
        fs::create_directories(mResources / "tmp");
        // The folder is given with a slash at its end. It is set on a shared instance, so each
        // test sets its own before it makes a view.
        Velmora::Resources::GetInstance()->SetResourcesFolder(mResources.string() + "/");
    }
    // The mode depends on this file under the program data folder, which the environment variable
    // points into the test's folder.
    void EnableDebugMode() { mDir.Write("programdata/Velmora/debugmode.txt", "1"); }
    // One copy to a line: the source, a semicolon and the target.
    void WriteList(const std::string& text) { mDir.Write("resources/tmp/xml_files.txt", text); }
    std::string Res(const std::string& relative) const { return (mResources / relative).string(); }

    testkit::TempDir mDir;
    fs::path mResources;
    testkit::ScopedEnv mProgramData {"ZORVEK_PROGRAMDATA", (mDir.Path() / "programdata").string()};
};
} // namespace

TEST_F(XmlFilesTest, CopiesOnlyRegularFilesInsideTheResourcesFolderInDebugMode)
{
    mDir.Write("resources/src/gui.xml", "new");
    mDir.Write("resources/gui_xml/gui.xml", "old");
    mDir.Write("outside.xml", "secret");
    // The link's own path lies inside the resources folder while the file it leads to lies
    // outside, so comparing the path's text alone would let it through.
    fs::create_symlink(mDir.Path() / "outside.xml", mResources / "src" / "link.xml");
    // In order: a good pair, a line with no separator, a source outside, a source that is a link
    // to the outside, a target outside, and a target that climbs out with dots and ends in a
    // carriage return.
    WriteList(Res("src/gui.xml") + ";" + Res("gui_xml/gui.xml") + "\n" + "no separator line\n" +
              (mDir.Path() / "outside.xml").string() + ";" + Res("gui_xml/stolen.xml") + "\n" + Res("src/link.xml") +
              ";" + Res("gui_xml/linked.xml") + "\n" + Res("src/gui.xml") + ";" +
              (mDir.Path() / "escaped.xml").string() + "\n" + Res("src/gui.xml") + ";" +
              Res("gui_xml/../../escaped2.xml") + "\r\n");

    {
        BaseView view(nullptr, nullptr, true);
        // The list is read when the view is made, debug mode or not. Five of the six lines have a
        // separator, but just three entries are kept.
        EXPECT_EQ(view.GetXmlCopyList().size(), 3u);
        view.CopyXmlFiles();
        EXPECT_EQ(testkit::ReadFile(mResources / "gui_xml/gui.xml"), "old") << "copied outside debug mode";
    }

    EnableDebugMode();
    BaseView view(nullptr, nullptr, true);
    // In debug mode the good pair alone reaches the disk: its old text is replaced, and none of
    // the other targets comes to exist.
    view.CopyXmlFiles();
    EXPECT_EQ(testkit::ReadFile(mResources / "gui_xml/gui.xml"), "new");
    EXPECT_FALSE(fs::exists(mResources / "gui_xml/stolen.xml"));
    EXPECT_FALSE(fs::exists(mResources / "gui_xml/linked.xml"));
    EXPECT_FALSE(fs::exists(mDir.Path() / "escaped.xml"));
    EXPECT_FALSE(fs::exists(mDir.Path() / "escaped2.xml"));
    // No file with the suffix of an unfinished copy may stay beside the target.
    EXPECT_FALSE(fs::exists(mResources / "gui_xml/gui.xml.copying"));
}

TEST_F(XmlFilesTest, RebuildRequestCopiesThenRebuildsOnce)
{
    // Replaces the real rebuild by a counter, so the test needs no builder or root view.
    struct CountingView : BaseView
    {
        CountingView() : BaseView(nullptr, nullptr, true) {}
        bool Rebuild() override
        {
            ++mRebuilds;
            return true;
        }
        int mRebuilds = 0;
    };
    EnableDebugMode();
    mDir.Write("resources/src/a.xml", "edited");
    WriteList(Res("src/a.xml") + ";" + Res("a.xml") + "\n");
    CountingView view;
    view.RequestRebuild(5);
    // The copy is complete when the call returns, before the loop has run, so the later rebuild
    // reads the edited file.
    EXPECT_EQ(testkit::ReadFile(mResources / "a.xml"), "edited");
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return view.mRebuilds == 1; }));
    // Goes on pumping after the first rebuild to show that one request doesn't bring a second.
    testkit::gui::PumpMessagesFor(30);
    EXPECT_EQ(view.mRebuilds, 1);
}
