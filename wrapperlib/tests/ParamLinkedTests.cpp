/*
 * Checks groups of linked parameters: an edit of one member is written to the others, complemented
 * where the reverse flags call for it. The cases vary what may drive the group: an optional link
 * parameter, the master and unidirectional flags, and a preset load in progress on the host.
 * WrittenIds gives the order of the writes, beginning with the edit itself.
 */
#include "wrapperlib/src/actions/ParamLinked.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
struct LinkedTest : ActionTest
{
    // The Xml lives only for this call, while the returned action goes on working after it.
    std::unique_ptr<ParamLinked> Make(const std::string& text)
    {
        Xml xml(text);
        return ParamLinked::Create(xml.Root(), "", resolve, &manager, &host, context);
    }
};

TEST_F(LinkedTest, GroupFollowsOnceAndReversedMembersComplement)
{
    const ParamId a = manager.AddFloat("A", Internal(1));
    const ParamId b = manager.AddFloat("B", Internal(2));
    const ParamId c = manager.AddFloat("C", Internal(3));
    auto linked = Make(
        R"(<param_linked><param name="A"/><param name="B"/><param name="C" reverse="1"/></param_linked>)");
    manager.Edit(a, 0.3f);
    EXPECT_EQ(manager.WrittenIds(), (std::vector<ParamId> {a, b, c}));
    EXPECT_FLOAT_EQ(manager.Get(b), 0.3f);
    EXPECT_FLOAT_EQ(manager.Get(c), 0.7f);
    manager.ClearLog();
    // The complement works from the reversed side too: C at 0.1 puts A at 1 - 0.1 = 0.9.
    manager.Edit(c, 0.1f);
    EXPECT_EQ(manager.WrittenIds(), (std::vector<ParamId> {c, a, b}));
    EXPECT_FLOAT_EQ(manager.Get(a), 0.9f);
    EXPECT_EQ(manager.mGestures.size(), 4u);
}

TEST_F(LinkedTest, LinkParameterAtIdZeroWritesEachMemberOnce)
{
    // Id 0 is a valid parameter id, so a link found there must not be taken for a group without a
    // link.
    const ParamId link = manager.AddFloat("Link", MakeParamId(0, 0, false));
    const ParamId a = manager.AddFloat("A", Internal(1), 0.6f);
    const ParamId b = manager.AddFloat("B", Internal(2));
    const ParamId c = manager.AddFloat("C", Internal(3));
    auto linked = Make(
        R"(<param_linked link="Link"><param name="A"/><param name="B"/><param name="C"/></param_linked>)");
    manager.Edit(a, 0.6f);
    EXPECT_EQ(manager.mWrites.size(), 1u) << "not linked yet";
    manager.ClearLog();
    // Switching the link on levels the group at once: the first member's 0.6 is written to all
    // three, each of them once.
    manager.Edit(link, 1.0f);
    EXPECT_EQ(manager.WrittenIds(), (std::vector<ParamId> {link, a, b, c}));
    EXPECT_FLOAT_EQ(manager.Get(c), 0.6f);
    manager.ClearLog();
    manager.Edit(link, 0.0f);
    EXPECT_EQ(manager.mWrites.size(), 1u);
}

TEST_F(LinkedTest, OneWayAndPresetLoadOnlyMastersDrive)
{
    const ParamId m = manager.AddFloat("M", Internal(1));
    const ParamId f = manager.AddFloat("F", Internal(2));
    auto linked = Make(
        R"(<param_linked unidirectional="1"><param name="M" master="1"/><param name="F"/></param_linked>)");
    manager.Edit(f, 0.4f);
    EXPECT_FLOAT_EQ(manager.Get(m), 0.0f);
    manager.Edit(m, 0.2f);
    EXPECT_FLOAT_EQ(manager.Get(f), 0.2f);

    // The one-way group is still alive here, so both groups hear the edits below.
    auto both = Make(R"(<param_linked><param name="M" master="1"/><param name="F"/></param_linked>)");
    host.mPresets.mLoading = true;
    manager.ClearLog();
    // During the load F is no master, so its 0.9 does not reach M.
    manager.Edit(f, 0.9f, 4);
    EXPECT_FLOAT_EQ(manager.Get(m), 0.2f);
    // M already holds 0.2, so the notification is delivered directly; as the master it still pulls
    // F back from 0.9.
    both->ParamChangedNotification(m, ParamValue(0.2f), 4);
    EXPECT_FLOAT_EQ(manager.Get(f), 0.2f);
    EXPECT_TRUE(manager.mGestures.empty());
}

TEST_F(LinkedTest, CreationRules)
{
    manager.AddFloat("Vst", MakeParamId(0, 9, false));
    // X is no known parameter, yet nothing is thrown: the attribute ends creation with a null
    // result before the members matter.
    EXPECT_EQ(Make(R"(<param_linked tonarium="true"><param name="X"/></param_linked>)"), nullptr);
    EXPECT_EQ(ErrorOf([&] { Make(R"(<param_linked tonarium="false"/>)"); }),
              "[ParamLinked] Found no parameters to link ");
    EXPECT_EQ(ErrorOf([&] { Make(R"(<param_linked><param name="Vst"/></param_linked>)"); }),
              "ParamLinked must be used with internal parameters only");
}
} // namespace
