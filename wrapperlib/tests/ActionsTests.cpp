/*
 * Runs the parameter actions against a fake manager and host. A test builds an action from inline
 * XML, edits a parameter, and then reads the manager's write log, the current values or the
 * action's getters to see what the action did in reply. Writes carry a source number, which is how
 * the checks tell an action's own writes from the edits that caused them. Creation failures are
 * compared by message text, so rewording an error breaks a test. Actions are locals of the test
 * body or helper and go away before the fixture's manager, host and context that they were given.
 */
#include "wrapperlib/src/actions/EngineCache.h"
#include "wrapperlib/src/actions/ParamForcer.h"
#include "wrapperlib/src/actions/ParamSplitter.h"
#include "wrapperlib/src/actions/PresetParametersLock.h"
#include "wrapperlib/src/actions/XMLDataLoader.h"

#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
// Counts the notifications of the parameters it listens to.
struct Spy : IParamListener
{
    // Copies each notification into the log in arrival order, so a test can look at the sources
    // after the edit has returned.
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override
    {
        mSeen.push_back({source, id, value});
    }
    std::vector<Write> mSeen;
};

struct ActionTest : ::testing::Test
{
    ActionManager manager;
    FakeHost host;
    ActionsContext context;
    // The resolver captures this and looks names up at call time, so parameters a test adds later
    // can still be found.
    ParamIdResolver resolve = [this](const std::string& name) { return manager.Resolve(name); };
};

using ForcerTest = ActionTest;

TEST_F(ForcerTest, ForcesTheChangedParameterOnceAndOthersHearIt)
{
    const ParamId a = manager.AddFloat("A", Internal(1));
    const ParamId b = manager.AddFloat("B", Internal(2));
    Xml xml(R"(<param_forcer val="0.25"><multiple_params param="A"/><multiple_params param="B"/></param_forcer>)");
    auto forcer = ParamForcer::Create(xml.Root(), "param_forcer", resolve, &manager, context);
    Spy spy;
    manager.RegisterController(a, &spy);

    manager.Edit(a, 0.8f);
    // The log holds the edit itself at index 0 and the forcer's answer at index 1. A third write
    // would mean that the forcer had reacted to its own write.
    ASSERT_EQ(manager.mWrites.size(), 2u);
    EXPECT_EQ(manager.mWrites[1].mSource, forcer->GetChangeSource());
    EXPECT_EQ(manager.mWrites[1].mId, a);
    EXPECT_FLOAT_EQ(manager.Get(a), 0.25f);
    // B is listed in the forcer too, but it was not edited, so it must keep its 0 and not jump to
    // 0.25.
    EXPECT_FLOAT_EQ(manager.Get(b), 0.0f);
    ASSERT_EQ(spy.mSeen.size(), 2u);
    // Both the edit and the forced write reach the spy, but their order depends on how the manager
    // nests notifications, so the forcer's source is accepted at either place.
    EXPECT_TRUE(spy.mSeen[0].mSource == forcer->GetChangeSource() || spy.mSeen[1].mSource == forcer->GetChangeSource());
}

