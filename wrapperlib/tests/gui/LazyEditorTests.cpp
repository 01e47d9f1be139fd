// The editor builds its GUI when a host first shows it: a host that only asks whether there is an editor,
// or only its size, builds nothing, and the size it reads is the one the built GUI opens at.
#include "wrapperlib/tests/ControllerTestHost.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/ALookAndFeel.h"
#include "jucevelmoralib/src/graphics/VelmoraImageManager.h"
#include "jucevelmoralib/src/graphics/AFont.h"
#include "jucevelmoralib/src/graphics/SystemTypefaces.h"
#include "testkit/TempDir.h"
#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/GUI/EditorGui.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>
#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

// Last: Xlib's macros would break the headers above.
#include <X11/Xlib.h>

using namespace Steinberg;
using WrapperLib::JucedBaseView;

namespace
{
// The two resolutions give the sizes expected throughout: 400 x 200 at 50% and 800 x 400 at 100%,
// the latter matching the size of the components.
const char* const kLazyGui = R"(<gui>
  <constants><string name="__SIZE__" param="GUI Size"/></constants>
  <resolutions><r name="50%" w="400" h="200"/><r name="100%" w="800" h="400"/></resolutions>
  <components x="0" y="0" w="800" h="400">
    <smartcomponent title="Panel" x="0" y="0" w="800" h="400" check-bounds="0"/>
  </components>
</gui>)";

// Counts the builders the editor makes: one per GUI built.
class CountingController : public ctltest::TestController
{
public:
    // The path is set before initialize() runs, so the controller knows its description from the
    // start.
    explicit CountingController(const std::string& guiFile) { mGUIXML = guiFile; }
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    CreateUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root) override
    {
        // Counted before the base class does the work, so an attempt that fails to build is
        // counted too.
        ++mBuilders;
        return ctltest::TestController::CreateUIBuilder(slot, root);
    }
    int mBuilders = 0;
};

class LazyEditor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ctltest::EnsureJuce();
        // A size stored by an earlier run would replace the 800 x 400 that the tests expect from a
        // fresh start.
        std::filesystem::remove(PreferenceFile());
        mFolder.Write("lazy_gui.xml", kLazyGui);
        // Held as a raw pointer with one reference, which TearDown or the test that replaces the
        // controller must release.
        mController = new CountingController((mFolder.Path() / "lazy_gui.xml").string());
        ASSERT_EQ(mController->initialize(&mHost), kResultOk);
        mDisplay = XOpenDisplay(nullptr);
        ASSERT_NE(mDisplay, nullptr);
        // At 900 x 500 the parent has room for the GUI's 800 x 400.
        mParent = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 900, 500, 0, 0, 0);
        XMapWindow(mDisplay, mParent);
        // Xlib buffers its requests. Waiting for the server here makes sure the window exists
        // before code on another connection uses its id.
        XSync(mDisplay, False);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, so the controller and the display
        // may each still be null.
        if (mController != nullptr)
        {
            // terminate() comes before the last release, as the VST 3 component life cycle
            // requires.
            mController->terminate();
            mController->release();
        }
        // Lets messages left over from closing the editor run while the parent window and its
        // connection still exist.
        ctltest::PumpMessages();
        if (mDisplay != nullptr)
        {
            XDestroyWindow(mDisplay, mParent);
            XCloseDisplay(mDisplay);
        }
        std::filesystem::remove(PreferenceFile());
    }
    static std::filesystem::path PreferenceFile() { return ctltest::PreferencesFile(); }
    // An X11 window is an integer id, while attached() takes a pointer; going through uintptr_t
    // carries the number across without a change of width in the pointer cast.
    void* Parent() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(mParent)); }
    static std::pair<int, int> SizeOf(IPlugView& view)
    {
        ViewRect rect;
        // A failed getSize is reported but does not stop the test; the caller then compares
        // whatever the rectangle held.
        EXPECT_EQ(view.getSize(&rect), kResultOk);
        return {rect.getWidth(), rect.getHeight()};
    }

    testkit::TempDir mFolder;
    Vst::HostApplication mHost;
    CountingController* mController = nullptr;
    ::Display* mDisplay = nullptr;
    ::Window mParent = 0;
};
} // namespace

