/*
 * Builds forcer and proxy actions from small XML texts, edits one parameter through the fixture's
 * manager, and reads the outcome from the parameter values and from the write log mWrites. The
 * edit itself is the first entry of that log and the action's answers follow it, so the asserted
 * sizes also limit how far an action may react to its own writes. The created action stays in a
 * local while the edits run. Refused XML is checked through ErrorOf, by the whole message or by a
 * part of it.
 */
#include "wrapperlib/src/actions/ParamForcer.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include "testkit/ScopedDecimalComma.h"
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
// Counts the notifications of the parameters it listens to.
struct Spy : IParamListener
{
    void ParamChangedNotification(ParamId id, const ParamValue& value, int source) override
    {
        // The braces fill Write in the order source, id, value, which is not the order of the
        // parameters above.
        mSeen.push_back({source, id, value});
    }
    std::vector<Write> mSeen;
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

    // Two writes are expected: the edit to 0.8 and the forced 0.25. A third would mean that the
    // forcer answered its own write.
    manager.Edit(a, 0.8f);
    ASSERT_EQ(manager.mWrites.size(), 2u);
    EXPECT_EQ(manager.mWrites[1].mSource, forcer->GetChangeSource());
    EXPECT_EQ(manager.mWrites[1].mId, a);
    EXPECT_FLOAT_EQ(manager.Get(a), 0.25f);
    // B is listed in the same forcer but was not edited, so it keeps its 0: the force lands on the
    // parameter that changed, not on the whole list.
    EXPECT_FLOAT_EQ(manager.Get(b), 0.0f);
    ASSERT_EQ(spy.mSeen.size(), 2u);
    // The forced write happens inside the notification of the edit, so the spy may hear the two in
    // either order; only the presence of the forcer's source is required.
    EXPECT_TRUE(spy.mSeen[0].mSource == forcer->GetChangeSource() || spy.mSeen[1].mSource == forcer->GetChangeSource());
}

TEST_F(ForcerTest, ValueRulesAndDistinctChangeSources)
{
    manager.AddFloat("A", Internal(1));
    EXPECT_EQ(ErrorOf([&] {
                  Xml x(R"(<param_forcer val="1.5"/>)");
                  ParamForcer::Create(x.Root(), "", resolve, &manager, context);
              }),
              "ParamForcer: val attribute's value must be 0 <= x <= 1, but is 1.500000");
    EXPECT_NE(ErrorOf([&] {
                  Xml x(R"(<param_forcer val="-0.1"/>)");
                  ParamForcer::Create(x.Root(), "", resolve, &manager, context);
              }).find("must be 0 <= x <= 1"),
              std::string::npos);
    EXPECT_EQ(ErrorOf([&] {
                  Xml x(R"(<param_forcer/>)");
                  ParamForcer::Create(x.Root(), "", resolve, &manager, context);
              }),
              "ParamForcer: you must specify a val ");
    EXPECT_EQ(ErrorOf([&] {
                  Xml x(R"(<param_forcer val="0"><multiple_params param="Nope"/></param_forcer>)");
                  ParamForcer::Create(x.Root(), "", resolve, &manager, context);
              }),
              "ParamForcer: unknown param ");

    // A val that is no number is not refused but reads as 0, which the edit below shows by ending
    // at 0.
    Xml word(R"(<param_forcer val="abc"><multiple_params param="A"/></param_forcer>)");
    Xml empty(R"(<param_forcer val="0"/>)");
    auto first = ParamForcer::Create(word.Root(), "", resolve, &manager, context);
    auto second = ParamForcer::Create(empty.Root(), "", resolve, &manager, context);
    // Forcers made one after the other get consecutive change sources, so the writes of one can be
    // told from those of the other.
    EXPECT_EQ(first->GetChangeSource(), 13);
    EXPECT_EQ(second->GetChangeSource(), 14);
    manager.Edit(Internal(1), 0.6f);
    EXPECT_FLOAT_EQ(manager.Get(Internal(1)), 0.0f);

    // Two forcers of one parameter settle instead of bouncing for ever.
    Xml other(R"(<param_forcer val="0"><multiple_params param="A"/></param_forcer>)");
    auto third = ParamForcer::Create(other.Root(), "", resolve, &manager, context);
    manager.ClearLog();
    manager.Edit(Internal(1), 0.6f);
    // At most the edit and one write from each of the two forcers on A: 1 + 2 = 3.
    EXPECT_LE(manager.mWrites.size(), 3u);
    EXPECT_FLOAT_EQ(manager.Get(Internal(1)), 0.0f);
}

TEST_F(ForcerTest, ProxyMirrorsOnceWithoutBouncing)
{
    const ParamId vst = manager.AddFloat("Vst", MakeParamId(0, 5, false));
    const ParamId i1 = manager.AddFloat("I1", Internal(1));
    const ParamId i2 = manager.AddFloat("I2", Internal(2));
    Xml xml(
        R"(<proxy_param><multiple_params param="Vst"/><multiple_params param="I1"/><multiple_params param="I2"/></proxy_param>)");
    auto proxy = ProxyParam::Create(xml.Root(), "proxy_param", resolve, &manager, context);

    manager.Edit(i1, 0.4f);
    // The log holds the edited I1, then the other members in the order of the XML. A fourth entry
    // would be a mirrored write that was mirrored again.
    ASSERT_EQ(manager.mWrites.size(), 3u);
    EXPECT_EQ(manager.mWrites[1].mId, vst);
    EXPECT_EQ(manager.mWrites[2].mId, i2);
    EXPECT_FLOAT_EQ(manager.Get(vst), 0.4f);
    EXPECT_FLOAT_EQ(manager.Get(i2), 0.4f);

    manager.AddFloat("Vst2", MakeParamId(0, 6, false));
    // Vst and Vst2 are both made without the internal flag, and a proxy takes only one such
    // member.
    Xml two(
        R"(<proxy_param><multiple_params param="Vst"/><multiple_params param="I1"/><multiple_params param="Vst2"/></proxy_param>)");
    EXPECT_EQ(
        ErrorOf([&] { ProxyParam::Create(two.Root(), "", resolve, &manager, context); }),
        "ParamForcer: Only one param should be vst(usualy the param used by engine) , others should be internal ");
}
} // namespace

// Many Linux hosts set a locale with a decimal comma; the forced value must still read 0.25, not 0.
TEST_F(ForcerTest, TheValueReadsTheSameInAHostLocaleWithADecimalComma)
{
    // The locale has to be in force before Create, because val is parsed and range-checked there.
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    const ParamId a = manager.AddFloat("A", Internal(1));
    Xml xml(R"(<param_forcer val="0.25"><multiple_params param="A"/></param_forcer>)");
    auto forcer = ParamForcer::Create(xml.Root(), "param_forcer", resolve, &manager, context);
    manager.Edit(a, 0.8f);
    EXPECT_FLOAT_EQ(manager.Get(a), 0.25f);
}