TEST_F(ForcerTest, ValueRulesAndDistinctChangeSources)
{
    manager.AddFloat("A", Internal(1));
    EXPECT_EQ(ErrorOf([&] { Xml x(R"(<param_forcer val="1.5"/>)"); ParamForcer::Create(x.Root(), "", resolve, &manager, context); }),
              "ParamForcer: val attribute's value must be 0 <= x <= 1, but is 1.500000");
    EXPECT_NE(ErrorOf([&] { Xml x(R"(<param_forcer val="-0.1"/>)"); ParamForcer::Create(x.Root(), "", resolve, &manager, context); })
                  .find("must be 0 <= x <= 1"),
              std::string::npos);
    EXPECT_EQ(ErrorOf([&] { Xml x(R"(<param_forcer/>)"); ParamForcer::Create(x.Root(), "", resolve, &manager, context); }),
              "ParamForcer: you must specify a val ");
    EXPECT_EQ(ErrorOf([&] { Xml x(R"(<param_forcer val="0"><multiple_params param="Nope"/></param_forcer>)"); ParamForcer::Create(x.Root(), "", resolve, &manager, context); }),
              "ParamForcer: unknown param ");

    // Text that is not a number passes creation and acts as 0, which the edit to 0.6 below proves
    // by ending at 0. Only a missing val or one outside 0 to 1 is refused.
    Xml word(R"(<param_forcer val="abc"><multiple_params param="A"/></param_forcer>)");
    // A forcer with no parameters is valid; it simply has nothing to force.
    Xml empty(R"(<param_forcer val="0"/>)");
    auto first = ParamForcer::Create(word.Root(), "", resolve, &manager, context);
    auto second = ParamForcer::Create(empty.Root(), "", resolve, &manager, context);
    // Separate sources matter because a forcer recognises its own writes by them. With a shared
    // number, one forcer would take the other's write for its own.
    EXPECT_EQ(first->GetChangeSource(), 13);
    EXPECT_EQ(second->GetChangeSource(), 14);
    manager.Edit(Internal(1), 0.6f);
    EXPECT_FLOAT_EQ(manager.Get(Internal(1)), 0.0f);

    // Two forcers of one parameter settle instead of bouncing for ever.
    Xml other(R"(<param_forcer val="0"><multiple_params param="A"/></param_forcer>)");
    auto third = ParamForcer::Create(other.Root(), "", resolve, &manager, context);
    manager.ClearLog();
    manager.Edit(Internal(1), 0.6f);
    // One edit plus at most one answer from each of the two forcers that list A gives three. It is
    // an upper bound because the second forcer may find the value already at 0.
    EXPECT_LE(manager.mWrites.size(), 3u);
    EXPECT_FLOAT_EQ(manager.Get(Internal(1)), 0.0f);
}

TEST_F(ForcerTest, ProxyMirrorsOnceWithoutBouncing)
{
    // MakeParamId with false as its last argument gives an id that is not internal. A proxy
    // accepts one such parameter, and the rest must be internal.
    const ParamId vst = manager.AddFloat("Vst", MakeParamId(0, 5, false));
    const ParamId i1 = manager.AddFloat("I1", Internal(1));
    const ParamId i2 = manager.AddFloat("I2", Internal(2));
    Xml xml(R"(<proxy_param><multiple_params param="Vst"/><multiple_params param="I1"/><multiple_params param="I2"/></proxy_param>)");
    auto proxy = ProxyParam::Create(xml.Root(), "proxy_param", resolve, &manager, context);

    manager.Edit(i1, 0.4f);
    // The edit of I1 is followed by one write for each other member in document order, Vst and
    // then I2. More than three writes would mean the mirrored values had been mirrored again.
    ASSERT_EQ(manager.mWrites.size(), 3u);
    EXPECT_EQ(manager.mWrites[1].mId, vst);
    EXPECT_EQ(manager.mWrites[2].mId, i2);
    EXPECT_FLOAT_EQ(manager.Get(vst), 0.4f);
    EXPECT_FLOAT_EQ(manager.Get(i2), 0.4f);

    manager.AddFloat("Vst2", MakeParamId(0, 6, false));
    // Vst and Vst2 are both non-internal, which breaks the limit of one, and the internal I1 does
    // not make up for it.
    Xml two(R"(<proxy_param><multiple_params param="Vst"/><multiple_params param="I1"/><multiple_params param="Vst2"/></proxy_param>)");
    EXPECT_EQ(ErrorOf([&] { ProxyParam::Create(two.Root(), "", resolve, &manager, context); }),
              "ParamForcer: Only one param should be vst(usualy the param used by engine) , others should be internal ");
}

struct LockTest : ActionTest
{
    LockTest()
    {
        lock = manager.AddFloat("Lock", Internal(1));
        a = manager.AddFloat("A", Internal(2), 0.1f);
        data = manager.AddData("D", Internal(3), 8);
    }
    std::unique_ptr<PresetParametersLock> Make()
    {
        // A is named twice on purpose: the lock must keep one entry for it. The Xml object ends
        // with this function, so the returned action can't depend on the document.
        Xml xml(R"(<preset_parameters_lock lock="Lock"><param name="A"/><param name="A"/><param name="D"/></preset_parameters_lock>)");
        return PresetParametersLock::Create(xml.Root(), "", resolve, &manager, &host, context);
    }
    ParamId lock, a, data;
};