TEST_F(LazyEditor, AViewThatIsNeverAttachedBuildsNoGui)
{
    // As a host asking whether there is an editor: create, maybe read the size, release.
    for (int round = 0; round < 2; ++round)
    {
        // The caller owns the returned reference, so each round ends with a release. The second
        // round shows that asking once leaves nothing behind that changes the next answer.
        IPlugView* view = mController->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        // The cast adds no reference: editor is valid only until view is released.
        auto* editor = dynamic_cast<JucedBaseView*>(view);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(SizeOf(*view), std::make_pair(800, 400)) << "the size is planned from the description";
        EXPECT_EQ(editor->GetRootView(), nullptr);
        EXPECT_EQ(editor->GetBuilder(), nullptr);
        EXPECT_EQ(mController->GetUIBuilder(), nullptr);
        EXPECT_EQ(mController->GetRootView(), nullptr);
        view->release();
    }
    // Checked after both rounds, so neither creating, measuring nor releasing a view has made a
    // builder.
    EXPECT_EQ(mController->mBuilders, 0);
    EXPECT_EQ(mController->GetUIBuilder(), nullptr);
}

// The system's typefaces are scanned for an editor only: an instance that plays and is never shown leaves
// them unlisted however long it runs, and its first view has them listed.
TEST_F(LazyEditor, OnlyAViewListsTheSystemTypefaces)
{
    namespace SystemTypefaces = JuceVelmoraLib::SystemTypefaces;
    // The flag belongs to the whole process and not to this controller. Once another test has
    // opened a view, the state before the first view can no longer be seen.
    if (SystemTypefaces::Started())
        GTEST_SKIP() << "an earlier test of this process listed the typefaces";
    Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, 512, 44100.0};
    ASSERT_EQ(mController->setupProcessing(setup), kResultOk);
    ASSERT_EQ(mController->setActive(true), kResultOk);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until)
    {
        // Messages are pumped during the wait so that timers and posted calls get their chance to
        // start a scan; with a blocked message thread the check below would prove little.
        ctltest::PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(SystemTypefaces::Started());

    // Creating the view is enough to start the listing; it is never attached here.
    IPlugView* view = mController->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(SystemTypefaces::Started());
    view->release();
    // Started() says only that the listing has begun, so the names themselves are checked as well.
    EXPECT_FALSE(SystemTypefaces::Names().empty());
    ASSERT_EQ(mController->setActive(false), kResultOk);
}

TEST_F(LazyEditor, TheFirstAttachBuildsTheGuiAtTheSizeTheHostWasToldAndQueuedTasksRunThen)
{
    int ran = 0;
    // Queued before any view exists. The task refers to ran, which stays in scope until the view
    // has been attached and the task has run.
    mController->QueueGuiTask([&] { ++ran; });
    IPlugView* view = mController->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    // Taken before the build, to be compared with the size of the built GUI further down.
    const std::pair<int, int> told = SizeOf(*view);
    EXPECT_EQ(ran, 0) << "no GUI yet: the task waits";
    ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), kResultOk);
    auto* editor = dynamic_cast<JucedBaseView*>(view);
    EXPECT_EQ(mController->mBuilders, 1);
    ASSERT_NE(editor->GetBuilder(), nullptr);
    // Finding the panel shows that the description was really turned into components and not just
    // that a builder was made.
    EXPECT_NE(editor->GetBuilder()->FindComponent("Panel"), nullptr) << editor->GetBuilder()->GetLastError();
    EXPECT_EQ(editor->GetRootView(), mController->GetRootView());
    EXPECT_EQ(SizeOf(*view), told);
    EXPECT_EQ(ran, 1);
    // Shown again, the view keeps the GUI it has.
    ASSERT_EQ(view->removed(), kResultOk);
    ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), kResultOk);
    // removed() takes the view off its parent but keeps the GUI, so the second attach adds no
    // builder and the count stays at 1.
    EXPECT_EQ(mController->mBuilders, 1);
    ASSERT_EQ(view->removed(), kResultOk);
    view->release();
}

