/*
 * Feeds small attribute texts through the XML readers of ShadowEffect and checks the resulting
 * fields or the error text. Read applies the drop shadow reader to a copy of a starting effect, so
 * tests can tell values that were set from values that were kept. DescriptionContext supplies the
 * variables used in the expressions.
 */
#include "jucevelmoralib/src/graphics/ShadowEffect.h"

#include "jucevelmoralib/tests/DescriptionNodes.h"
#include "testkit/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <string>

using JuceVelmoraLib::ShadowEffect;

namespace
{
using Context = jvltest::DescriptionContext;
using Nodes = jvltest::DescriptionNodes;

ShadowEffect Read(const Nodes& nodes, const ShadowEffect& start = {})
{
    ShadowEffect effect = start;
    ShadowEffect::InitDropShadowFromXML(effect, nodes.Element(), nodes.Style(), Context(), "bar-");
    return effect;
}
} // namespace

TEST(ShadowEffectXml, ReadsTheGroupUnderItsPrefixWithStyleFallback)
{
    const Nodes nodes(
        R"(bar-drop-shadow="${ON}" bar-drop-shadow-color="#80FF8000" bar-drop-shadow-offset="GAP-2, GAP")",
        R"(bar-drop-shadow-radius="GAP*2" bar-drop-shadow-offset="9,9")");
    // GAP is 5 in the context: the radius GAP*2 gives 10 and the offset "GAP-2, GAP" gives 3 and
    // 5. The radius is found in the style because the element has none.
    const auto effect = Read(nodes);
    EXPECT_TRUE(effect.mEnabled);
    EXPECT_EQ(effect.mColour.getARGB(), 0x80FF8000u);
    EXPECT_FLOAT_EQ(effect.mRadius, 10.0f);
    EXPECT_EQ(effect.mOffsetX, 3) << "the element's own offset wins over its style's";
    EXPECT_EQ(effect.mOffsetY, 5);
    EXPECT_FALSE(effect.mInner);

    ShadowEffect inner;
    // A null style is accepted. The temporary Nodes lives until the call is over, long enough for
    // its element to be read.
    ShadowEffect::InitInnerShadowFromXML(inner, Nodes(R"(k-inner-shadow="true" k-inner-shadow-radius="2")").Element(),
                                         nullptr, Context(), "k-");
    EXPECT_TRUE(inner.mEnabled);
    EXPECT_FLOAT_EQ(inner.mRadius, 2.0f);
}

TEST(ShadowEffectXml, AbsentAttributesKeepValuesButTheSwitchTurnsOff)
{
    ShadowEffect start;
    start.mEnabled = true;
    start.mColour = juce::Colour(0xff123456);
    start.mRadius = 3.0f;
    start.mOffsetX = 1;
    start.mOffsetY = 2;
    // An attribute that is present but empty counts as absent. The start is enabled, so the switch
    // falling back to off is visible.
    for (const char* element : {"", R"(bar-drop-shadow-offset="")"})
    {
        const auto effect = Read(Nodes(element), start);
        EXPECT_FALSE(effect.mEnabled) << "a knob without the switch keeps its shadow off";
        EXPECT_EQ(effect.mColour, start.mColour);
        EXPECT_FLOAT_EQ(effect.mRadius, 3.0f);
        EXPECT_EQ(effect.mOffsetX, 1);
        EXPECT_EQ(effect.mOffsetY, 2);
    }
}

TEST(ShadowEffectXml, OffsetTexts)
{
    struct Case
    {
        const char* offset;
        int x;
        int y;
        std::string error;
    };
    // Ends at the opening quote; the cases append the offending text and the closing quote with
    // its dot.
    const std::string wrong = "[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"";
    // Empty pieces between commas are skipped, and exactly two must remain. Fractions are cut
    // toward zero, so -3.9 becomes -3. "${ONE}" is quoted as 7 because variables are expanded
    // before the count is checked.
    const Case cases[] = {
        {"2,,3", 2, 3, ""},
        {",2,3,", 2, 3, ""},
        {"${PAIR}", 4, 6, ""},
        {"2.9,-3.9", 2, -3, ""},
        {"4", 0, 0, wrong + "4\"."},
        {"${ONE}", 0, 0, wrong + "7\"."},
        {"1,2,3", 0, 0, wrong + "1,2,3\"."},
        {",,", 0, 0, wrong + ",,\"."},
        {"10000000000,0", 0, 0, "attribute bar-drop-shadow-offset too big: 10000000000.000000 (max 2147483647)"},
    };
    for (const auto& c : cases)
    {
        const Nodes nodes(std::string("bar-drop-shadow-offset=\"") + c.offset + "\"");
        if (c.error.empty())
        {
            const auto effect = Read(nodes);
            EXPECT_EQ(effect.mOffsetX, c.x) << c.offset;
            EXPECT_EQ(effect.mOffsetY, c.y) << c.offset;
        }
        else
            EXPECT_EQ(testkit::MessageOf([&] { Read(nodes); }), c.error) << c.offset;
    }
}