TEST_F(LockTest, RestoresUserValueAfterALoadAndMarksThePreset)
{
    auto action = Make();
    EXPECT_EQ(action->GetKeptFloats().size(), 1u);
    manager.Edit(lock, 1.0f);
    // With an idle host, this edit becomes the kept value. The 0.8 written during the load below
    // is not kept, so kept and current values differ, 0.3 against 0.8, when the restore runs.
    manager.Edit(a, 0.3f);
    host.mPresets.mLoading = true;
    manager.Edit(a, 0.8f, 2);
    host.mPresets.mLoading = false;
    manager.ClearLog();

    EXPECT_TRUE(action->RestoreLockedValues());
    EXPECT_FLOAT_EQ(manager.Get(a), 0.3f);
    // D is locked as well but already equals its kept bytes, so A is the only parameter written.
    ASSERT_EQ(manager.mWrites.size(), 1u);
    EXPECT_EQ(manager.mWrites[0].mSource, 4);
    ASSERT_EQ(host.mPresets.mEdited.size(), 1u);
    EXPECT_EQ(host.mPresets.mEdited[0].first, a);

    // Equal values are not written again; with the lock off nothing is restored.
    EXPECT_FALSE(action->RestoreLockedValues());
    manager.Edit(lock, 0.5f);
    // Source 4 changes A without updating the kept 0.3. The values therefore differ again, and the
    // false result can only come from the lock, for which 0.5 still counts as off.
    manager.Edit(a, 0.9f, 4);
    EXPECT_FALSE(action->RestoreLockedValues());
    EXPECT_FLOAT_EQ(manager.Get(a), 0.9f);
}

TEST_F(LockTest, BulkChangesLeaveKeptValuesAlone)
{
    auto action = Make();
    struct Case
    {
        const char* name;
        std::function<void()> set;
        int source;
    };
    // The first three cases use source 11, which is kept when the host is idle, so the host state
    // alone must block it. The last two leave the host idle, so the source alone must block.
    const std::vector<Case> cases {
        {"preset loading", [&] { host.mPresets.mLoading = true; }, 11},
        {"state restore", [&] { host.mRestoring = true; }, 11},
        {"slot busy", [&] { host.mBusy = true; }, 11},
        {"source 1", [] {}, 1},
        {"source 4", [] {}, 4},
    };
    for (const Case& c : cases)
    {
        // This assigns into the existing object, so the host pointer that the action was given
        // stays valid between cases.
        host = FakeHost {};
        manager.Edit(a, 0.2f);
        c.set();
        manager.Edit(a, 0.7f, c.source);
        // Turning the lock on normally takes a snapshot of the current values. Under the same
        // conditions it must not, or the kept 0.2 would become 0.7.
        manager.Edit(lock, 1.0f, c.source);
        EXPECT_FLOAT_EQ(action->GetKeptFloats().at(a), 0.2f) << c.name;
        host = FakeHost {};
        // The lock goes back to off with an idle host, so the next case starts unlocked and its
        // lock edit is again a change from off to on.
        manager.Edit(lock, 0.0f);
    }
}

TEST_F(LockTest, ShortDataValueIsCopiedWithoutOverread)
{
    auto action = Make();
    const uint8_t three[3] = {1, 2, 3};
    // Three bytes arrive for an eight-byte parameter. Copying eight would read past the end of the
    // array, so the copy takes three and fills the other five with zeros.
    manager.SetParamValue(11, data, ParamValue(three, 3));
    const std::vector<uint8_t> expected {1, 2, 3, 0, 0, 0, 0, 0};
    EXPECT_EQ(action->GetKeptData().at(data), expected);

    // A snapshot from the lock takes the shorter current data the same way.
    const uint8_t two[2] = {9, 9};
    // Source 4 is not kept on arrival, so the kept data still starts 1, 2, 3 until the lock takes
    // its snapshot. The snapshot replaces all eight bytes, and the old 3 must not survive in the
    // third.
    manager.SetParamValue(4, data, ParamValue(two, 2));
    manager.Edit(lock, 1.0f);
    EXPECT_EQ(action->GetKeptData().at(data), (std::vector<uint8_t> {9, 9, 0, 0, 0, 0, 0, 0}));
    const uint8_t other[8] = {7, 7, 7, 7, 7, 7, 7, 7};
    // This changes the current data but not the kept data, so the restore has all eight bytes to
    // put back, padding included.
    manager.SetParamValue(4, data, ParamValue(other, 8));
    EXPECT_TRUE(action->RestoreLockedValues());
    EXPECT_EQ(manager.Data(data), (std::vector<uint8_t> {9, 9, 0, 0, 0, 0, 0, 0}));
}

