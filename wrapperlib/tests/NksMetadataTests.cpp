/*
 * Exercises the NKS support at two levels: through a live controller set up by a fixture, and by
 * calling the page, colour and serialisation functions directly on hand-made descriptors. Fixture
 * tests plug in a recording host or a fake configuration manager, drive the controller, and look
 * at the messages, stream bytes or units that come out. Metadata is built, written and read back,
 * so both directions have to agree. The product description test works on process-wide lists
 * shared with the other tests, so it empties the processor list first and restores it at the end.
 */
#include "ControllerTestHost.h"
#include "TestStream.h"

#include "testkit/LogCapture.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "platform/NksPluginInterfaces.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/VST3/NksParameterPages.h"

#include <gtest/gtest.h>
#include <pluginterfaces/vst/ivstunits.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <thread>
#include <tuple>

using namespace WrapperLib;
using namespace Steinberg;
namespace fs = std::filesystem;

namespace
{
// Records every vendor message the controller sends.
class RecordingNksHost : public INKSHostInterface
{
public:
    struct Message
    {
        int32 number;
        std::vector<uint8_t> bytes;
    };

    // Copies the payload, since the tests look at it long after the call has returned and the
    // caller's buffer may be gone. A negative size counts as 0 and records an empty payload. The
    // answer is 1 for every message, so a send does not fail because of this host.
    int32 PLUGIN_API message(int32 number, int32 size, void* data, int32) override
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        mMessages.push_back({number, std::vector<uint8_t>(bytes, bytes + std::max(size, 0))});
        return 1;
    }
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // Both ids lead to the same pointer. The reference is added before it is handed out,
        // because the COM rule is that whoever receives an interface releases it.
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, INKSHostInterface::iid))
        {
            addRef();
            *obj = static_cast<INKSHostInterface*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    // Counts down without deleting at zero: the host is a plain member of the fixture, which ends
    // its life. The count starts at 1 for that owner.
    uint32 PLUGIN_API release() override { return --mRefs; }

    std::vector<Message> mMessages;
    uint32 mRefs = 1;
};

// A configuration manager that knows one configuration for the "Brevik 3" model.
class FakeMidiConfig : public JuceVelmoraLib::IMidiConfigManager
{
public:
    bool LoadMIDIConfigs(const std::string&, bool) override { return true; }
    void SetReady(bool) override {}
    void SelectConfigForController(const std::string&) override {}
    std::vector<std::pair<int, int>> GetControllersForParam(uint32_t) override { return {}; }
    std::string ExportCurrentConfig() const override { return {}; }
    bool ApplyConfig(const std::string&) override { return false; }
    std::map<int32_t, int32_t> GetControllerConfigAssignments(const std::string& name) const override
    {
        return name == "Brevik 3" ? mAssignments : std::map<int32_t, int32_t> {};
    }

    // Maps a key made by NksPages::AssignmentKey from controller number and channel to a parameter
    // id. A test fills it before asking for the performance page.
    std::map<int32_t, int32_t> mAssignments;
};

// Returns the first group with this exact name, or null. The pointer goes into the section passed
// in, so it is valid only while that section lives unchanged.
const nks::Group* FindGroup(const nks::Section& section, const std::string& name)
{
    for (const nks::Group& group : section.mGroups)
        if (group.mName == name)
            return &group;
    return nullptr;
}

// Index and name must match in the same entry; an index under another label does not count. That
// way a wrongly shortened name fails the test as well as a wrong parameter.
bool HasEntry(const nks::Group& group, int32_t index, const std::string& name)
{
    return std::any_of(group.mEntries.begin(), group.mEntries.end(),
                       [&](const nks::GroupEntry& e) { return e.mIndex == index && e.mName == name; });
}

// Parses everything the stream collected, so the result is empty when the bytes written are not
// complete metadata.
std::optional<nks::Metadata> ReadBack(const wrappertest::TestStream& stream)
{
    return nks::DeserializeMetadata(reinterpret_cast<const uint8_t*>(stream.mBytes.data()), stream.mBytes.size());
}

// The section goes into mParentGroupName and the group into mGroupName; swapping the two would
// turn the expected trees inside out. Fields not set here keep their defaults, and those defaults
// let a parameter be exported, as "Volume" shows in the group tree test.
ParamDescriptor Descriptor(const std::string& name, const std::string& display, const std::string& section = {},
                           const std::string& group = {})
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = display;
    d.mParentGroupName = section;
    d.mGroupName = group;
    return d;
}

class NksControllerTest : public ctltest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        Initialize();
    }
    void TearDown() override
    {
        // Both pointers are cleared while the controller still exists, so before the base class
        // tears down. Clearing the manager here also covers a test whose ASSERT fails: the test
        // body returns at once and its local FakeMidiConfig is already gone when TearDown runs.
        mController->SetMidiConfigManager(nullptr);
        mController->GetNks().GetNotifier().SetVst3HostInterface(nullptr);
        ControllerFixture::TearDown();
    }

    // Outlives the notifier's reference, which TearDown drops.
    RecordingNksHost mNksHost;
};
} // namespace

