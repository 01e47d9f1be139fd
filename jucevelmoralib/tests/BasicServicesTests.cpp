// The default services of a GUI without a plug-in controller: the basic parameter table and its
// controllers, the preset wrapper, and the managers shared by use count.
#include "jucevelmoralib/src/BasicUI/BasicModel.h"
#include "jucevelmoralib/src/BasicUI/BasicServices.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"

#include "basictools/CException.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using JuceVelmoraLib::BasicParameterController;
using JuceVelmoraLib::BasicParameterDescriptor;
using JuceVelmoraLib::BasicParametersDescriptors;
using JuceVelmoraLib::BasicPresetParamWrapper;
using JuceVelmoraLib::BasicServicesUse;
using JuceVelmoraLib::PresetData;

namespace
{
// A view that records the ids it was told about.
class RecordingView : public JuceVelmoraLib::DeclarativeUI::IViewControlled
{
public:
    // With no generator and an empty id list the view brings no controllers of its own; the tests
    // hand it to a BasicParameterController as a listener.
    RecordingView() : IViewControlled(nullptr, std::vector<std::int32_t> {}, nullptr) {}
    void UpdateViewFromModel(std::int32_t paramId) override { mUpdates.push_back(paramId); }
    std::vector<std::int32_t> mUpdates;
};

// The one table of the process, so whatever a test leaves in it is seen by the tests that run
// later.
BasicParametersDescriptors& Table()
{
    return *BasicParametersDescriptors::GetInstance();
}

// Entries added for one test, removed after it: the table lives for the whole process.
class BasicTableTest : public ::testing::Test
{
protected:
    // Returns the entry inside the table and not the local descriptor, so a test can go on
    // changing its value, names or unit after adding it.
    BasicParameterDescriptor& Add(std::uint32_t id, const std::string& name)
    {
        BasicParameterDescriptor descriptor;
        descriptor.mId = static_cast<std::int32_t>(id);
        descriptor.mName = name;
        Table().SetDescriptor(id, descriptor);
        mAdded.push_back(id);
        return *Table().FindEntry(id);
    }
    // Runs after a failed assertion too, which keeps the table empty for the next test. Entries go
    // by their table key and not by mId: the name test sets mId to 42 on the entry under key 9,
    // and it is still removed.
    void TearDown() override
    {
        for (std::uint32_t id : mAdded)
            Table().RemoveDescriptor(id);
    }
    std::vector<std::uint32_t> mAdded;
};

// An id that no test adds. Reads through it show what a parameter without an entry answers.
constexpr std::uint32_t kMissing = 4711;
} // namespace

TEST(BasicTable, AnIdWithoutEntryReadsTheDefaultDescriptorAndIgnoresWrites)
{
    RecordingView view;
    BasicParameterController controller(kMissing, &view);
    EXPECT_FLOAT_EQ(controller.GetValue(), 0.5f);
    EXPECT_FLOAT_EQ(controller.GetDefaultValue(), 0.5f);
    EXPECT_FLOAT_EQ(controller.GetPlainValue(), 0.5f);
    EXPECT_FALSE(controller.HasName());
    EXPECT_EQ(controller.GetName(), "");
    EXPECT_EQ(controller.GetDescriptionText(), "Hello world !");
    EXPECT_EQ(controller.GetItemCount(), 0);
    EXPECT_EQ(controller.GetItemIndex(), 0);
    EXPECT_EQ(controller.GetDataSize(), -1);
    EXPECT_EQ(controller.GetMaxDataSize(), 0u);
    EXPECT_TRUE(controller.IsMidiAssignable());
    EXPECT_TRUE(controller.AffectsPreset());
    EXPECT_FALSE(controller.SelectForMidiAssignment(false, false));
    EXPECT_EQ(controller.GetEngineParamId(), -1);

    // Both writes ask for notification, yet they change no value, tell no view and create no
    // entry.
    controller.SetValue(0.9f, true);
    controller.SetData("abc", 3, true);
    EXPECT_FLOAT_EQ(controller.GetValue(), 0.5f);
    EXPECT_FALSE(controller.HasDataDefault());
    EXPECT_TRUE(view.mUpdates.empty());
    EXPECT_EQ(Table().FindEntry(kMissing), nullptr);
}