TEST_F(LockTest, CreationErrors)
{
    Xml noLock(R"(<preset_parameters_lock><param name="A"/></preset_parameters_lock>)");
    EXPECT_EQ(ErrorOf([&] { PresetParametersLock::Create(noLock.Root(), "", resolve, &manager, &host, context); }),
              "Attribute (lock) required not defined");
    Xml unknown(R"(<preset_parameters_lock lock="Lock"><param name="Zip"/></preset_parameters_lock>)");
    EXPECT_EQ(ErrorOf([&] { PresetParametersLock::Create(unknown.Root(), "", resolve, &manager, &host, context); }),
              "[PresetParametersLock] Lockable parameter not found: Zip");
}

struct SplitterTest : ActionTest
{
    SplitterTest()
    {
        // With eight items, index i is stored as i/7 and fits three bits, the length of the
        // patterns used here. The targets have 4, 2 and 3 items, so they need two bits, one bit,
        // and a count that is no power of two.
        source = manager.AddList("Src", Internal(1), {"0", "1", "2", "3", "4", "5", "6", "7"});
        target = manager.AddList("Tgt", Internal(2), {"a", "b", "c", "d"});
        two = manager.AddList("Two", Internal(3), {"x", "y"});
        three = manager.AddList("Three", Internal(4), {"x", "y", "z"});
        plain = manager.AddFloat("Plain", Internal(5), 0.25f);
    }
    std::unique_ptr<ParamSplitter> Make(const std::string& cases)
    {
        Xml xml("<param_splitter param=\"Src\">" + cases + "</param_splitter>");
        return ParamSplitter::Create(xml.Root(), "", resolve, &manager, context);
    }
    ParamId source, target, two, three, plain;
};