TEST_F(NksControllerTest, QueryInterfaceAnswersBothNksFacesAndTheOthers)
{
    void* query = nullptr;
    ASSERT_EQ(mController->queryInterface(nks::INKS1Plugin::iid, &query), kResultOk);
    // The void pointer is cast to exactly the interface that was asked for. An object with several
    // bases has a different address for each, so a cast to another type would call through the
    // wrong table.
    auto* plugin = static_cast<nks::INKS1Plugin*>(query);
    int32_t answer = 0;
    EXPECT_EQ(plugin->nksQuery(0x4E49000C, 0, &answer), 1); // "NI" 12 writes 3
    EXPECT_EQ(answer, 3);
    EXPECT_EQ(plugin->nksQuery(0x12345678, 0, &answer), 0);
    plugin->release();

    void* metadata = nullptr;
    ASSERT_EQ(mController->queryInterface(nks::INKSMetadataPlugin::iid, &metadata), kResultOk);
    // Here 1 means failure, the reverse of nksQuery, where 1 means answered. A null stream has to
    // be reported this way and not be dereferenced.
    EXPECT_EQ(static_cast<nks::INKSMetadataPlugin*>(metadata)->writeNksMetadata(nullptr), 1);
    static_cast<nks::INKSMetadataPlugin*>(metadata)->release();

    // The face a wrapper asks for to hand over its channel: the NKS part's own notifier.
    void* owner = nullptr;
    ASSERT_EQ(mController->queryInterface(INKSHostNotifierOwner::iid, &owner), kResultOk);
    EXPECT_EQ(static_cast<INKSHostNotifierOwner*>(owner)->GetNKSHostNotifier(), &mController->GetNks().GetNotifier());
    static_cast<INKSHostNotifierOwner*>(owner)->release();

    // Adding the NKS faces must not hide the interfaces answered before, so a sample of them is
    // asked for too. Each pointer received is released to keep the reference count level.
    for (const FUID* iid : {&Vst::IMidiMapping::iid, &Vst::IEditController::iid, &Vst::IAudioProcessor::iid,
                            &Vst::IComponent::iid, &FUnknown::iid})
    {
        void* other = nullptr;
        ASSERT_EQ(mController->queryInterface(iid->toTUID(), &other), kResultOk);
        static_cast<FUnknown*>(other)->release();
    }
}

TEST_F(NksControllerTest, MetadataOfTheDescriptionRoundTripsWithPerformancePageAndGroups)
{
    FakeMidiConfig config;
    const ParamId cutoff = mController->IdOf("Cutoff");
    const ParamId mode = mController->IdOf("Mode");
    config.mAssignments = {{NksPages::AssignmentKey(71, 0), static_cast<int32_t>(mode)},
                           {NksPages::AssignmentKey(74, 0), static_cast<int32_t>(cutoff)},
                           {NksPages::AssignmentKey(76, 1), static_cast<int32_t>(mode)}};
    mController->SetMidiConfigManager(&config);

    // Page order follows the controller list (74 before 71); channel 1 is not on the page.
    const std::vector<nks::PerformanceEntry> expected {{static_cast<int32_t>(cutoff), "Cutoff"},
                                                       {static_cast<int32_t>(mode), "Mode"}};
    // The page is checked directly first and again after the round trip below, so a failure shows
    // whether building or serialising went wrong.
    EXPECT_EQ(mController->GetNks().BuildPerformancePage(), expected);

    wrappertest::TestStream stream;
    // 0 is success here and 1 is failure, as the short write test shows.
    ASSERT_EQ(mController->GetNks().WriteMetadata(&stream), 0);
    const std::optional<nks::Metadata> metadata = ReadBack(stream);
    ASSERT_TRUE(metadata);
    ASSERT_EQ(metadata->mPerformance.size(), 1u);
    EXPECT_EQ(metadata->mPerformance[0].mName, "Main");
    EXPECT_EQ(metadata->mPerformance[0].mEntries, expected);
    ASSERT_FALSE(metadata->mSections.empty());
    EXPECT_EQ(metadata->mSections[0].mName, "Master");
    const nks::Group* main = FindGroup(metadata->mSections[0], "Main");
    ASSERT_NE(main, nullptr);
    // The exported index is the parameter id cast to a signed number, the same value that the
    // performance page entries use.
    EXPECT_TRUE(HasEntry(*main, static_cast<int32_t>(cutoff), "Cutoff"));
    EXPECT_TRUE(HasEntry(*main, static_cast<int32_t>(mode), "Mode"));
    // Not saved anywhere: not exported.
    const auto panic = static_cast<int32_t>(mController->IdOf("Panic"));
    EXPECT_FALSE(std::any_of(main->mEntries.begin(), main->mEntries.end(),
                             [&](const nks::GroupEntry& e) { return e.mIndex == panic; }));

    // Without a configuration manager the page is empty.
    mController->SetMidiConfigManager(nullptr);
    EXPECT_TRUE(mController->GetNks().BuildPerformancePage().empty());
}

