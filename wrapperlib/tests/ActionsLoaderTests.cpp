/*
 * Writes action files into a temporary folder, loads them with LoadActionsFile and checks the
 * resulting actions, the log and the parameters' behaviour. The fixture supplies the fake manager
 * and host, two float parameters and name resolvers. The loaded actions listen to the manager, so
 * a test keeps the result in a variable while it edits parameters. Processor descriptors are
 * shared by the whole process, so the tests that touch them put the table back afterwards. The
 * last test loads the product's own description and action files together, the description first,
 * because the actions find their parameters by name.
 */
#include "wrapperlib/src/actions/ActionsLoader.h"

#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"
#include "wrapperlib/src/actions/ParamForcer.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace actiontest;
namespace fs = std::filesystem;

namespace
{
struct LoaderTest : ::testing::Test
{
    LoaderTest()
    {
        // The process id keeps test programs that run side by side out of each other's folder.
        folder = fs::temp_directory_path() / ("zorvek_actions_loader_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        a = manager.AddFloat("A", Internal(1));
        b = manager.AddFloat("B", Internal(2));
        options.mResolve = [this](const std::string& name) { return manager.Resolve(name); };
        // Ignores the slot, so a name means the same parameter in whichever slot it is looked up.
        options.mSlotResolve = [this](uint32_t, const std::string& name) { return manager.Resolve(name); };
        ProcessorDescriptors::GetInstance()->AddDescriptor("lib", "LoaderProc", false);
    }
    ~LoaderTest() override
    {
        // The descriptors are process-wide: later tests see the description's processors only.
        ProcessorDescriptors::GetInstance()->TruncateTo(processorCount);
        fs::remove_all(folder);
    }
    // This initializer runs before the constructor's body, so the count does not include
    // "LoaderProc" and the destructor's TruncateTo removes that entry again.
    size_t processorCount = ProcessorDescriptors::GetInstance()->Size();
    std::string File(const std::string& name, const std::string& text)
    {
        // The unnamed stream closes at the end of the statement, so the file is complete before
        // its path is returned. An existing file of that name is replaced.
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    }
    LoadedActions Load(const std::string& text)
    {
        // Each call overwrites main_actions.xml. Files it includes must have been written to the
        // same folder before.
        return LoadActionsFile(File("main_actions.xml", text), 0, manager, host, options);
    }

    fs::path folder;
    ActionManager manager;
    FakeHost host;
    ActionsLoadOptions options;
    ParamId a, b;
};

TEST_F(LoaderTest, DispatchesElementsExpandsLoopsAndIncludes)
{
    File("inc_actions.xml", R"(<rootnode><constants><double name="VAL" value="0.5"/></constants>
        <param_forcer val="0.25"><multiple_params param="B"/></param_forcer></rootnode>)");
    auto loaded = Load(
        R"(<rootnode syntax_version="2"><constants><string name="WHO" value="A"/><double name="ON" value="1"/></constants>
        <group><for src="I" from="1" to="2"><param_forcer val="0.75"><multiple_params param="${WHO}"/></param_forcer></for></group>
        <if constant="ON - 1"><param_forcer val="0.1"><multiple_params param="A"/></param_forcer></if>
        <xmlfile_actions filename="inc_actions.xml"/>
        <xmlfile_actions filename="absent_actions.xml"/>
        <constants/>
        <engine_cache max_count="1"/><engine_cache max_count="3"/>
        <poly_limiter slot_id="0"/><poly_limiter slot_id="2"/>
        </rootnode>)");
    // Two forcers come from the loop's two passes and one from the included file. "ON - 1" is 0,
    // so the forcer in the condition is not made, the absent include adds nothing and does not
    // throw, and the cache and the limiter are counted apart from the actions.
    EXPECT_EQ(loaded.mActions.size(), 3u);
    ASSERT_TRUE(loaded.mEngineCache);
    EXPECT_EQ(loaded.mEngineCache->GetTotalCount(), 3u) << "the last engine cache wins";
    ASSERT_TRUE(loaded.mPolyLimiter);
    EXPECT_EQ(loaded.mPolyLimiter->GetSlot(), 0u) << "the first limiter wins";
    // The forcer answers the edit with a write of its own, so 0.3 does not last. The name A came
    // from ${WHO}, which is replaced when the element is read.
    manager.Edit(a, 0.3f);
    EXPECT_FLOAT_EQ(manager.Get(a), 0.75f);
    manager.Edit(b, 0.3f);
    EXPECT_FLOAT_EQ(manager.Get(b), 0.25f);
}

TEST_F(LoaderTest, TheConstantsContextCarriesTheControllersGenerator)
{
    // Its methods are never meant to do anything here: the test compares just the object's
    // address.
    struct Generator : JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator
    {
        std::unique_ptr<JuceVelmoraLib::IParameterController>
        CreateParamController(std::int32_t, JuceVelmoraLib::DeclarativeUI::SmartComponent*,
                              JuceVelmoraLib::DeclarativeUI::IViewControlled*) override
        {
            return nullptr;
        }
        void RebindParamController(JuceVelmoraLib::IParameterController&, std::int32_t,
                                   JuceVelmoraLib::DeclarativeUI::IViewControlled*) override
        {
        }
    } generator;
    options.mParamControllerGenerator = &generator;
    std::vector<JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator*> seen;
    options.mCustomAction = [&](const ActionNode&, uint32_t, JuceVelmoraLib::BasicShared& context,
                                const ParamIdResolver&) -> std::unique_ptr<IParamAction> {
        // The cast to a reference throws if the context is of another type, so the probe also
        // checks that custom actions are handed an ActionsContext.
        seen.push_back(dynamic_cast<ActionsContext&>(context).mParamControllerGenerator);
        // A forcer without parameters, so the probe returns a real action that has nothing to
        // write to.
        return std::make_unique<ParamForcer>(0.0f, std::vector<ParamId> {}, &manager);
    };
    File("inc_actions.xml", "<rootnode><custom_probe/></rootnode>");
    Load(R"(<rootnode><custom_probe/><xmlfile_actions filename="inc_actions.xml"/></rootnode>)");
    // One entry from the main file and one from the include: the generator reaches elements at
    // both levels.
    EXPECT_EQ(seen,
              (std::vector<JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator*> {&generator, &generator}));
}

TEST_F(LoaderTest, FailuresNameTheFileAndLeaveNoListener)
{
    struct Case
    {
        std::string text;
        std::string message;
    };
    // The last case puts a valid forcer before the failing one, so the load breaks off with an
    // action already made. That is what the listener check at the end needs.
    const std::vector<Case> cases {
        {"<rootnode><param_forcerr val=\"0\"/></rootnode>", "Unknown action: param_forcerr(BaseController:3053)"},
        {"<other/>", "Node (rootnode) required not defined (BaseController:3088)"},
        {"<rootnode><xmlfile_actions filename=\"norootnode_actions.xml\"/></rootnode>",
         "Node (rootnode) required not defined (BaseController:3043)"},
        {"<rootnode><param_forcer val=", "main_actions.xml"},
        {"<rootnode><xmlfile_actions/></rootnode>", "Attribute (filename) required not defined(BaseController:3031)"},
        {"<rootnode><param_forcer val=\"0.5\"><multiple_params param=\"A\"/></param_forcer><param_forcer val=\"2\"/></rootnode>",
         "must be 0 <= x <= 1"},
    };
    // Used by the third case. It has to exist, since an absent include is skipped without an
    // error.
    File("norootnode_actions.xml", "<other/>");
    const std::string logged = "[XML] Error on parse file " + (folder / "main_actions.xml").string() + " : ";
    for (const Case& c : cases)
    {
        testkit::LogCapture log("description debug\n");
        const std::string error = ErrorOf([&] { Load(c.text); });
        // The caller gets the failure itself; the log names the file and gives the failure's whole text.
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find("[XML] Error on parse file"), std::string::npos) << error;
        // ErrorOf cuts the source position off, so the logged line is matched by its beginning and
        // c.message is then looked for in the whole line. An exception other than a CException
        // would carry the "std: " prefix and find no line here.
        const auto lines = log.Starting(logged + error);
        ASSERT_EQ(lines.size(), 1u) << error;
        EXPECT_NE(lines[0].message.find(c.message), std::string::npos) << lines[0].message;
    }
    // No list and an empty list both mean that nobody listens to A any more.
    const auto* listeners = manager.mNotifier.FindListeners(a, false);
    EXPECT_TRUE(listeners == nullptr || listeners->empty()) << "the forcer made before the failure is gone";
}

TEST_F(LoaderTest, IncludesCannotRecurseForEver)
{
    // Covers a file that includes itself and a pair that include each other, so a check for the
    // direct parent alone would not pass.
    File("self_actions.xml", R"(<rootnode><xmlfile_actions filename="self_actions.xml"/></rootnode>)");
    File("ping_actions.xml", R"(<rootnode><xmlfile_actions filename="pong_actions.xml"/></rootnode>)");
    File("pong_actions.xml", R"(<rootnode><xmlfile_actions filename="ping_actions.xml"/></rootnode>)");
    for (const char* name : {"self_actions.xml", "ping_actions.xml"})
    {
        const std::string error = ErrorOf(
            [&] { Load("<rootnode><xmlfile_actions filename=\"" + std::string(name) + "\"/></rootnode>"); });
        EXPECT_NE(error.find("xmlfile_actions nested too deeply: "), std::string::npos) << error;
    }
    // Nesting within the limit is fine.
    File("deep_actions.xml", R"(<rootnode><param_forcer val="0"/></rootnode>)");
    File("mid_actions.xml", R"(<rootnode><xmlfile_actions filename="deep_actions.xml"/></rootnode>)");
    EXPECT_EQ(Load(R"(<rootnode><xmlfile_actions filename="mid_actions.xml"/></rootnode>)").mActions.size(), 1u);
}

TEST_F(LoaderTest, IncludesStayInsideTheActionsFolderTree)
{
    const fs::path top = folder / "top";
    fs::create_directories(top / "sub");
    // The file exists and is valid, so when it is not loaded the reason is its place outside top
    // and not its content.
    const std::string outside = File(
        "outside_actions.xml",
        R"(<rootnode><param_forcer val="0.25"><multiple_params param="B"/></param_forcer></rootnode>)");
    std::ofstream(top / "sub/inc_actions.xml")
        << R"(<rootnode><param_forcer val="0.25"><multiple_params param="B"/></param_forcer></rootnode>)";
    // The link itself lies inside top while its target does not, so comparing the written path
    // alone would let it through.
    fs::create_symlink(outside, top / "link_actions.xml");
    struct Case
    {
        std::string file;
        bool loaded;
    };
    // Dots in a path are no reason to refuse it: "sub/../sub" ends up inside the folder, whereas
    // "../" and the absolute path lead out of it.
    const Case cases[] = {
        {"sub/inc_actions.xml", true},     {"sub/../sub/inc_actions.xml", true},
        {"../outside_actions.xml", false}, {outside, false},
        {"link_actions.xml", false},
    };
    for (const Case& c : cases)
    {
        testkit::LogCapture log;
        // The main file has a forcer of its own after the include. A count of 1 therefore shows
        // that a refused include is skipped and the rest is still read.
        std::ofstream(top / "main_actions.xml")
            << "<rootnode><xmlfile_actions filename=\"" + c.file +
                   "\"/><param_forcer val=\"0.5\"><multiple_params param=\"A\"/></param_forcer></rootnode>";
        LoadedActions loaded;
        ASSERT_NO_THROW(loaded = LoadActionsFile((top / "main_actions.xml").string(), 0, manager, host, options))
            << c.file;
        EXPECT_EQ(loaded.mActions.size(), c.loaded ? 2u : 1u) << c.file;
        const auto refused = log.Starting("[XML] Include outside the actions folder refused: " + c.file);
        EXPECT_EQ(refused.size(), c.loaded ? 0u : 1u) << c.file;
        // The count check above does not stop the test, so the first entry is touched only if
        // there is one.
        if (!refused.empty())
        {
            EXPECT_EQ(refused[0].category, "description");
        }
    }
}

// The parameters of a description file as real objects, resolved through the descriptor table.
class DescriptionManager : public ActionManager
{
public:
    // Reads the descriptor lists as they are now, so the description must have been loaded for
    // this instrument before.
    explicit DescriptionManager(int32_t instrument)
    {
        InstrumentParamDesc& list = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(instrument);
        auto add = [&](std::vector<ParamDescriptor>& descriptors, bool internal) {
            for (uint32_t i = 0; i < descriptors.size(); ++i)
            {
                const ParamDescriptor& descriptor = descriptors[i];
                // The position in the list is the parameter's index in its id, and the two lists
                // are kept apart by the internal flag. The ids must match what FindParamIdByName
                // returns later.
                const ParamId id = MakeParamId(0, i, internal);
                mParams[id] = std::make_unique<InternalParam>(id, descriptor.mName, descriptor.mIsDiscrete,
                                                              descriptor.mItemList, "", 0.0f, &mNotifier);
                mDescriptors[id] = descriptor;
                // Comes last because Init needs the object that was just stored in mParams.
                Init(id, descriptor.mDefaultValue);
            }
        };
        add(list.mVstParamDescriptors, false);
        add(list.mInternalParamDescriptors, true);
    }
};

TEST(ProductActionsFile, LoadsAgainstTheDescription)
{
    const fs::path resources = ZORVEK_RESOURCES_DIR;
    const fs::path description = resources / "zorvek3_vst3.xml";
    ASSERT_TRUE(fs::exists(description)) << description;
    constexpr int32_t kInstrument = 1087;
    // The processor list is process-wide: a controller made by an earlier test left its "Zorvek" there, and the
    // description refuses a second processor of that name.
    struct Restore
    {
        // Clears the list both before the load and at the end of the test. As a destructor, the
        // second call also runs when an ASSERT leaves the test early.
        Restore() { ProcessorDescriptors::GetInstance()->TruncateTo(0); }
        ~Restore() { ProcessorDescriptors::GetInstance()->TruncateTo(0); }
    } restore;
    ContentLoader loader(kInstrument, true, {});
    // The next lines need the descriptor table this call fills, so the test stops here if the load
    // fails.
    ASSERT_EQ(loader.Load(description.string(), "host"), ContentLoader::Loaded);

    DescriptionManager manager(kInstrument);
    FakeHost host;
    host.mInstrument = kInstrument;
    // Declared after the manager and the host, so the actions are destroyed while both still
    // exist.
    LoadedActions loaded = LoadActionsFile((resources / "zorvek3_vst3_actions.xml").string(), 0, manager, host);
    EXPECT_EQ(loaded.mActions.size(), 4u);
    ASSERT_TRUE(loaded.mEngineCache);
    EXPECT_EQ(loaded.mEngineCache->GetCounts().size(), 1u);

    auto id = [&](const std::string& name) {
        // An unknown name becomes kNoParamId, which the ASSERT_NE checks below catch before any
        // edit.
        return InstrumentParamDescArray::GetInstance()->FindParamIdByName(kInstrument, 0, name).value_or(kNoParamId);
    };
    for (int slot = 1; slot <= 4; ++slot)
    {
        const std::string fx = "FX" + std::to_string(slot);
        const ParamId type = id(fx + "_ModuleType");
        const ParamId bypass = id(fx + "_Bypass");
        const ParamId offOn = id("Modulations_" + fx + "_ParamOffOn1");
        ASSERT_NE(type, kNoParamId);
        ASSERT_NE(bypass, kNoParamId);
        ASSERT_NE(offOn, kNoParamId);
        // Both start at 1 so that the reset to 0 can be seen. The log is cleared afterwards, since
        // these edits and their effects would otherwise be in it.
        manager.Edit(bypass, 1.0f);
        manager.Edit(offOn, 1.0f);
        manager.ClearLog();
        manager.Edit(type, 1.0f / 17.0f);
        // A picked reverb gets its mix and switches the chain on.
        const ParamId mix = id(fx + "_Dry_Wet");
        const ParamId chain = id("FX_Enable");
        // The order matters too: first the edit itself, then the mix, the chain switch, the bypass
        // and the two modulation switches. From the second slot on FX_Enable is already 1, yet the
        // write to it is still expected.
        EXPECT_EQ(manager.WrittenIds(),
                  (std::vector<ParamId> {type, mix, chain, bypass, offOn, id("Modulations_" + fx + "_ParamOffOn2")}));
        EXPECT_FLOAT_EQ(manager.Get(mix), 0.3f);
        EXPECT_FLOAT_EQ(manager.Get(chain), 1.0f);
        EXPECT_FLOAT_EQ(manager.Get(bypass), 0.0f);
        EXPECT_FLOAT_EQ(manager.Get(offOn), 0.0f);
        // Preset loads and state restores leave the slot alone.
        manager.Edit(bypass, 1.0f);
        host.mPresets.mLoading = true;
        manager.Edit(type, 2.0f / 17.0f, 2);
        // Must be off again before the next slot, whose type edit would otherwise count as part of
        // a preset load and cause no writes.
        host.mPresets.mLoading = false;
        EXPECT_FLOAT_EQ(manager.Get(bypass), 1.0f);
    }
}
} // namespace