TEST_F(SplitterTest, ForwardCasesInDocumentOrder)
{
    auto splitter = Make(R"(<case bit_pattern="1aa" param="Tgt" value="_a_"/><case bit_pattern="1??" param="Plain" value="1"/>)");
    manager.Edit(source, 6.0f / 7.0f);
    EXPECT_FLOAT_EQ(manager.Get(target), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(manager.Get(plain), 0.25f) << "only the first matching case";
    manager.ClearLog();
    // Index 2 is 010. Both patterns need a leading 1, so the log holds the edit alone.
    manager.Edit(source, 2.0f / 7.0f);
    EXPECT_EQ(manager.mWrites.size(), 1u) << "no case matches index 2";
}

TEST_F(SplitterTest, InvertAndMerge)
{
    auto splitter = Make(R"(<case bit_pattern="1?a" param="Two" value="_a_" merge="1"/><case bit_pattern="0??" param="Plain" value="INV"/>)");
    manager.Edit(source, 0.0f);
    EXPECT_FLOAT_EQ(manager.Get(plain), 0.75f);
    manager.Edit(source, 1.0f / 7.0f);
    EXPECT_FLOAT_EQ(manager.Get(plain), 0.25f);

    manager.ClearLog();
    // The source stands at 001. Merging sets the fixed bit to 1, keeps the middle ? bit at 0 and
    // puts 1 into a, giving 101, which is 5 of 7.
    manager.Edit(two, 1.0f);
    EXPECT_FLOAT_EQ(manager.Get(source), 5.0f / 7.0f);
    ASSERT_EQ(manager.mWrites.size(), 2u) << "the merge write does not come back forward";
    EXPECT_EQ(manager.mWrites[1].mSource, splitter->GetChangeSource());

    manager.ClearLog();
    manager.Edit(two, 0.0f, 4);
    manager.Edit(two, 0.0f, 5);
    EXPECT_EQ(manager.mWrites.size(), 2u) << "sources 4 and 5 are not merged back";
}

TEST_F(SplitterTest, PatternAndCreationErrors)
{
    // The longest pattern accepted is 32 characters, as the last check of this test shows, so 33
    // is the first length to fail.
    const std::string long33(33, '1');
    EXPECT_EQ(ErrorOf([&] { ParamSplitter::ParseBitPattern(long33); }), "[param_splitter] bit_pattern is too long: " + long33);
    EXPECT_EQ(ErrorOf([&] { ParamSplitter::ParseBitPattern("a1a"); }),
              "[param_splitter] pattern for variable a is not continguous: a1a");
    // One bit for a gives two values, but Three has three items. Merging item 2 back would need a
    // second bit, so creation refuses the case.
    EXPECT_EQ(ErrorOf([&] { Make(R"(<case bit_pattern="1?a" param="Three" value="_a_" merge="1"/>)"); }),
              "The value does not fit in the bit pattern");
    EXPECT_EQ(ErrorOf([&] { Make(R"(<cases/>)"); }), "[param_splitter] unknown node 'cases'");
    // A malformed expression fails the load instead of a later notification.
    EXPECT_NE(ErrorOf([&] { Make(R"(<case bit_pattern="1aa" param="Tgt" value="_a_ _a_"/>)"); })
                  .find("Unknown character or missing operator"),
              std::string::npos);
    // A 32-bit variable is computed in 64 bits.
    const auto wide = ParamSplitter::ParseBitPattern(std::string(32, 'a'));
    // The variable starts at bit 0 and is 32 bits wide. Shifting a 32-bit integer by its full
    // width is undefined in C++, which makes this the width to watch.
    EXPECT_EQ(wide.mVariables.at('a'), std::make_pair(0, 32));
}

TEST(ActionWalkerTest, LoopsShadowConstantsAndConditionsSelect)
{
    ActionsContext context;
    context.mStringConstants["N"] = "outer";
    context.mDoubleConstants["FLAG"] = 1;
    // N is a text constant here and also the name of both loops. The list x,,y has an empty entry
    // that gives no pass. FLAG - 1 is 0 and drops d, while FLAG + 1 is 2 and selects e, where
    // positive_or_negative is present but empty.
    Xml xml(R"(<root><for src="N" from="1" to="3" inc="1"><a/></for><for src="N" in="x,,y"><b/></for>
        <if constant="FLAG"><c/></if><if constant="FLAG - 1"><d/></if><if constant="FLAG + 1" positive_or_negative=""><e/></if>
        <group><f/></group></root>)");
    std::vector<std::string> seen;
    ForEachActionElement(xml.Root(), context, "", [&](const ActionNode& node) {
        // The context is read while the walk is running, so the recorded suffix is the value the
        // loop has set for this very pass.
        seen.push_back(NodeName(node) + context.mStringConstants["N"]);
    });
    EXPECT_EQ(seen, (std::vector<std::string> {"a1", "a2", "a3", "bx", "by", "couter", "eouter", "fouter"}));
    // After the loops N must have its earlier text back, and the numeric loop must leave no number
    // constant of that name behind.
    EXPECT_EQ(context.mStringConstants["N"], "outer");
    EXPECT_EQ(context.mDoubleConstants.count("N"), 0u);
}

TEST(ActionWalkerTest, NestedLoopsShareOneBudgetSoTheyCannotHangTheLoad)
{
    // Each loop alone was within its limit; nested, they ran for 10^10 passes.
    ActionsContext context;
    size_t seen = 0;
    const auto count = [&](const ActionNode&) { ++seen; };
    Xml nested(R"(<root><for src="I" from="1" to="99999"><for src="J" from="1" to="99999"><a/></for></for></root>)");
    EXPECT_EQ(ErrorOf([&] { ForEachActionElement(nested.Root(), context, "", count); }), "for: too many iterations");

    // Walks started from the callback draw on the same budget; a new walk starts with a full one.
    Xml inner(R"(<root><for src="J" from="1" to="1000"><b/></for></root>)");
    // One thousand outer passes, each starting an inner walk of one thousand, make a million
    // passes in all. Neither walk is too long when run alone.
    Xml outer(R"(<root><for src="I" from="1" to="1000"><a/></for></root>)");
    EXPECT_EQ(ErrorOf([&] {
                  ForEachActionElement(outer.Root(), context, "",
                                       [&](const ActionNode&) { ForEachActionElement(inner.Root(), context, "", count); });
              }),
              "for: too many iterations");
    seen = 0;
    Xml big(R"(<root><for src="I" from="1" to="300"><for src="J" from="1" to="300"><a/></for></for></root>)");
    // The same context has just been through two walks that ended in an exception, and it is used
    // twice more here. Both must reach 300 * 300 = 90000 callbacks, so nothing spent earlier may
    // carry over.
    ForEachActionElement(big.Root(), context, "", count);
    EXPECT_EQ(seen, 90000u);
    seen = 0;
    ForEachActionElement(big.Root(), context, "", count);
    EXPECT_EQ(seen, 90000u);
}

TEST(EngineCacheTest, CountsKindsAndErrors)
{
    // The descriptors are process-wide: later tests see the description's processors only.
    struct Restore
    {
        // The size is read when the object is built, before the descriptors below are added. The
        // destructor then removes them even if an ASSERT leaves the test early.
        size_t count = ProcessorDescriptors::GetInstance()->Size();
        ~Restore() { ProcessorDescriptors::GetInstance()->TruncateTo(count); }
    } restore;
    ProcessorDescriptors::GetInstance()->AddDescriptor("lib", "CacheProcA", false);
    ProcessorDescriptors::GetInstance()->AddDescriptor("lib", "CacheProcB", false);
    ActionsContext context;
    auto make = [&](const std::string& text) {
        Xml xml(text);
        return EngineCache::Create(xml.Root(), nullptr, context);
    };
    // max_count is an expression, so 2*3 gives 6. CacheProcA appears twice and is merged into one
    // entry: the minimum 2 comes from the first node, the maximum 5 from the second.
    auto cache = make(R"(<engine_cache max_count="2*3" smooth_transition="1" wait_for_async_load="true">
        <instrument name="CacheProcA" min_count="2" max_count="3"/><instrument name="CacheProcB" min_count="2" max_count="3"/>
        <instrument name="CacheProcA" max_count="5"/></engine_cache>)");
    EXPECT_EQ(cache->GetTotalCount(), 6u);
    EXPECT_EQ(cache->GetTransitionKind(), EngineCache::kAuto);
    EXPECT_TRUE(cache->GetWaitForAsyncLoad());
    ASSERT_EQ(cache->GetCounts().size(), 2u);
    const int idA = ProcessorDescriptors::GetInstance()->GetDescriptorByName("CacheProcA").mId;
    EXPECT_EQ(cache->GetCounts().at(idA), std::make_pair(2u, 5u));

    // With smooth_transition at 0 the kind given is not used and the result is 0. The same kind
    // with smooth_transition at 1 gives 2, and no kind at all gives kAuto.
    EXPECT_EQ(make(R"(<engine_cache max_count="1" smooth_transition="0" transition_kind="play_both"/>)")->GetTransitionKind(), 0);
    EXPECT_EQ(make(R"(<engine_cache max_count="1" smooth_transition="1" transition_kind="play_both"/>)")->GetTransitionKind(), 2);
    EXPECT_EQ(ErrorOf([&] { make(R"(<engine_cache max_count="1" smooth_transition="1" transition_kind="fade"/>)"); }),
              "EngineCache: unknown preset transition kind: \"fade\"");
    EXPECT_EQ(ErrorOf([&] { make(R"(<engine_cache max_count="1"><instrument name="Nope"/></engine_cache>)"); }),
              "Instrument name 'Nope' not linked to an audio processor.");
    EXPECT_EQ(ErrorOf([&] { make(R"(<engine_cache/>)"); }), "engine_cache: Attribute (max_count) required not defined");
}

struct DataLoaderTest : ActionTest
{
    DataLoaderTest()
    {
        // The process id in the folder name keeps test processes that run at the same time out of
        // each other's files.
        folder = std::filesystem::temp_directory_path() / ("zorvek_actions_routing_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        source = manager.AddList("Algo", Internal(1), {"A", "B"});
        destination = manager.AddData("Matrix", Internal(2), 6);
    }
    ~DataLoaderTest() override { std::filesystem::remove_all(folder); }
    std::string WriteFile(const std::string& name, const std::string& text)
    {
        // The stream is a temporary that is destroyed at the end of this statement, so the file is
        // flushed and closed before its path is returned.
        std::ofstream(folder / name) << text;
        return (folder / name).string();
    }
    std::unique_ptr<XMLDataLoader> Make(const std::string& a, const std::string& b)
    {
        Xml xml("<xml_data_loader src=\"Algo\" dest=\"Matrix\"><child path=\"" + WriteFile("a.xml", a) +
                "\"/><child path=\"" + WriteFile("b.xml", b) + "\"/></xml_data_loader>");
        return XMLDataLoader::Create(xml.Root(), "", resolve, &manager, context);
    }
    std::filesystem::path folder;
    ParamId source, destination;
};

TEST_F(DataLoaderTest, PacksTheMatrixAndIgnoresOutOfRangePairs)
{
    // The bit set is dest * 6 + src - 1, for sources 1 to 6 and destinations 0 to 7, which fills
    // the six bytes. Source 1 and source 6 of destination 0 set bits 0 and 5, giving 0x21. In the
    // second file only source 1 of destination 1 is in range: bit 6, or 0x40.
    auto loader = Make(R"(<rootnode><dest id="0"><src id="1"/><src id="6"/></dest></rootnode>)",
                       R"(<rootnode><dest id="0"><src id="0"/></dest><dest id="8"><src id="1"/></dest>
                          <dest id="1"><src id="7"/><src id="1"/></dest></rootnode>)");
    manager.Edit(source, 0.0f);
    EXPECT_EQ(manager.Data(destination), (std::vector<uint8_t> {0x21, 0, 0, 0, 0, 0}));
    EXPECT_EQ(manager.Writes(2).size(), 1u);
    manager.Edit(source, 0.0f);
    EXPECT_EQ(manager.Writes(2).size(), 1u) << "the same value loads once";
    manager.Edit(source, 1.0f);
    EXPECT_EQ(manager.Data(destination), (std::vector<uint8_t> {0x40, 0, 0, 0, 0, 0}));
}

TEST_F(DataLoaderTest, BadFilesWriteNothing)
{
    // One file lacks the destination id and the other has one that is no number. Creation still
    // succeeds, and the later edits drop the whole load without writing a partial matrix.
    auto loader = Make(R"(<rootnode><dest><src id="1"/></dest></rootnode>)", R"(<rootnode><dest id="x"><src id="1"/></dest></rootnode>)");
    manager.Edit(source, 0.0f);
    manager.Edit(source, 1.0f);
    EXPECT_TRUE(manager.Writes(2).empty());

    Xml mismatch("<xml_data_loader src=\"Algo\" dest=\"Matrix\"><child path=\"" + WriteFile("c.xml", "<rootnode/>") +
                 "\"/></xml_data_loader>");
    EXPECT_EQ(ErrorOf([&] { XMLDataLoader::Create(mismatch.Root(), "", resolve, &manager, context); }),
              "[XMLDataLoader] Number of child:  1 != Numbers of param values: 2");
    // A discrete source without items loads nothing.
    const ParamId empty = manager.AddList("NoItems", Internal(9), {});
    // No items and no child nodes agree in number, so this loader is created and then stays idle.
    Xml none(R"(<xml_data_loader src="NoItems" dest="Matrix"/>)");
    auto idle = XMLDataLoader::Create(none.Root(), "", resolve, &manager, context);
    manager.Edit(empty, 1.0f);
    EXPECT_TRUE(manager.Writes(2).empty());
    Xml noSource(R"(<xml_data_loader dest="Matrix"/>)");
    EXPECT_EQ(ErrorOf([&] { XMLDataLoader::Create(noSource.Root(), "", resolve, &manager, context); }),
              "Attribute (src) required not defined");
}
} // namespace