TEST_F(NksControllerTest, SectionsBecomeUnitsOfTheirParameters)
{
    // One section with one group: its parameters sit in the section's unit.
    bool found = false;
    // Units are found by their id and not by their position, since getUnitInfo takes an index that
    // need not equal the id. The flag makes the test fail if the loop ends without having met the
    // unit; without it, the checks inside would simply be skipped.
    for (int32 i = 0; i < mController->getUnitCount(); ++i)
    {
        Vst::UnitInfo unit {};
        ASSERT_EQ(mController->getUnitInfo(i, unit), kResultOk);
        if (unit.id == 17)
        {
            found = true;
            EXPECT_EQ(unit.parentUnitId, Vst::kRootUnitId);
            // VST 3 stores unit names as UTF-16, so the buffer is read as such before comparing. A
            // cast to plain char would stop after the first letter.
            EXPECT_EQ(juce::String(juce::CharPointer_UTF16(
                          reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(unit.name))),
                      juce::String("Master"));
        }
    }
    EXPECT_TRUE(found);
    Vst::ParameterInfo info {};
    // getParameterInfo takes a list index, while IdOf gives a parameter id. The call relies on the
    // two being equal for the parameters of this fixture.
    ASSERT_EQ(mController->getParameterInfo(static_cast<int32>(mController->IdOf("Cutoff")), info), kResultOk);
    EXPECT_EQ(info.unitId, 17);
    ASSERT_EQ(mController->getParameterInfo(static_cast<int32>(mController->IdOf("Panic")), info), kResultOk);
    // Panic is left out of the exported groups, so no section claims it and it stays in the root
    // unit.
    EXPECT_EQ(info.unitId, Vst::kRootUnitId);
}

// A page naming a parameter outside the host's list is a broken description, whatever its place.
TEST_F(NksControllerTest, APageEntryOutsideTheParameterListThrows)
{
    const int32_t count = mController->getParameterCount();
    ASSERT_GT(count, 0);
    // One index below the list, the first one past its end, and one far beyond. With 10 parameters
    // the valid indices are 0 to 9, and -1, 10 and 1010 are tried.
    for (const int32_t index : {-1, count, count + 1000})
    {
        // The bad entry sits behind a valid one and is followed by a valid group, so looking at
        // just the first or the last entry would miss it.
        const std::vector<nks::Section> pages {
            {"Broken", {{"Main", {{0, "First"}, {index, "Outside"}}}, {"Other", {{0, "First"}}}}}};
        EXPECT_THROW(mController->GetNks().AddUnits(pages), std::out_of_range) << index;
    }
}

TEST_F(NksControllerTest, AShortWriteIsAFailure)
{
    // Created before the write, because the failure line has to be logged while the capture
    // exists.
    testkit::LogCapture log("parameters info\n");
    wrappertest::TestStream stream;
    // The stream takes fewer bytes than the metadata needs. The writer therefore has to compare
    // the count written with the count wanted, and not rely on the result code alone.
    stream.mMaxWrite = 3;
    EXPECT_EQ(mController->GetNks().WriteMetadata(&stream), 1);
    EXPECT_FALSE(log.Starting("[NKS] Failed to write").empty());
}

TEST_F(NksControllerTest, LightGuideSendsKeyColoursThroughTheNotifier)
{
    RecordingNksHost& host = mNksHost;
    mController->GetNks().GetNotifier().SetVst3HostInterface(&host);

    // The fixture declares no split parameters: a refresh sends 16 to every key.
    mController->GetNks().UpdateKeyLightGuide(kNoParamId);
    // One message per key, sent in key order, each with the key number and its colour code as
    // payload.
    ASSERT_EQ(host.mMessages.size(), 128u);
    for (size_t key = 0; key < 128; ++key)
    {
        EXPECT_EQ(host.mMessages[key].number, 0x4B490014);
        EXPECT_EQ(host.mMessages[key].bytes, (std::vector<uint8_t> {static_cast<uint8_t>(key), 16}));
    }

    // A note colour parameter sends its own key only.
    host.mMessages.clear();
    // The parameter names count from 1 and the keys from 0, so NoteColor6 belongs to key 5. The
    // value 1.0 is the colour code itself, which gives the payload {5, 1}.
    const ParamId colour = mController->IdOf("NoteColor6");
    ASSERT_NE(colour, kNoParamId);
    // The change itself reaches the light guide through the controller's reserved-parameter dispatch.
    mController->GetParamManager().SetParamValue(ParamChangeSource::Internal, colour, ParamValue(1.0f));
    ASSERT_EQ(host.mMessages.size(), 1u);
    EXPECT_EQ(host.mMessages[0].bytes, (std::vector<uint8_t> {5, 1}));
}

