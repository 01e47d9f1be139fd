/*
 * Tests two objects that tie parameters together: CustomablePresetParam, whose selector writes
 * stored presets into a group, and DiscreteParamSwapper, which links a target to the proxy its
 * selector picks. Both are built from XML and given the fake manager, then driven by manager.Edit,
 * with the results read back through manager.Get. Values carry over from one edit to the next, so
 * the steps inside a test can't be reordered. The creation tests compare error texts and check
 * that a failed Create leaves no listeners registered.
 */
#include "wrapperlib/src/Params/CustomablePresetParam.h"
#include "wrapperlib/src/Params/DiscreteParamSwapper.h"

#include "basictools/CException.h"
#include "basictools/xml_tools.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"
#include "wrapperlib/tests/ParamObjectFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using namespace WrapperLib;

namespace
{
struct TestShared : JuceVelmoraLib::BasicShared
{
    JuceVelmoraLib::DeclarativeUI::Signals* GetSignalsOf(const std::string&) override { return nullptr; }
    JuceVelmoraLib::DeclarativeUI::Slots* GetSlotsOf(const std::string&) override { return nullptr; }
};

// Returns the error text without the part from the last '(' onward. The search runs from the end
// because messages hold parentheses of their own, such as "Attribute (name) required not defined".
// Other exception types pass through and fail the test.
std::string ErrorOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Velmora::CException& error)
    {
        const std::string text = error.what();
        return text.substr(0, text.rfind('('));
    }
    return "no exception";
}

// Selector "Preset" with 4 items, group A B C, lock "Lock".
struct CustomableFixture : ::testing::Test
{
    CustomableFixture()
    {
        // With four items, the tests reach item 0 with 0.1, item 1 with 0.3, item 2 with 0.6 and
        // item 3 with 1.0.
        preset = manager.Add("Preset", MakeParamId(0, 1, true), {"P0", "P1", "P2", "User"});
        a = manager.Add("A", MakeParamId(0, 2, true));
        b = manager.Add("B", MakeParamId(0, 3, true));
        c = manager.Add("C", MakeParamId(0, 4, true));
        lock = manager.Add("Lock", MakeParamId(0, 5, true));
        shared.mDoubleConstants["HALF"] = 0.5;
    }
    std::unique_ptr<CustomablePresetParam> Create(const std::string& xml)
    {
        // Held in a member so that the XML tree outlives this call; the next Create replaces it.
        document = xml_tools::LoadXmlFromString(xml, false);
        return CustomablePresetParam::Create(
            *document->mRoot, [this](const std::string& name) { return manager.Resolve(name); }, &manager, shared);
    }
    void ExpectGroup(float va, float vb, float vc)
    {
        EXPECT_FLOAT_EQ(manager.Get(a), va);
        EXPECT_FLOAT_EQ(manager.Get(b), vb);
        EXPECT_FLOAT_EQ(manager.Get(c), vc);
    }

    // Created objects are given this manager's address. Tests keep them in locals, which are
    // destroyed before the fixture's members.
    paramtest::FakeManager manager;
    TestShared shared;
    std::unique_ptr<xml_tools::XmlDocument> document;
    ParamId preset, a, b, c, lock;
};

// The first three presets cover the ways to write values. An empty piece between commas is
// skipped, so "0.1, 0.2,,0.3" gives three numbers, and "HALF,HALF*2,0" evaluates to 0.5, 1 and 0.
// The all-ones preset belongs to the last item, which restores the user values instead of applying
// it.
const char* kCustomable = R"(<customablepresetparam>
  <preset_param name="Preset"/>
  <param name="A"/><param name="B"/><param name="C"/>
  <lock_param name="Lock"/>
  <preset values="0.1, 0.2,,0.3"/>
  <preset values="HALF,HALF*2,0"/>
  <preset><value value="0.7"/><value value="0.8"/><value value="0.9"/></preset>
  <preset values="1,1,1"/>
</customablepresetparam>)";
} // namespace

TEST_F(CustomableFixture, ItemsApplyPresetsAndLastItemRestoresUserValues)
{
    auto action = Create(kCustomable);
    ASSERT_EQ(action->GetItemCount(), 4);
    manager.Edit(preset, 0.0f + 0.3f); // item 1
    ExpectGroup(0.5f, 1.0f, 0.0f);
    manager.Edit(preset, 0.6f); // item 2
    ExpectGroup(0.7f, 0.8f, 0.9f);
    manager.Edit(preset, 0.1f); // item 0
    ExpectGroup(0.1f, 0.2f, 0.3f);

    // A hand edit stores the user values and moves the selector to its last item.
    manager.Edit(b, 0.42f);
    EXPECT_FLOAT_EQ(manager.Get(preset), 1.0f);
    // The whole group is stored, not just the edited parameter: 0.1 and 0.3 are still the values
    // that item 0 applied.
    EXPECT_EQ(action->GetUserValues(), std::vector<float>({0.1f, 0.42f, 0.3f}));

    manager.Edit(preset, 0.3f);
    ExpectGroup(0.5f, 1.0f, 0.0f);
    manager.Edit(preset, 1.0f);
    ExpectGroup(0.1f, 0.42f, 0.3f);
}

