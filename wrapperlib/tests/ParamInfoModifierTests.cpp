/*
 * Checks the action that gives a destination parameter another name, mapping, unit and default for
 * each item of a list parameter: selecting item k applies the k-th child element. The manager
 * writes what is applied into mCalls as text, in the order it happens, and the tests compare that
 * text. ClearLog before an edit leaves only the calls of that edit, so an attribute that a child
 * lacks shows as a missing entry.
 */
#include "wrapperlib/src/actions/ParamInfoModifier.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/tests/ActionsFixture.h"

#include "testkit/ScopedDecimalComma.h"
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace actiontest;

namespace
{
TEST_F(ActionTest, InfoModifierPicksTheStoredItem)
{
    const ParamId dest = manager.AddFloat("Dest", Internal(50));
    // Sizes start at 2 because item k is stored as k / (n - 1), which divides by zero for a single
    // item. Running through the sizes up to 40 exposes an index that is lost to rounding for some
    // divisors only.
    for (int n = 2; n <= 40; ++n)
    {
        std::vector<std::string> items;
        std::string children;
        for (int k = 0; k < n; ++k)
        {
            items.push_back("i" + std::to_string(k));
            children += "<child name=\"N" + std::to_string(k) + "\"/>";
        }
        // Each size gets a source of its own, with ids 102 to 140, clear of the destination's 50.
        const ParamId source = manager.AddList("Src" + std::to_string(n), Internal(100 + n), items);
        Xml xml("<param_info_modifier src=\"Src" + std::to_string(n) + "\" dest=\"Dest\">" + children +
                "</param_info_modifier>");
        auto action = ParamInfoModifier::Create(xml.Root(), "", resolve, &manager, context);
        for (int k = 0; k < n; ++k)
        {
            manager.ClearLog();
            // With n = 5, item 3 is sent as 3 / 4 = 0.75 and must lead back to child N3.
            manager.Edit(source, static_cast<float>(k) / static_cast<float>(n - 1));
            ASSERT_EQ(manager.mCalls.size(), 1u);
            EXPECT_EQ(manager.mCalls[0], "name " + std::to_string(dest) + " N" + std::to_string(k)) << n << " " << k;
        }
    }
}

TEST_F(ActionTest, InfoModifierAppliesInOrderAndKeepsWhatAnItemLacks)
{
    const ParamId source = manager.AddList("Src", Internal(1), {"a", "b", "c"});
    const ParamId dest = manager.AddFloat("Dest", Internal(2));
    Xml xml(R"(<param_info_modifier src="Src" dest="Dest">
        <child name="Cut" unit="Hz" mapping="linear" mapping-min="0" mapping-max="100" defaultvalmapped="25" reset_on_change="0"/>
        <child name="Res"/><child name="Extra" defaultvalnorm="0.5"/></param_info_modifier>)");
    auto action = ParamInfoModifier::Create(xml.Root(), "", resolve, &manager, context);
    manager.Edit(source, 0.0f);
    const std::string d = std::to_string(dest);
    // The mapping goes in ahead of the default, which is given in mapped units: 25 on the linear
    // range 0 to 100 becomes the stored 0.25.
    EXPECT_EQ(manager.mCalls, (std::vector<std::string> {"name " + d + " Cut", "mapping " + d, "unit " + d + " Hz",
                                                         "float " + d + " 0.250000"}));
    EXPECT_FLOAT_EQ(manager.Get(dest), 0.25f) << "reset_on_change counts by presence";
    manager.ClearLog();
    // Of three items, 0.5 is the second. Its child has a name only, so neither mapping, unit nor
    // value is touched.
    manager.Edit(source, 0.5f);
    EXPECT_EQ(manager.mCalls, (std::vector<std::string> {"name " + d + " Res"}));

    // A mapped default needs the child's own mapping to be converted, and the lack of one is
    // reported at creation, before any item is selected.
    Xml bad(
        R"(<param_info_modifier src="Src" dest="Dest"><child name="X" defaultvalmapped="1"/></param_info_modifier>)");
    EXPECT_EQ(ErrorOf([&] { ParamInfoModifier::Create(bad.Root(), "", resolve, &manager, context); }),
              "Param X: can't defaultvalmapped without a mapping.");
    Xml node(R"(<param_info_modifier src="Src" dest="Dest"><kid name="X"/></param_info_modifier>)");
    EXPECT_EQ(ErrorOf([&] { ParamInfoModifier::Create(node.Root(), "", resolve, &manager, context); }),
              "[DISCRETE PARAM CONVERTER] Unknown node kid");
}
} // namespace

// Many Linux hosts set a locale with a decimal comma; the defaults must still read 25.5 and 0.5, not 25 and 0.
TEST_F(ActionTest, InfoModifierDefaultsReadTheSameInAHostLocaleWithADecimalComma)
{
    testkit::ScopedDecimalComma comma;
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    const ParamId source = manager.AddList("Src", Internal(1), {"a", "b"});
    const ParamId dest = manager.AddFloat("Dest", Internal(2));
    Xml xml(R"(<param_info_modifier src="Src" dest="Dest">
        <child name="Cut" mapping="linear" mapping-min="0" mapping-max="100" defaultvalmapped="25.5" reset_on_change="0"/>
        <child name="Extra" defaultvalnorm="0.5" reset_on_change="0"/></param_info_modifier>)");
    auto action = ParamInfoModifier::Create(xml.Root(), "", resolve, &manager, context);
    manager.Edit(source, 0.0f);
    EXPECT_FLOAT_EQ(manager.Get(dest), 0.255f);
    // Of two items, 1.0 is the second. Its defaultvalnorm is already normalized and is written as
    // it stands, with no mapping involved.
    manager.Edit(source, 1.0f);
    EXPECT_FLOAT_EQ(manager.Get(dest), 0.5f);
}