TEST_F(NksControllerTest, ColourTimerRefreshesTheKeysOnceAfterItsDelay)
{
    RecordingNksHost& host = mNksHost;
    mController->GetNks().GetNotifier().SetVst3HostInterface(&host);
    // Runs the message loop in 10 ms slices until the condition holds or the time is up. A plain
    // sleep would not do, as the timer's callback needs the messages to be handled. The steady
    // clock keeps the limit right when the system time is changed.
    auto pumpFor = [](std::chrono::milliseconds span, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end && !done())
        {
            ctltest::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };

    // A second editor replaces the first editor's timer: one refresh only.
    mController->GetNks().StartColorTimer();
    mController->GetNks().StartColorTimer();
    EXPECT_TRUE(mController->GetNks().IsColorTimerRunning());
    // Starting the timer sends nothing by itself; the colours go out when it fires.
    EXPECT_TRUE(host.mMessages.empty());
    // Three seconds is an upper limit for slow machines. The wait ends as soon as the timer has
    // stopped.
    pumpFor(std::chrono::seconds(3), [&] { return !mController->GetNks().IsColorTimerRunning(); });
    EXPECT_FALSE(mController->GetNks().IsColorTimerRunning());
    // 128 messages are one refresh of the whole keyboard. Had both starts left a timer behind,
    // there would be 256.
    EXPECT_EQ(host.mMessages.size(), 128u);

    // The condition is constantly false, so this waits for two full delays. A timer that repeats
    // would fire again in that time and raise the count.
    pumpFor(std::chrono::milliseconds(2 * ControllerNks::kColorTimerMs), [] { return false; });
    EXPECT_EQ(host.mMessages.size(), 128u);
}

TEST(NksMetadata, ProductDescriptionGroupsAndAttributes)
{
    const fs::path source = fs::path(ZORVEK_RESOURCES_DIR) / "zorvek3_vst3.xml";
    ASSERT_TRUE(fs::exists(source)) << source;
    // A copy of its own: the loader reads each path once per process.
    testkit::TempDir folder;
    const fs::path description = folder.Path() / "nks_zorvek3.xml";
    fs::copy_file(source, description);
    constexpr int32_t kInstrument = 1118;
    // The process-wide processor list holds the controller tests' processor of the same name: the read gets
    // an empty list, and the earlier list comes back afterwards.
    struct Restore
    {
        // The initialiser copies the list before the constructor body empties it; the other way
        // round there would be nothing left to restore.
        std::vector<ProcessorDescriptor> saved {ProcessorDescriptors::GetInstance()->begin(),
                                                ProcessorDescriptors::GetInstance()->end()};
        Restore() { ProcessorDescriptors::GetInstance()->TruncateTo(0); }
        ~Restore()
        {
            // Drops whatever the load added before putting the saved entries back, so that the
            // list does not end up holding both. The destructor also runs when an ASSERT leaves
            // the test early.
            ProcessorDescriptors::GetInstance()->TruncateTo(0);
            for (const ProcessorDescriptor& d : saved)
                ProcessorDescriptors::GetInstance()->AddDescriptor(d.mType, d.mName, d.mIsMain);
        }
    } restore;
    ContentLoader loader(kInstrument, true, {});
    ASSERT_EQ(loader.Load(description.string(), "host"), ContentLoader::Loaded);
    const InstrumentParamDesc* desc = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(kInstrument);
    ASSERT_NE(desc, nullptr);
    const size_t count = desc->mVstParamDescriptors.size();
    // Hands out pointers into the descriptor vector, which must therefore not grow while the tree
    // and the metadata are being built.
    const NksPages::DescriptorLookup lookup = [&](uint32_t i) { return &desc->mVstParamDescriptors[i]; };
    auto index = [&](const std::string& name) {
        // An unknown name becomes 0xFFFFFFFF, which is -1 as a signed index. A misspelt name thus
        // matches no entry, whereas a fallback of 0 would match the first parameter.
        return static_cast<int32_t>(desc->FindParamIndexByName(name).value_or(0xFFFFFFFFu));
    };

    // The performance page is left empty, since no configuration manager takes part. Tree and
    // metadata get the same count and lookup, so that their indices mean the same parameters.
    const nks::Metadata built = NksPages::BuildMetadata({}, NksPages::BuildGroupTree(count, lookup), count, lookup);
    const std::optional<std::vector<uint8_t>> bytes = nks::SerializeMetadata(built);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(nks::SerializeMetadata(built), bytes); // deterministic
    const std::optional<nks::Metadata> metadata = nks::DeserializeMetadata(bytes->data(), bytes->size());
    ASSERT_TRUE(metadata);
    // Comparing the whole structure catches a field that is written but not read back, even if no
    // check below looks at it.
    EXPECT_EQ(*metadata, built);

    // The sections are the editor's.
    ASSERT_GT(metadata->mSections.size(), 1u);
    auto sectionNamed = [&](const std::string& name) -> const nks::Section* {
        for (const nks::Section& section : metadata->mSections)
            if (section.mName == name)
                return &section;
        return nullptr;
    };
    // Ties the internal parameter name to the label shown for it. The two can differ completely:
    // Osc303_Coarse is exported as "Tuning".
    struct Expected
    {
        const char* section;
        const char* group;
        const char* param;
        const char* name;
    };
    for (const Expected& e : {Expected {"Voice", "Oscillator", "Osc303_Waveform", "Waveform"},
                              Expected {"Voice", "Oscillator", "Osc303_Coarse", "Tuning"},
                              Expected {"Voice", "Filter", "Filter303_Resonance", "Resonance"},
                              Expected {"Voice", "Filter", "FilterEnv303_Cutoff", "Cutoff"},
                              Expected {"Voice", "Filter Envelope", "FilterEnv303_Decay", "Decay"},
                              Expected {"Voice", "Sub Oscillator", "Osc303_SubOsc_Waveform", "Sub Waveform"},
                              Expected {"Sequencer", "Sequencer", "Sequencer_GateLength", "Gate Length"}})
    {
        const nks::Section* section = sectionNamed(e.section);
        ASSERT_NE(section, nullptr) << e.section;
        const nks::Group* group = FindGroup(*section, e.group);
        ASSERT_NE(group, nullptr) << e.group;
        EXPECT_TRUE(HasEntry(*group, index(e.param), e.name)) << e.param;
    }

    // Finds a parameter's attribute by index. Null means the parameter has none, which is the
    // normal case for an ordinary 0 to 1 control.
    auto attributeOf = [&](const std::string& param) -> const nks::Attribute* {
        for (const nks::Attribute& a : metadata->mAttributes)
            if (a.mIndex == index(param))
                return &a;
        return nullptr;
    };
    for (const char* bipolar : {"Osc303_Coarse", "Osc303_PitchTracking", "Sequencer_GateLength"})
    {
        const nks::Attribute* a = attributeOf(bipolar);
        ASSERT_NE(a, nullptr) << bipolar;
        EXPECT_EQ(a->mKind, nks::kAttributeBipolar);
    }
    const nks::Attribute* sub = attributeOf("Osc303_SubOsc_Waveform");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->mKind, nks::kAttributeWaveform);
    EXPECT_EQ(sub->mSubKind, 6);
    EXPECT_EQ(sub->mCount, 3);
    // The values are normalised waveform names and not the item texts. A saw without a direction
    // becomes "saw3", while "Saw Up" would become "saw".
    EXPECT_EQ(sub->mValues, (std::vector<std::string> {"sine", "saw3", "square"}));
    // The entry check above has already looked this parameter up by the same name, so null here
    // speaks for a missing attribute and not for a misspelt name.
    EXPECT_EQ(attributeOf("Osc303_Waveform"), nullptr); // two items only
}

