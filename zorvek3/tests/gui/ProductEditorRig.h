#pragma once
// The product's editor over the real controller in the test process: the product's resources and factory
// presets laid out as in the bundle in a folder of the test's own, the engine library taken from the build.
#include "zorvek3/src/controller/Zorvek3Controller.h"

#include "basictools/Resources.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/UserDataFolders.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "testkit/TempDir.h"
#include "testkit/gui/InputEvents.h"
#include "testkit/gui/MessagePump.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Preset/PresetManager.h"
#include "wrapperlib/tests/ControllerTestHost.h"

#include <gtest/gtest.h>

#include <pluginterfaces/gui/iplugview.h>

#include <filesystem>
#include <set>
#include <string>

namespace producttest
{
// Below root/"product": the resources (without the presets) in "resources", the factory presets in "preset",
// and, given a SQLite library, a copy of it in "Shared/x64", where the preset database looks for it.
inline void LayOutProduct(const std::filesystem::path& root, const std::string& sqliteLibrary = {})
{
    namespace fs = std::filesystem;
    const fs::path source(ZORVEK_RESOURCES_DIR);
    const fs::path resources = root / "product" / "resources";
    fs::create_directories(resources);
    for (const auto& entry : fs::directory_iterator(source))
        if (entry.path().filename() != "presets")
            fs::copy(entry.path(), resources / entry.path().filename(), fs::copy_options::recursive);
    fs::copy(source / "presets", root / "product" / "preset", fs::copy_options::recursive);
    if (sqliteLibrary.empty())
        return;
    const fs::path shared = root / "product" / "Shared" / "x64";
    fs::create_directories(shared);
    fs::copy_file(sqliteLibrary, shared / "libsqlite.so");
}

// The product folder LayOutProduct made once for the test process, with the SQLite library: the instrument
// description is read once per process, so every product controller of a process uses the same folder.
inline const std::filesystem::path& ProductFolder()
{
    static const testkit::TempDir folder;
    static const std::filesystem::path product = [] {
        LayOutProduct(folder.Path(), ZORVEK_SQLITE_SHIM);
        return folder.Path() / "product";
    }();
    return product;
}

// The preset root the product controllers use, in the user's data folder: the database, the user's presets and a
// copy of the product folder's factory bank.
inline std::filesystem::path PresetRoot()
{
    return JuceVelmoraLib::GetUserPresetsFolder();
}

class ProductController : public Zorvek3::Zorvek3Controller
{
public:
    // A product folder LayOutProduct made.
    explicit ProductController(const std::filesystem::path& product)
    {
        Velmora::Resources::GetInstance()->SetResourcesFolder((product / "resources").string() + "/");
        InitResourcePaths("zorvek3_vst3.so");
    }
    std::string FindEngineLibrary() override { return ZORVEK_PROCESSOR_LIBRARY; }

    WrapperLib::ParamId IdOf(const std::string& name)
    {
        const auto index = WrapperLib::InstrumentParamDescArray::GetInstance()->FindParamIndexByName(
            WrapperLib::kProductInstrumentId, name);
        return index ? *index : WrapperLib::kNoParamId;
    }
};

// The factory presets' names, as the preset files of the factory bank are named.
inline std::set<std::string> FactoryPresetNames(const std::filesystem::path& product)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(product / "preset" / "Zorvek" / "Factory" / "Factory"))
        if (entry.is_regular_file() && !entry.path().has_extension())
            names.insert(entry.path().filename().string());
    return names;
}