TEST_F(CustomableFixture, LockLoadsAndUndo)
{
    auto action = Create(kCustomable);
    // The lock is on at 0.5 and off at 0.49. While it is on, a selector change leaves the group at
    // its initial zeros.
    manager.Edit(lock, 0.5f);
    EXPECT_TRUE(action->IsLocked());
    manager.Edit(preset, 0.3f);
    ExpectGroup(0.0f, 0.0f, 0.0f);
    manager.Edit(lock, 0.49f);
    EXPECT_FALSE(action->IsLocked());
    manager.Edit(preset, 0.6f);
    ExpectGroup(0.7f, 0.8f, 0.9f);

    // A preset load captures the group instead of applying.
    manager.mLoading = true;
    manager.Edit(preset, 0.1f);
    ExpectGroup(0.7f, 0.8f, 0.9f);
    EXPECT_EQ(action->GetUserValues(), std::vector<float>({0.7f, 0.8f, 0.9f}));
    manager.mLoading = false;
    // An edit with source 4 updates the stored user value but leaves the selector at 0.1, where an
    // edit without a source argument moves it to the last item.
    manager.Edit(a, 0.25f, 4);
    EXPECT_FLOAT_EQ(manager.Get(preset), 0.1f);
    EXPECT_FLOAT_EQ(action->GetUserValues()[0], 0.25f);

    // During an undo the selector moves without applying its preset, so A keeps 0.25 from the edit
    // above instead of taking item 1's 0.5.
    manager.mUndo = true;
    manager.Edit(preset, 0.3f);
    ExpectGroup(0.25f, 0.8f, 0.9f);
}

TEST_F(CustomableFixture, ClearOnLoadAndNoRecall)
{
    // Three presets are enough for four items, since the last item needs none of its own.
    auto action = Create(R"(<customablepresetparam no-recall="1" clear-recall-values-on-preset-loading="true">
      <preset_param name="Preset"/><param name="A"/>
      <preset values="0.1"/><preset values="0.2"/><preset values="0.3"/></customablepresetparam>)");
    manager.Edit(a, 0.6f);
    // The edit still moves the selector to its last item, but the stored value stays 0. Going to
    // item 0 and back therefore leaves A at 0.1 instead of returning it to 0.6.
    EXPECT_FLOAT_EQ(manager.Get(preset), 1.0f);
    EXPECT_FLOAT_EQ(action->GetUserValues()[0], 0.0f);
    manager.Edit(preset, 0.0f);
    manager.Edit(preset, 1.0f);
    EXPECT_FLOAT_EQ(manager.Get(a), 0.1f);
    manager.mLoading = true;
    manager.Edit(a, 0.9f);
    EXPECT_FLOAT_EQ(action->GetUserValues()[0], 0.0f);
}

TEST_F(CustomableFixture, CreationErrors)
{
    // Plain is added without an item list and Empty with an explicitly empty one; both must be
    // refused as selectors.
    manager.Add("Plain", MakeParamId(0, 6, true));
    manager.Add("Empty", MakeParamId(0, 7, true), {});
    // Some documents have more than one thing wrong, so the table also fixes the order of the
    // checks: a selector that isn't discrete is reported before the missing presets.
    const struct
    {
        const char* xml;
        const char* error;
    } cases[] = {
        {"<c><param name=\"A\"/></c>", "[CustomablePresetParam] should declare one preset_param node"},
        {"<c><preset_param name=\"Plain\"/></c>", "[CustomablePresetParam] preset param must be discrete"},
        {"<c><preset_param name=\"Empty\"/></c>", "[CustomablePresetParam] preset param must be discrete"},
        {"<c><preset_param name=\"Preset\"/><param name=\"A\"/><preset values=\"1\"/><preset values=\"1\"/></c>",
         "[CustomablePresetParam] not enough preset nodes were given"},
        {"<c><preset_param name=\"Preset\"/><param name=\"A\"/><preset values=\"1\"/><preset values=\"1,2\"/>"
         "<preset values=\"1\"/></c>",
         "[CustomablePresetParam] not enough or too many values given in preset node according to the number of "
         "affected parameter given"},
        {"<c><preset_param/></c>", "Attribute (name) required not defined"},
        {"<c><preset_param name=\"Preset\"/><param name=\"A\"/><preset><value/></preset></c>",
         "Attribute (value) required not defined"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { Create(c.xml); }), c.error) << c.xml;
    // A failed creation leaves no registration behind.
    EXPECT_EQ(manager.mNotifier.FindListeners(preset, false), nullptr);
    EXPECT_EQ(manager.mNotifier.FindListeners(a, false), nullptr);
    // Extra presets are accepted.
    EXPECT_NO_THROW(Create("<c><preset_param name=\"Preset\"/><param name=\"A\"/><preset values=\"1\"/>"
                           "<preset values=\"1\"/><preset values=\"1\"/><preset values=\"1\"/><preset "
                           "values=\"1\"/></c>"));
}