TEST(NksMetadata, BadBytesAreNoMetadata)
{
    // 0xC1 is the one lead byte that MessagePack leaves unassigned, so parsing fails on the first
    // byte.
    const std::vector<uint8_t> garbage {0xC1, 0x00, 0x12};
    EXPECT_FALSE(nks::DeserializeMetadata(garbage.data(), garbage.size()));
    EXPECT_FALSE(nks::DeserializeMetadata(nullptr, 0));
    // Valid MessagePack that holds a different map. Decoding succeeds here, so the refusal has to
    // come from checking the contents.
    const std::vector<uint8_t> otherMap = nlohmann::json::to_msgpack(nlohmann::json {{"version", 7}});
    EXPECT_FALSE(nks::DeserializeMetadata(otherMap.data(), otherMap.size()));
}

TEST(NksPages, StripNamePrefixAndSectionPrefix)
{
    struct Case
    {
        std::string name;
        std::string prefix;
        std::string expected;
    };
    // For "Filter Cutoff" the 6 prefix bytes go and the blank after them is trimmed, which leaves
    // "Cutoff". Where the prefix cannot be taken off, the name has to come back unchanged,
    // trailing blanks included.
    const Case cases[] = {
        {"Filter Cutoff", "Filter", "Cutoff"},
        {"Osc 1 Main 2", "Osc 1 Main", "Osc 1 Main 2"}, // the rest would begin with a digit
        {"Filter", "Filter", "Filter"},                 // nothing would be left
        {"Filter \t\r\n", "Filter", "Filter \t\r\n"},   // only blanks would be left
        {"Filt", "Filter", "Filt"},                     // prefix longer than the name
        {"filter Cutoff", "Filter", "filter Cutoff"},   // byte-wise, case counts
        {"Env  \tAttack \n", "Env", "Attack"},
        {"Cutoff", "", "Cutoff"},
    };
    for (const Case& c : cases)
    {
        // The function edits its argument in place, so it works on a copy and the original stays
        // available for the failure message.
        std::string name = c.name;
        NksPages::StripNamePrefix(name, c.prefix);
        EXPECT_EQ(name, c.expected) << c.name << " / " << c.prefix;
    }

    // The prefix ends with the first digit and exists only if more text follows. "Osc12" gives
    // "Osc1" because the 2 is left over, while "Osc2" ends at its digit and gives nothing.
    EXPECT_EQ(NksPages::SectionPrefix("Osc2"), std::nullopt);
    EXPECT_EQ(NksPages::SectionPrefix("Osc2 Mod"), "Osc2");
    EXPECT_EQ(NksPages::SectionPrefix("Osc12"), "Osc1");
    EXPECT_EQ(NksPages::SectionPrefix("Filter"), std::nullopt);
}