// The product controller initialised and active over ProductFolder, as a host starts it before it opens the
// editor; OpenEditor makes the editor view. Both go at the end of the test.
class ProductControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        using namespace Steinberg;
        ctltest::EnsureJuce();
        mController = new ProductController(ProductFolder());
        ASSERT_EQ(mController->initialize(&mHost), kResultOk);
        mInitialized = true;
        mController->setComponentHandler(&mHandler);
        Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, 512, 44100.0};
        ASSERT_EQ(mController->setupProcessing(setup), kResultOk);
        ASSERT_EQ(mController->setActive(true), kResultOk);
    }
    void TearDown() override
    {
        if (mView != nullptr)
            mView->release();
        if (mInitialized)
        {
            mController->setActive(false);
            mController->terminate();
        }
        if (mController != nullptr)
            mController->release();
        ctltest::PumpMessages();
    }
    static std::filesystem::path Product() { return ProductFolder(); }

    JuceVelmoraLib::DeclarativeUI::UIBuilder* OpenEditor()
    {
        mView = ctltest::CreateBuiltView(*mController);
        auto* view = dynamic_cast<WrapperLib::JucedBaseView*>(mView);
        if (view == nullptr)
            return nullptr;
        mBuilder = view->GetBuilder();
        // At its 100 % size, whatever the test display fits: the tests' places and sizes are those of 100 %.
        if (mBuilder != nullptr && view->GetRootView() != nullptr)
        {
            mBuilder->SetResolution("100%");
            view->GetRootView()->LayoutHost();
        }
        // The view's window watch, on its first tick, finds no focused window and hides the tooltip and the
        // message bar's text: tests hover only after it ran (on a busy machine that tick comes late).
        EXPECT_TRUE(testkit::gui::PumpUntil([&] { return !view->IsWindowFocused(); }, 30000));
        return mBuilder;
    }
    WrapperLib::JucedBaseView* EditorView() const { return dynamic_cast<WrapperLib::JucedBaseView*>(mView); }

    Steinberg::Vst::HostApplication mHost;
    ctltest::RecordingHandler mHandler;
    ProductController* mController = nullptr;
    bool mInitialized = false;
    Steinberg::IPlugView* mView = nullptr;
    JuceVelmoraLib::DeclarativeUI::UIBuilder* mBuilder = nullptr;
};

// The product controller with its editor opened at 100 %, and the lookups and clicks of its controls.
class ProductOpenedEditorTest : public ProductControllerTest
{
protected:
    void SetUp() override
    {
        ProductControllerTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(OpenEditor(), nullptr);
        ASSERT_EQ(mBuilder->GetLastError(), "");
    }
    JuceVelmoraLib::DeclarativeUI::SmartComponent& Find(const std::string& name)
    {
        JuceVelmoraLib::DeclarativeUI::SmartComponent* found = mBuilder->FindComponent(name);
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    static juce::Point<float> Centre(const juce::Component& c)
    {
        return {static_cast<float>(c.getWidth()) / 2.0f, static_cast<float>(c.getHeight()) / 2.0f};
    }
    // A click at the centre with the pointer over the control (the test's pointer hovers nothing itself).
    static void ClickCentre(JuceVelmoraLib::DeclarativeUI::SmartComponent& c)
    {
        c.SetForcedHover(true);
        testkit::gui::MouseMove(c, Centre(c));
        testkit::gui::Click(c, Centre(c));
        c.SetForcedHover(false);
        ctltest::PumpMessages();
    }
};

// The product controller with the product's preset manager and its preset database (with the tags' files)
// populated afresh for each test: the GUI the preset browser's controls are built in.
class ProductEditorTest : public ProductControllerTest
{
protected:
    void SetUp() override
    {
        // The plug-in module installs the product's preset manager; the test process does it itself.
        WrapperLib::BaseController::SetPresetManagerFactory(&WrapperLib::CreatePluginPresetManager);
        for (const char* file : {"db.db3", "db.db3-wal", "db.db3-shm"})
            std::filesystem::remove(PresetRoot() / file);
        // The tags' member lists are kept in files beside it, which the population reads back.
        std::filesystem::remove_all(PresetRoot() / "Shared" / "Tags");
        ProductControllerTest::SetUp();
        if (HasFatalFailure())
            return;
        mPresets = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mController->GetPluginPresetManager());
        ASSERT_NE(mPresets, nullptr);
        mBrowserController = dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(
            mPresets->FindPresetBrowserController());
        ASSERT_NE(mBrowserController, nullptr);
        ASSERT_NE(mBrowserController->GetFilterDatabase(), nullptr) << "the preset database did not open";
        // The population runs in the background (on a machine busy with other builds and tests it can take a
        // minute); its timer collects it.
        ASSERT_TRUE(testkit::gui::PumpUntil(
            [&] {
                if (!mBrowserController->IsPopulationTaskReady())
                    return false;
                mBrowserController->timerCallback(0);
                return true;
            },
            120000));
    }
    void TearDown() override
    {
        ProductControllerTest::TearDown();
        WrapperLib::BaseController::SetPresetManagerFactory(nullptr);
    }

    JuceVelmoraLib::IPresetManager* mPresets = nullptr;
    JuceVelmoraLib::PresetBrowserController* mBrowserController = nullptr;
};
} // namespace producttest