TEST_F(LazyEditor, TheStoredSizeIsTheOneToldBeforeTheBuildAndTheOneBuilt)
{
    {
        IPlugView* view = ctltest::CreateBuiltView(*mController);
        ASSERT_NE(view, nullptr);
        // Changing the resolution is what leaves 50% as the stored size; without it the next
        // session would open at 800 x 400.
        dynamic_cast<JucedBaseView*>(view)->GetBuilder()->SetResolution("50%");
        view->release();
    }
    // The next session reads the size from the preferences.
    mController->terminate();
    mController->release();
    // A new controller stands for the next session. Its builder count starts at 0 again, and
    // TearDown releases this one in place of the first.
    mController = new CountingController((mFolder.Path() / "lazy_gui.xml").string());
    ASSERT_EQ(mController->initialize(&mHost), kResultOk);
    IPlugView* view = mController->createView(Vst::ViewType::kEditor);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(SizeOf(*view), std::make_pair(400, 200));
    // The stored size was read without building: 400 x 200 is known while the count is still 0.
    EXPECT_EQ(mController->mBuilders, 0);
    ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), kResultOk);
    // The build must keep the size already told to the host, or the host's window would not match
    // the GUI.
    EXPECT_EQ(SizeOf(*view), std::make_pair(400, 200));
    ASSERT_EQ(view->removed(), kResultOk);
    view->release();
}

TEST_F(LazyEditor, TheLastViewGoneTheGuiItsImagesAndTheLookAndFeelGoAndTheNextOpeningBuildsAgain)
{
    // An image the GUI's widgets would have cached.
    const juce::File png = juce::File(juce::String((mFolder.Path() / "dot.png").string()));
    {
        // The inner block closes the stream at its end, so the file is completely written before
        // an image is read from it.
        juce::Image dot(juce::Image::ARGB, 4, 4, true);
        juce::FileOutputStream stream(png);
        ASSERT_TRUE(stream.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(dot, stream));
    }
    auto* images = JuceVelmoraLib::VelmoraImageManager::GetInstance();
    // The second opening shows that everything dropped by the first can be made again; the builder
    // count equals the number of the opening.
    for (int opening = 1; opening <= 2; ++opening)
    {
        IPlugView* view = mController->createView(Vst::ViewType::kEditor);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), kResultOk);
        EXPECT_EQ(mController->mBuilders, opening);
        auto* editor = dynamic_cast<JucedBaseView*>(view);
        ASSERT_NE(editor->GetBuilder(), nullptr);
        // A SafePointer becomes null when its component is deleted, so the panel can still be
        // asked about after the view is released. A plain pointer would dangle.
        const juce::Component::SafePointer<juce::Component> panel(editor->GetBuilder()->FindComponent("Panel"));
        ASSERT_NE(panel.getComponent(), nullptr);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(images->GetImageSize(png.getFullPathName().toStdString(), width, height, true));
        images->ReloadImage(png.getFullPathName().toStdString());
        // The file's hash is the key under which JUCE's image cache keeps an image loaded from a
        // file. The image returned here is a temporary, so the test holds no reference that would
        // keep the pixels in the cache.
        ASSERT_TRUE(juce::ImageCache::getFromHashCode(png.hashCode64()).isValid());
        EXPECT_GT(images->CachedCount(), 0u);
        EXPECT_TRUE(JuceVelmoraLib::ALookAndFeel::Exists()) << "opening " << opening;
        ASSERT_EQ(view->removed(), kResultOk);
        view->release();
        // These checks follow the release and not removed(), since it is the last reference to the
        // view that keeps the GUI alive.
        EXPECT_EQ(panel.getComponent(), nullptr) << "opening " << opening;
        EXPECT_EQ(mController->GetUIBuilder(), nullptr) << "opening " << opening;
        EXPECT_EQ(mController->GetRootView(), nullptr) << "opening " << opening;
        EXPECT_EQ(images->CachedCount(), 0u) << "opening " << opening;
        // The toolkit's own cache lets the decoded pixels go too.
        EXPECT_TRUE(juce::ImageCache::getFromHashCode(png.hashCode64()).isNull()) << "opening " << opening;
        // It existed while the view was open, so its absence now shows that it went with the last
        // view.
        EXPECT_FALSE(JuceVelmoraLib::ALookAndFeel::Exists()) << "opening " << opening;
        EXPECT_FALSE(JuceVelmoraLib::AFont::Exists()) << "opening " << opening;
    }
}