TEST(NksPages, GroupTreeOrderAndShortenedNames)
{
    // A descriptor's position in this vector is the index expected in the tree. The order is mixed
    // on purpose of the checks: parameters without a section come late, yet their section has to
    // lead.
    std::vector<ParamDescriptor> d;
    d.push_back(Descriptor("Env", "Filter Env Decay", "Filter", "Filter Env"));
    d.push_back(Descriptor("Filter_Cutoff", "Filter Cutoff", "Filter", ""));
    d.push_back(Descriptor("Osc2_Level", "Osc2 Level", "Osc2 Mod", "Amp"));
    d.push_back(Descriptor("Osc2_Amp_Gain", "Osc2 Amp Gain", "Osc2 Mod", "Amp"));
    d.push_back(Descriptor("Volume", "Volume"));
    d.push_back(Descriptor("Osc2 Amp 3", "Osc2 Amp 3", "Osc2 Mod", "Amp"));
    ParamDescriptor helper = Descriptor("Helper", "Helper");
    // The helper flag keeps index 6 out of the tree. Index 7 is missing as well, because its flags
    // contain no form of saving, while being saved in a preset is enough for index 8. Skipped
    // entries do not shift the indices of later ones.
    helper.mVstFlags = VstFlags::MidiCcHelper;
    d.push_back(helper);
    ParamDescriptor unsaved = Descriptor("Unsaved", "Unsaved");
    unsaved.mFlags = ParamFlags::MidiAssignable;
    d.push_back(unsaved);
    ParamDescriptor presetOnly = Descriptor("Tone", "Tone");
    presetOnly.mFlags = ParamFlags::SavedInPreset;
    d.push_back(presetOnly);

    // Two prefixes can come off one name. For "Osc2 Amp Gain" in section "Osc2 Mod", the section
    // prefix "Osc2" leaves "Amp Gain", and the group "Amp" then leaves "Gain". "Osc2 Amp 3" stops
    // at "Amp 3". Group names are shortened too, so "Filter Env" in section "Filter" becomes
    // "Env".
    const std::vector<nks::Section> tree = NksPages::BuildGroupTree(d.size(), [&](uint32_t i) { return &d[i]; });
    // "Master" and "Main" go to the front when they appear; "Osc2 Amp 3" keeps its digit-led rest out.
    const std::vector<nks::Section> expected {
        {"Master", {{"Main", {{4, "Volume"}, {8, "Tone"}}}}},
        {"Filter", {{"Main", {{1, "Cutoff"}}}, {"Env", {{0, "Decay"}}}}},
        {"Osc2 Mod", {{"Amp", {{2, "Level"}, {3, "Gain"}, {5, "Amp 3"}}}}},
    };
    EXPECT_EQ(tree, expected);
}