TEST_F(BasicTableTest, NotifiedWritesReachEveryRegisteredViewOnceAndSilentOnesNone)
{
    Add(7, "Cutoff");
    RecordingView view;
    RecordingView other;
    {
        // Two controllers of one view register it once; either one going unregisters it.
        BasicParameterController first(7, &view);
        BasicParameterController second(7, &view);
        BasicParameterController third(7, &other);
        // Three controllers but two distinct views, and the listeners are counted by view.
        EXPECT_EQ(Table().GetDescriptor(7).mListeners.size(), 2u);
        third.SetValue(0.25f, true);
        // The silent write changes the value without adding a second id to either view's list.
        third.SetValue(2.0f, false);
        EXPECT_EQ(view.mUpdates, std::vector<std::int32_t> {7});
        EXPECT_EQ(other.mUpdates, std::vector<std::int32_t> {7});
        // The controller reads the table at the time of the call, so first sees what third wrote.
        EXPECT_FLOAT_EQ(first.GetValue(), 2.0f); // stored unclamped
    }
    // The inner scope ends the controllers before the views they point to, and no listener may
    // remain in the entry afterwards.
    EXPECT_TRUE(Table().GetDescriptor(7).mListeners.empty());
}

TEST_F(BasicTableTest, RebindMovesTheViewToTheNewEntry)
{
    Add(1, "A");
    Add(2, "B");
    RecordingView view;
    BasicParameterController controller(1, &view);
    controller.Rebind(2);
    EXPECT_TRUE(Table().GetDescriptor(1).mListeners.empty());
    EXPECT_EQ(Table().GetDescriptor(2).mListeners.count(&view), 1u);
    EXPECT_EQ(controller.GetName(), "B");
    // A notified write to the old entry shows that the view is really detached there, not just
    // added to the new one.
    Table().SetValue(1, 0.1f, true);
    EXPECT_TRUE(view.mUpdates.empty());
}

TEST_F(BasicTableTest, DiscreteIndexIsTruncatedAndKeptInRange)
{
    BasicParameterDescriptor& entry = Add(3, "Wave");
    entry.mValueNames = {"a", "b", "c", "d"};
    entry.mIsDiscrete = true;
    // The index is the value times the number of names, truncated and then limited to 0..3. So
    // 0.26 * 4 = 1.04 gives 1, 0.999 * 4 = 3.996 gives 3, and 1.0 * 4 = 4 is brought back to 3.
    // Values that are not finite give 0, so infinity does not end at the top as 7.5 does.
    const struct
    {
        float value;
        int index;
    } cases[] = {{0.0f, 0},
                 {0.26f, 1},
                 {0.999f, 3},
                 {1.0f, 3},
                 {7.5f, 3},
                 {-0.3f, 0},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 0}};
    // A controller may have no view; it then reads the table and registers no listener.
    BasicParameterController controller(3, nullptr);
    for (const auto& c : cases)
    {
        Table().SetValue(3, c.value, false);
        EXPECT_EQ(controller.GetItemIndex(), c.index) << c.value;
        // For a discrete parameter the plain value is the index itself, not the stored 0..1 value.
        EXPECT_FLOAT_EQ(controller.GetPlainValue(), static_cast<float>(c.index)) << c.value;
    }
}

TEST_F(BasicTableTest, ValueTextsUseNamesOrThePrintedValueAndAppendTheUnit)
{
    BasicParameterDescriptor& plain = Add(4, "Level");
    RecordingView view;
    // Each controller here is a temporary, so it has left the listeners again before the next
    // statement changes the entry.
    EXPECT_EQ(BasicParameterController(4, &view).GetValueText(), "0.500000");
    plain.mUnit = "dB";
    EXPECT_EQ(BasicParameterController(4, &view).GetValueText(), "0.500000 dB");
    // Without names the text is obtained through the view. With no view it stays empty, and the
    // unit is not appended either.
    EXPECT_EQ(BasicParameterController(4, nullptr).GetValueText(), "");
    plain.mValueNames = {"Low", "High"};
    // 0.2 * 2 = 0.4 truncates to index 0, "Low". Names need no view, so the null one no longer
    // matters.
    plain.mValue = 0.2f;
    EXPECT_EQ(BasicParameterController(4, nullptr).GetValueText(), "Low dB");
}