TEST(PlannedEditorSize, FollowsTheStoredSizeTheDisplayAndTheDescription)
{
    testkit::TempDir folder;
    folder.Write("sized.xml", kLazyGui);
    // Has no resolutions, so its size can come from the components alone; the next description
    // gives no size at all.
    folder.Write("plain.xml", R"(<gui><components x="0" y="0" w="640" h="360"/></gui>)");
    folder.Write("bare.xml", R"(<gui><components/></gui>)");
    // The resolutions of an included file, beside the description, as the builder reads them.
    folder.Write("sizes.xml",
                 R"(<rootnode><resolutions><r name="50%" w="600" h="300"/><r name="100%" w="1200" h="600"/>)"
                 R"(</resolutions></rootnode>)");
    folder.Write("including.xml", R"(<gui><resolutions><xmlfile filename="sizes.xml"/></resolutions>)"
                                  R"(<components x="0" y="0" w="1200" h="600"/></gui>)");
    // Names a file that is never written, which leaves its resolutions empty and the components'
    // 1200 x 600 as the answer.
    folder.Write("including-none.xml", R"(<gui><resolutions><xmlfile filename="none.xml"/></resolutions>)"
                                       R"(<components x="0" y="0" w="1200" h="600"/></gui>)");
    const std::string sized = (folder.Path() / "sized.xml").string();
    using Display = WrapperLib::EditorGui::Display;
    // The stored and current sizes are positions in the list of resolutions: with two entries, 0.0
    // is the 50% one and 1.0 the 100% one. An empty stored value means that nothing was saved, and
    // an empty display that none is known.
    struct Case
    {
        const char* what;
        std::string file;
        std::optional<float> stored;
        float current;
        std::optional<Display> display;
        std::pair<int, int> expected;
    };
    // A stored size goes before the current one: stored 0.0 with current 1.0 gives 400 x 200. A
    // size too big for the display gives way to the largest that fits, so on 700 x 600 the 800 x
    // 400 becomes 400 x 200; if none fits, as on 300 x 100, the smallest is taken. With nothing
    // stored and no display, the reference 800 x 400 wins over the current 0.0. A description
    // without any size, or a missing one, falls back to 800 x 450.
    const Case cases[] = {
        {"stored small", sized, 0.0f, 1.0f, Display {1920, 1080, 1.0f}, {400, 200}},
        {"stored large, fits", sized, 1.0f, 0.0f, Display {900, 500, 1.0f}, {800, 400}},
        {"stored larger than the display: the largest that fits",
         sized,
         1.0f,
         0.0f,
         Display {700, 600, 1.0f},
         {400, 200}},
        {"stored larger than the display, nothing fits: smallest",
         sized,
         1.0f,
         0.0f,
         Display {300, 100, 1.0f},
         {400, 200}},
        {"no display: reference", sized, std::nullopt, 0.0f, std::nullopt, {800, 400}},
        {"current fits", sized, std::nullopt, 0.0f, Display {1920, 1080, 1.0f}, {400, 200}},
        {"current too big: largest that fits", sized, std::nullopt, 1.0f, Display {700, 600, 1.0f}, {400, 200}},
        {"nothing fits: smallest", sized, std::nullopt, 1.0f, Display {100, 100, 1.0f}, {400, 200}},
        {"no resolutions: components",
         (folder.Path() / "plain.xml").string(),
         std::nullopt,
         1.0f,
         std::nullopt,
         {640, 360}},
        {"unsized", (folder.Path() / "bare.xml").string(), std::nullopt, 1.0f, std::nullopt, {800, 450}},
        {"missing file", (folder.Path() / "none.xml").string(), std::nullopt, 1.0f, std::nullopt, {800, 450}},
        {"included resolutions", (folder.Path() / "including.xml").string(), 0.0f, 1.0f, std::nullopt, {600, 300}},
        {"included resolutions, the largest that fits",
         (folder.Path() / "including.xml").string(),
         std::nullopt,
         1.0f,
         Display {1000, 1000, 1.0f},
         {600, 300}},
        {"missing included file: components",
         (folder.Path() / "including-none.xml").string(),
         std::nullopt,
         1.0f,
         std::nullopt,
         {1200, 600}},
    };
    // Each case is reported by its description and a mismatch does not end the loop, so one run
    // shows all the cases that fail.
    for (const Case& c : cases)
        EXPECT_EQ(WrapperLib::EditorGui::PlannedSize(c.file, c.stored, c.current, c.display), c.expected) << c.what;
}