TEST(NksPages, AttributeClassification)
{
    auto make = [](const std::string& name, const std::string& display, float min, float max, bool stepped,
                   std::vector<std::string> items) {
        ParamDescriptor d = Descriptor(name, display);
        d.mMapping.SetMin(min);
        d.mMapping.SetMax(max);
        d.mIsDiscrete = stepped;
        // A plain allocation that the loop below deletes once per case. Copies of the descriptor
        // share this pointer, so it must not be freed anywhere else. Cases without items still get
        // a list, just an empty one.
        auto* list = new ItemList;
        list->mTexts = std::move(items);
        d.mItemList = list;
        return d;
    };
    struct Case
    {
        ParamDescriptor d;
        std::optional<nks::Attribute> expected;
    };
    std::vector<Case> cases;
    // A range counts as bipolar when it is symmetric around 0: -1 to 1 qualifies, -1 to 0.5 does
    // not.
    cases.push_back({make("Pan", "Pan", -1.0f, 1.0f, false, {}), nks::Attribute {0, 1, 0, 0, {}}});
    cases.push_back({make("Tilt", "Tilt", -1.0f, 0.5f, false, {}), std::nullopt});
    cases.push_back({make("Level", "Level", 0.0f, 1.0f, false, {}), std::nullopt});
    cases.push_back({make("Delay", "Delay On/Off", 0.0f, 1.0f, false, {}), nks::Attribute {0, 2, 0, 2, {"Off", "On"}}});
    cases.push_back({make("Delay", "Delay ON/OFF", 0.0f, 1.0f, true, {"Off", "On"}), std::nullopt});
    // The count and the value list can differ. All five items are counted, but "Off" yields no
    // value, so four names remain; "Ramp" is not recognised and becomes "default".
    cases.push_back({make("Wave", "Wave", 0.0f, 1.0f, true, {"Off", "Sine", "Saw Up", "S&H", "Ramp"}),
                     nks::Attribute {0, 3, 6, 5, {"sine", "saw", "S&H", "default"}}});
    cases.push_back({make("LfoShape", "Shape", 0.0f, 1.0f, true, {"Random", "Noise", "Square", "Saw Down"}),
                     nks::Attribute {0, 3, 6, 4, {"Rand", "noise", "square", "saw2"}}});
    // These three show what a waveform needs besides fitting items: more than two of them, a
    // stepped parameter, and a name that speaks of a waveform. Each case lacks one of these.
    cases.push_back({make("Waveform", "Waveform", 0.0f, 1.0f, true, {"Sawtooth", "Square"}), std::nullopt});
    cases.push_back({make("Waveform", "Waveform", 0.0f, 1.0f, false, {"Saw", "Tri", "Sine"}), std::nullopt});
    cases.push_back({make("Mode", "Mode", 0.0f, 1.0f, true, {"Saw", "Tri", "Sine"}), std::nullopt});
    // Bipolar wins over a waveform.
    cases.push_back({make("Wave", "Wave", -2.0f, 2.0f, true, {"Saw", "Tri", "Sine"}), nks::Attribute {0, 1, 0, 0, {}}});
    for (Case& c : cases)
    {
        EXPECT_EQ(NksPages::ClassifyAttribute(0, c.d), c.expected) << c.d.mName << " " << c.d.mDisplayName;
        delete c.d.mItemList;
    }

    // Letter case does not matter, and the order of the tests does: "Random Saw" is random and
    // "Noise Square" is noise, although both also contain the name of another shape.
    const std::pair<const char*, const char*> items[] = {
        {"Saw", "saw3"}, {"SAW UP", "saw"},   {"Sine", "sine"},       {"Triangle", "triangle"}, {"S & H", "S&H"},
        {"SnH", "S&H"},  {"Ramp", "default"}, {"Random Saw", "Rand"}, {"Noise Square", "noise"}};
    for (const auto& [text, expected] : items)
        EXPECT_EQ(NksPages::ClassifyWaveformItem(text), expected) << text;

    // The name is cut at "On/Off" in any letter case, and what follows is dropped too, so "Chorus
    // on/off Mix" becomes "Chorus". If nothing would be left, the name stays whole.
    EXPECT_EQ(NksPages::MetadataParamName("Delay On/Off"), "Delay");
    EXPECT_EQ(NksPages::MetadataParamName("On/Off"), "On/Off");
    EXPECT_EQ(NksPages::MetadataParamName("Chorus on/off Mix"), "Chorus");
    EXPECT_EQ(NksPages::MetadataParamName("Cutoff"), "Cutoff");
}