namespace
{
// Makes basic controllers, as the basic UI builder does.
class BasicGenerator : public JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator
{
public:
    // The caller owns the controller it gets, and the controller registers the view for as long as
    // it lives.
    std::unique_ptr<JuceVelmoraLib::IParameterController>
    CreateParamController(std::int32_t paramId, JuceVelmoraLib::DeclarativeUI::SmartComponent*,
                          JuceVelmoraLib::DeclarativeUI::IViewControlled* view) override
    {
        return std::make_unique<BasicParameterController>(static_cast<std::uint32_t>(paramId), view);
    }
    void RebindParamController(JuceVelmoraLib::IParameterController&, std::int32_t,
                               JuceVelmoraLib::DeclarativeUI::IViewControlled*) override
    {
    }
};

// A view holding its controller; with an own text it answers that text for its parameter.
class TextView : public JuceVelmoraLib::DeclarativeUI::IViewControlled
{
public:
    // Passing the generator and the id to the base lets it obtain a controller for that id, which
    // the test then reaches through GetParamController.
    TextView(BasicGenerator& generator, std::int32_t id, std::string ownText)
        : IViewControlled(&generator, id, nullptr), mOwnText(std::move(ownText))
    {
    }
    void UpdateViewFromModel(std::int32_t) override {}
    std::string GetParamValueText(std::int32_t paramId) override
    {
        // The controller asks its view for the text, and the base version asks the controller in
        // turn. The controller has to notice that it is being asked again and print the value, or
        // the two would call each other without end.
        return mOwnText.empty() ? IViewControlled::GetParamValueText(paramId) : mOwnText;
    }
    std::string mOwnText;
};
} // namespace

TEST_F(BasicTableTest, ValueTextsComeFromTheViewThatHoldsTheController)
{
    BasicParameterDescriptor& plain = Add(5, "Cutoff");
    plain.mUnit = "Hz";
    BasicGenerator generator;
    // An own text gets the unit; the base text asks the controller back and ends with the printed value.
    for (const auto& [own, expected] : {std::pair<std::string, std::string>("440.0", "440.0 Hz"), {"", "0.500000 Hz"}})
    {
        // A new view for each pair, so its controller starts with no earlier question behind it.
        TextView view(generator, 5, own);
        EXPECT_EQ(view.GetParamController(5).GetValueText(), expected) << own;
        // The same text a second time: nothing of the first question is left over.
        EXPECT_EQ(view.GetParamController(5).GetValueText(), expected) << own;
    }
    // Value names win over the view.
    plain.mValueNames = {"Low", "High"};
    plain.mValue = 0.2f;
    // The view would answer "440.0", but the entry has names by now, and 0.2 * 2 = 0.4 selects the
    // first of them.
    TextView named(generator, 5, "440.0");
    EXPECT_EQ(named.GetParamController(5).GetValueText(), "Low Hz");
}

TEST_F(BasicTableTest, NamesResolveExactlyAndAnUnknownNameThrowsAfterAnErrorLine)
{
    testkit::LogCapture log("gui debug\n");
    // An empty name gives 0 at once, without an exception, even though no entry carries it.
    EXPECT_EQ(Table().GetParamIdFromName(""), 0);
    // The key 9 and mId 42 differ on purpose: the lookup must answer with mId and not with the
    // key.
    Add(9, "Cutoff").mId = 42;
    EXPECT_EQ(Table().GetParamIdFromName("Cutoff"), 42);
    try
    {
        // Only the case of the first letter differs, which is enough for the name to count as
        // unknown.
        Table().GetParamIdFromName("cutoff");
        FAIL() << "no exception";
    }
    catch (const Velmora::CException& e)
    {
        // Compares the beginning only, so the exception may carry more text after the name.
        EXPECT_EQ(std::string(e.what()).rfind("Param not found: cutoff", 0), 0u) << e.what();
    }
    EXPECT_EQ(log.Containing("Param not found: cutoff").size(), 1u);
}