namespace
{
struct SwapperFixture : ::testing::Test
{
    SwapperFixture()
    {
        // Three items, so 0.5 picks item 1 and 1.0 picks item 2. Each item pairs with the proxy at
        // the same position in the XML.
        selector = manager.Add("Sel", MakeParamId(0, 1, true), {"X", "Y", "Z"});
        target = manager.Add("Target", MakeParamId(0, 2, false));
        p0 = manager.Add("P0", MakeParamId(0, 3, true));
        p1 = manager.Add("P1", MakeParamId(0, 4, true));
        p2 = manager.Add("P2", MakeParamId(0, 5, true));
        // Made with false, like Target. The creation test uses it as a proxy to provoke the error
        // about more than one vst parameter.
        manager.Add("Vst", MakeParamId(0, 6, false));
        // Create passes the name KIND, and the expected text "ParamForcer (swapper)" shows that it
        // is looked up in these constants.
        shared.mStringConstants["KIND"] = "swapper";
    }
    std::unique_ptr<DiscreteParamSwapper> Create(const std::string& xml, const std::string& name = "KIND")
    {
        document = xml_tools::LoadXmlFromString(xml, false);
        return DiscreteParamSwapper::Create(
            *document->mRoot, name, [this](const std::string& n) { return manager.Resolve(n); }, &manager, shared);
    }

    paramtest::FakeManager manager;
    TestShared shared;
    std::unique_ptr<xml_tools::XmlDocument> document;
    ParamId selector, target, p0, p1, p2;
};

const char* kSwapper = R"(<discrete_param_swapper selector_param="Sel" target_param="Target">
  <proxy_param title="P0"/><proxy_param title="P1"/><proxy_param title="P2"/></discrete_param_swapper>)";
} // namespace

TEST_F(SwapperFixture, SelectedProxyAndTargetMirrorEachOther)
{
    auto swapper = Create(kSwapper);
    EXPECT_EQ(swapper->GetChangeSource(), 13);
    manager.Edit(p0, 0.3f);
    EXPECT_FLOAT_EQ(manager.Get(target), 0.3f);
    manager.Edit(target, 0.4f);
    EXPECT_FLOAT_EQ(manager.Get(p0), 0.4f);

    manager.Edit(p2, 0.9f); // not selected
    EXPECT_FLOAT_EQ(manager.Get(target), 0.4f);
    EXPECT_FLOAT_EQ(manager.Get(p0), 0.4f);

    manager.Edit(selector, 0.5f); // item 1
    EXPECT_EQ(swapper->GetCurrentIndex(), 1);
    // A selector change copies the target into the newly selected proxy, never the reverse, so the
    // target doesn't jump when the selector moves.
    EXPECT_FLOAT_EQ(manager.Get(p1), 0.4f);
    EXPECT_FLOAT_EQ(manager.Get(target), 0.4f);
    manager.Edit(p1, 0.6f);
    EXPECT_FLOAT_EQ(manager.Get(target), 0.6f);
    EXPECT_FLOAT_EQ(manager.Get(p0), 0.4f);

    manager.Edit(selector, 1.0f);
    EXPECT_EQ(swapper->GetCurrentIndex(), 2);
    // P2 loses the 0.9 it was given while unselected and takes the target's 0.6.
    EXPECT_FLOAT_EQ(manager.Get(p2), 0.6f);
    // Its own writes come back with its own source and are ignored.
    manager.Edit(target, 0.1f, swapper->GetChangeSource());
    EXPECT_FLOAT_EQ(manager.Get(p2), 0.6f);
}

TEST_F(SwapperFixture, CreationErrors)
{
    // The first two documents also lack proxies, yet the unknown name is what gets reported, so
    // names are resolved before proxies are counted. The Vst case has known names and the right
    // count, which lets it reach the vst check.
    const struct
    {
        const char* xml;
        const char* error;
    } cases[] = {
        {"<d selector_param=\"Nope\" target_param=\"Target\"/>",
         "[DISCRETE PARAM SWAPPER] Selector: Unknown Param ID: Nope"},
        {"<d selector_param=\"Sel\" target_param=\"Nope\"/>",
         "[DISCRETE PARAM SWAPPER] Target: Unknown Param ID: Nope"},
        {"<d selector_param=\"Sel\" target_param=\"Target\"><proxy_param title=\"Nope\"/></d>",
         "[DISCRETE PARAM SWAPPER]  One of the Proxy Params ID undefined"},
        {"<d selector_param=\"Sel\" target_param=\"Target\"><proxy_param title=\"P0\"/><proxy_param title=\"P1\"/></d>",
         "[DISCRETE PARAM SWAPPER] You should specify as much proxy_param (2) as items number in selector_param (3)"},
        {"<d selector_param=\"Sel\" target_param=\"Target\"><proxy_param title=\"P0\"/><proxy_param title=\"Vst\"/>"
         "<proxy_param title=\"P2\"/></d>",
         "ParamForcer (swapper) : Only one param should be vst (usualy the param used by engine), others should be "
         "internal"},
        {"<d target_param=\"Target\"/>", "Attribute (selector_param) required not defined"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf([&] { Create(c.xml); }), c.error) << c.xml;
    EXPECT_EQ(manager.mNotifier.FindListeners(selector, false), nullptr);
}