TEST(NksPages, KeyColours)
{
    using NksPages::KeyLayoutParam;
    // Ids of the layout parameters in these cases.
    constexpr ParamId kFirst = 10, kColour = 100, kMode = 20, kPoint = 21, kBass = 22, kGrey = 23, kLower = 24,
                      kUpper = 25, kMidi = 26;
    struct Range
    {
        int from;
        int to; // exclusive
        uint8_t code;
    };
    // The id names the parameter that changed, and kNoParamId asks for a full refresh. The value
    // is used for a note colour; the split and mode cases pass values that differ from the layout
    // and still expect the layout's own.
    struct Case
    {
        const char* what;
        NksPages::KeyLayout layout;
        ParamId id;
        float idValue;
        std::vector<Range> expected; // keys outside them are not sent
    };
    // The third argument is the number of list items. The first playable note uses it: 0.5 with 8
    // items gives 4, so keys 0 to 3 get code 17.
    auto param = [](ParamId id, float value, size_t items = 0) { return KeyLayoutParam {id, value, items}; };
    NksPages::KeyLayout split;
    split.mSplitMode = param(kMode, 1.0f);
    split.mSplitPoint = param(kPoint, 0.5f);
    // Each variant is a copy with one setting changed, so a difference in the colours comes from
    // that setting alone.
    NksPages::KeyLayout splitOff = split;
    splitOff.mSplitMode = param(kMode, 0.0f);
    NksPages::KeyLayout splitTop = split;
    splitTop.mSplitPoint = param(kPoint, 1.0f);
    NksPages::KeyLayout noMode;
    noMode.mSplitPoint = param(kPoint, 0.5f);
    NksPages::KeyLayout first = split;
    first.mFirstPlayableNote = param(kFirst, 0.5f, 8);
    first.mNoteColor1 = param(kColour, 0.0f);
    NksPages::KeyLayout bass;
    bass.mBassOnOff = param(kBass, 1.0f);
    bass.mGreyKeys = param(kGrey, 1.0f);
    NksPages::KeyLayout bassNoGrey = bass;
    bassNoGrey.mGreyKeys = param(kGrey, 0.0f);
    NksPages::KeyLayout bassOff = bass;
    bassOff.mBassOnOff = param(kBass, 0.0f);
    // The mode is the value times 4, rounded: 0.25 is mode 1, 0.625 gives 2.5 and so mode 3, and
    // 1.5 gives 6, which is out of range. A split of n/129 starts its zone at key n - 1, so 70/129
    // begins at 69. A lower split of 30/129 lands on 29, below the first key 36, and leaves no
    // lower zone.
    auto midi = [&](float mode, float lower, float upper) {
        NksPages::KeyLayout layout;
        layout.mMidiMode = param(kMidi, mode);
        layout.mLowerSplit = param(kLower, lower);
        layout.mUpperSplit = param(kUpper, upper);
        return layout;
    };
    NksPages::KeyLayout midiNoUpper = midi(0.5f, 0.0f, 0.0f);
    midiNoUpper.mUpperSplit.reset();

    // With the lower split at 60/129 the zone of code 10 still ends before key 49, so keys 49 to
    // 58 belong to no zone and get 17. Note colour ids follow each other: kColour + 5 is key 5,
    // and its 6.9 is cut to 6. kColour + 128 is past the last key and sends nothing.
    const std::vector<Case> cases = {
        {"split on at 0.5", split, kNoParamId, 0.0f, {{0, 64, 1}, {64, 128, 6}}},
        {"split point change", split, kPoint, 0.5f, {{0, 64, 1}, {64, 128, 6}}},
        {"split at the top", splitTop, kMode, 1.0f, {{0, 128, 1}}},
        {"split off", splitOff, kMode, 0.0f, {{0, 128, 16}}},
        {"split mode missing", noMode, kNoParamId, 0.0f, {{0, 128, 16}}},
        {"nothing declared", {}, kNoParamId, 0.0f, {{0, 128, 16}}},
        {"first playable note wins a refresh", first, kNoParamId, 0.0f, {{0, 4, 17}}},
        {"note colour", first, kColour + 5, 6.9f, {{5, 6, 6}}},
        {"note colour beyond the keys", first, kColour + 128, 1.0f, {}},
        {"bass with grey keys", bass, kGrey, 1.0f, {{0, 21, 17}, {21, 60, 1}, {60, 109, 6}, {109, 128, 17}}},
        {"bass without grey keys", bassNoGrey, kBass, 1.0f, {{0, 21, 17}, {21, 48, 1}, {48, 109, 6}, {109, 128, 17}}},
        {"bass off", bassOff, kBass, 0.0f, {{0, 21, 17}, {21, 109, 16}, {109, 128, 17}}},
        {"unrelated parameter", bass, 999, 1.0f, {}},
        {"midi mode 1",
         midi(0.25f, 30.0f / 129, 70.0f / 129),
         kLower,
         0.0f,
         {{0, 36, 17}, {36, 69, 1}, {69, 85, 6}, {85, 128, 17}}},
        {"midi mode 1 with a lower zone",
         midi(0.25f, 40.0f / 129, 70.0f / 129),
         kUpper,
         0.0f,
         {{0, 36, 17}, {36, 39, 10}, {39, 69, 1}, {69, 85, 6}, {85, 128, 17}}},
        {"midi mode 1 with splits at 0",
         midi(0.25f, 0.0f, 0.0f),
         kLower,
         0.0f,
         {{0, 36, 17}, {36, 85, 6}, {85, 128, 17}}},
        {"midi mode 1 with a high lower split",
         midi(0.25f, 60.0f / 129, 80.0f / 129),
         kMidi,
         0.0f,
         {{0, 36, 17}, {36, 49, 10}, {49, 59, 17}, {59, 79, 1}, {79, 85, 6}, {85, 128, 17}}},
        {"midi mode 0", midi(0.0f, 0.3f, 0.6f), kMidi, 0.0f, {{0, 36, 17}, {36, 85, 6}, {85, 128, 17}}},
        {"midi mode 2", midi(0.5f, 0.3f, 0.6f), kMidi, 0.0f, {{0, 36, 17}, {36, 49, 10}, {49, 128, 17}}},
        {"midi mode 3 (0.625 rounds up)",
         midi(0.625f, 0.3f, 0.6f),
         kMidi,
         0.0f,
         {{0, 36, 17}, {36, 85, 1}, {85, 128, 17}}},
        {"midi mode 4", midi(1.0f, 0.3f, 0.6f), kMidi, 0.0f, {{0, 36, 17}, {36, 85, 6}, {85, 128, 17}}},
        {"midi mode out of range", midi(1.5f, 0.3f, 0.6f), kMidi, 0.0f, {{0, 128, 16}}},
        {"midi mode 2 on a split change", midi(0.5f, 0.3f, 0.6f), kLower, 0.0f, {}},
        {"midi mode without upper split", midiNoUpper, kMidi, 0.0f, {}},
    };
    for (const Case& c : cases)
    {
        // Starts with the empty colour for every key, which stands for "not sent". The ranges are
        // painted over it, and comparing all keys also catches a colour sent where none belongs.
        NksPages::KeyColours expected {};
        for (const Range& r : c.expected)
            for (int key = r.from; key < r.to; ++key)
                expected[static_cast<size_t>(key)] = r.code;
        const NksPages::KeyColours colours = NksPages::ComputeKeyColours(c.layout, c.id, c.idValue);
        for (size_t key = 0; key < expected.size(); ++key)
            EXPECT_EQ(colours[key], expected[key]) << c.what << ", key " << key;
    }
}