TEST_F(BasicTableTest, LogParametersListsIdsFromZeroWithPaddedFields)
{
    testkit::LogCapture log("gui debug\n");
    Table().LogParameters();
    // An empty table lists nothing. This holds only because every earlier test has removed its
    // entries.
    EXPECT_TRUE(log.Containing("Param: ").empty());
    Add(0, "Cutoff").mValue = 0.25f;
    Add(5, "Far");
    Table().LogParameters();
    // Two entries list ids 0 and 1; id 1 has none and shows the default descriptor.
    const auto lines = log.Containing("Param: ");
    // Stops the test before lines[0] and lines[1] are read if the count is wrong. The entry with
    // id 5 lies beyond the two listed ids and does not appear.
    ASSERT_EQ(lines.size(), 2u);
    // The name is padded to 20 characters, the id and the value to 6 each. The spaces are part of
    // the check, so a changed field width fails here.
    EXPECT_NE(lines[0].message.find("Param: Cutoff               - Id:0      - Val: 0.25  "), std::string::npos)
        << lines[0].message;
    EXPECT_NE(lines[1].message.find("Param:                      - Id:1      - Val: 0.5   "), std::string::npos)
        << lines[1].message;
}

TEST(BasicTable, DataBytesAreKeptWholeAndOwnedByTheEntry)
{
    BasicParameterDescriptor descriptor;
    // A null pointer with a length is allowed and gives that many zero bytes.
    descriptor.SetData(nullptr, 4);
    EXPECT_TRUE(descriptor.mIsData);
    EXPECT_EQ(descriptor.GetDataAsString(), std::string(4, '\0'));
    // A length of zero leaves no bytes and a null pointer, but the entry still counts as data.
    descriptor.SetData("xyz", 0);
    EXPECT_TRUE(descriptor.mIsData);
    EXPECT_EQ(descriptor.GetDataPointer(), nullptr);
    EXPECT_EQ(descriptor.GetDataLength(), 0u);
    // The zero byte in the middle shows that the given length decides, not the first terminator.
    const char bytes[] = {'a', '\0', 'b'};
    descriptor.SetData(bytes, 3);
    EXPECT_EQ(descriptor.GetDataAsString(), std::string(bytes, 3));
}

TEST_F(BasicTableTest, PresetWrapperMovesValuesBetweenRecordsAndEntries)
{
    // The wrapper works on the table itself, so no preset manager is needed for storing and
    // applying.
    BasicPresetParamWrapper wrapper(nullptr);
    PresetData preset;
    // An id without an entry is stored from the default descriptor, whose name is empty and whose
    // value is 0.5, so the record ends up under the key "".
    wrapper.StoreParameter(preset, kMissing, 0);
    EXPECT_EQ(preset.mParamValues.size(), 1u);
    EXPECT_FLOAT_EQ(preset.mParamValues[""], 0.5f);
    preset.mParamValues[""] = 0.9f;
    // In the other direction a missing id is ignored: the 0.9 goes nowhere and no entry is
    // created.
    wrapper.ApplyParameter(preset, kMissing, 0);
    EXPECT_EQ(Table().FindEntry(kMissing), nullptr);

    Add(11, "Cutoff");
    Add(12, "Name");
    preset.mParamValues["Cutoff"] = 0.75f;
    // The length has to be given, or the string would end at the zero byte and hold just "a".
    preset.mStringValues["Name"] = std::string("a\0b", 3);
    wrapper.ApplyParameter(preset, 11, 0);
    // Records are found by the entry's name. Entry 12 has a string value and no number, so it
    // receives bytes and becomes a data entry, which is why storing it below fills mStringValues.
    wrapper.ApplyParameter(preset, 12, 0);
    EXPECT_FLOAT_EQ(Table().GetDescriptor(11).mValue, 0.75f);
    EXPECT_EQ(Table().GetDescriptor(12).GetDataAsString(), std::string("a\0b", 3));

    PresetData stored;
    wrapper.StoreParameter(stored, 11, 0);
    wrapper.StoreParameter(stored, 12, 0);
    EXPECT_FLOAT_EQ(stored.mParamValues["Cutoff"], 0.75f);
    EXPECT_EQ(stored.mStringValues["Name"], std::string("a\0b", 3));
    // The list holds all ids of the table, so it can match only while the two entries of this test
    // are the only ones.
    EXPECT_EQ(wrapper.GetPresetParamIds(2, 1), (JuceVelmoraLib::PresetParamIdList {11, 12}));
    EXPECT_EQ(wrapper.GetProcessorInstance(11), -1);
}

TEST(BasicTable, InstrumentVersionsAreFixed)
{
    BasicPresetParamWrapper wrapper(nullptr);
    EXPECT_EQ(wrapper.GetInstrumentVersion(3), "2.2");
    EXPECT_EQ(wrapper.GetInstrumentVersion(6), "3.3");
    EXPECT_EQ(wrapper.GetInstrumentVersion(60), "1.1.1.1");
    // A number without a known version gives an empty string and no exception.
    EXPECT_EQ(wrapper.GetInstrumentVersion(87), "");
}

TEST(BasicServices, ManagersAreSharedByUsesAndMadeAnewAfterTheLastOneEnds)
{
    using JuceVelmoraLib::BasicMidiAssignmentManager;
    using JuceVelmoraLib::BasicPresetManager;
    // A use still alive from elsewhere would keep the managers in place, and the checks after the
    // inner scope could not hold.
    ASSERT_EQ(BasicServicesUse::GetUseCount(), 0);
    {
        // Kept on the heap so that it can be ended before second, although it was made earlier.
        auto first = std::make_unique<BasicServicesUse>();
        BasicServicesUse second;
        EXPECT_EQ(first->GetPresetManager(), second.GetPresetManager());
        EXPECT_EQ(first->GetMidiAssignmentManager(), second.GetMidiAssignmentManager());
        EXPECT_EQ(BasicServicesUse::GetUseCount(), 2);
        // The manager's wrapper is the basic one, pointing back at it; its own plug-in side passes the grid check
        // for any size, and the configuration's rule stays the usual one.
        auto* wrapper = dynamic_cast<BasicPresetParamWrapper*>(second.GetPresetManager()->GetPresetParamWrapper());
        // The cast gives null for any other wrapper type, so the test has to stop here before the
        // pointer is used.
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->GetPresetManager(), second.GetPresetManager());
        ASSERT_NE(second.GetMidiAssignmentManager()->GetAssignmentHost(), nullptr);
        EXPECT_TRUE(second.GetMidiAssignmentManager()->GetAssignmentHost()->CheckMidiAssignmentSizes(3, 7));
        EXPECT_FALSE(second.GetMidiAssignmentManager()->IsConfigLinked(3, 7));
        EXPECT_TRUE(second.GetMidiAssignmentManager()->IsConfigLinked(16, 130));
        EXPECT_FALSE(second.GetPresetManager()->IsSoundDesignModeActive());
        // A mark on the shared manager: it must survive the end of first and be gone from the
        // manager made later, which tells the same object from a new one.
        second.GetPresetManager()->SetModified(true);

        first.reset();
        EXPECT_TRUE(CSingleton<BasicPresetManager>::Exists());
        EXPECT_TRUE(CSingleton<BasicMidiAssignmentManager>::Exists());
        EXPECT_TRUE(second.GetPresetManager()->IsModified());
    }
    // Leaving the scope ended the last use, and with it both managers.
    EXPECT_FALSE(CSingleton<BasicPresetManager>::Exists());
    EXPECT_FALSE(CSingleton<BasicMidiAssignmentManager>::Exists());
    BasicServicesUse again;
    EXPECT_FALSE(again.GetPresetManager()->IsModified());
}
