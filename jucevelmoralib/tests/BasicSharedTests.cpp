/*
 * Checks how BasicShared stores constants, substitutes them into text and finds the two ends of a
 * connector. Constants enter by name, and their values come back through substitution, which also
 * runs over connector attributes before the named component is looked up. A small context stands
 * in for the real components and knows one signal source and one slot target. Errors arrive as
 * exceptions, and since their full text is compared, a changed wording fails these tests.
 */
#include "basictools/CException.h"
#include "testkit/ExceptionMessage.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <functional>

namespace
{
using JuceVelmoraLib::DeclarativeUI::Signals;
using JuceVelmoraLib::DeclarativeUI::Slots;

// Each lookup knows a single name and answers null for every other one. That null is what leads to
// the "not found" errors for "ghost" below.
struct Context : JuceVelmoraLib::BasicShared
{
    Signals* GetSignalsOf(const std::string& name) override { return name == "knob" ? &mSignals : nullptr; }
    Slots* GetSlotsOf(const std::string& name) override { return name == "label" ? &mSlots : nullptr; }
    Signals mSignals;
    Slots mSlots;
};

using testkit::MessageOf;

// Keeps the text and the parsed document together, because rapidxml parses in place and its nodes
// point into mText. A node is valid only as long as its Element lives.
class Element
{
public:
    explicit Element(std::string text) : mText(std::move(text))
    {
        mText.push_back('\0');
        mDocument.parse<0>(mText.data());
    }
    const rapidxml::xml_node<char>* Node() const { return mDocument.first_node(); }

private:
    std::string mText;
    rapidxml::xml_document<char> mDocument;
};
} // namespace

TEST(BasicSharedTests, StartsEmptyWithSyntaxVersionOne)
{
    const Context context;
    EXPECT_EQ(context.mSyntaxVersion, 1);
    EXPECT_FALSE(context.mDollarSyntax);
    EXPECT_TRUE(context.mStringConstants.empty());
    // With no IS_USING_PLAYLISTS constant the answer is yes; only a stored 0.0 turns it off.
    EXPECT_TRUE(context.IsUsingPlaylists());
}

TEST(BasicSharedTests, StringConstantNamesMayNotContainEachOtherWithoutDollarSyntax)
{
    Context bare;
    EXPECT_TRUE(bare.AddStringConstant("COLOR", "red", false));
    // Bare names are replaced wherever they occur in a text, so COL would also match inside COLOR.
    // The check works in both directions: the new name may be the shorter or the longer one.
    EXPECT_EQ(MessageOf([&] { bare.AddStringConstant("COL", "x", false); }),
              "Conflict in constant names (one is a substring of the other): COL vs COLOR ");
    // The true flag excuses a name that exists already, not one that overlaps another.
    EXPECT_EQ(MessageOf([&] { bare.AddStringConstant("COLORS", "x", true); }),
              "Conflict in constant names (one is a substring of the other): COLORS vs COLOR ");
    EXPECT_EQ(MessageOf([&] { bare.AddStringConstant("COLOR", "blue", false); }),
              "String constant COLOR already exists !");
    // With the flag a repeated name returns false and the first value stays.
    EXPECT_FALSE(bare.AddStringConstant("COLOR", "blue", true));
    EXPECT_EQ(bare.mStringConstants.at("COLOR"), "red");

    Context dollar;
    dollar.mDollarSyntax = true;
    EXPECT_TRUE(dollar.AddStringConstant("COLOR", "red", false));
    // The ${...} marks show where a name ends, so overlapping names are fine here. An exact repeat
    // still throws.
    EXPECT_TRUE(dollar.AddStringConstant("COL", "x", false));
    EXPECT_EQ(MessageOf([&] { dollar.AddStringConstant("COL", "y", false); }), "String constant COL already exists !");
}

TEST(BasicSharedTests, ColourAndDoubleConstants)
{
    Context context;
    EXPECT_TRUE(context.AddColourConstant("BG", 0xFF102030u, false));
    EXPECT_FALSE(context.AddColourConstant("BG", 0u, true));
    EXPECT_EQ(context.mColourConstants.at("BG"), 0xFF102030u);
    EXPECT_EQ(MessageOf([&] { context.AddColourConstant("BG", 0u, false); }), "Color constant BG already exists !");

    EXPECT_TRUE(context.AddDoubleConstant("IS_USING_PLAYLISTS", 1.0, false));
    EXPECT_TRUE(context.IsUsingPlaylists());
    EXPECT_FALSE(context.AddDoubleConstant("IS_USING_PLAYLISTS", 0.0, true));
    EXPECT_EQ(MessageOf([&] { context.AddDoubleConstant("IS_USING_PLAYLISTS", 0.0, false); }),
              "Double constant IS_USING_PLAYLISTS already exists !");
    // Written straight into the map, because AddDoubleConstant never replaces a value.
    context.mDoubleConstants["IS_USING_PLAYLISTS"] = 0.0;
    EXPECT_FALSE(context.IsUsingPlaylists());
}

TEST(BasicSharedTests, SubstitutionFollowsTheSyntaxVersion)
{
    Context context;
    context.mStringConstants = {{"NAME", "Cutoff"}};
    EXPECT_EQ(context.SubstituteConstants("NAME knob"), "Cutoff knob");
    // Bare replacement touches only the name, so the dollar sign and the braces stay in the text.
    EXPECT_EQ(context.SubstituteConstants("${NAME}"), "${Cutoff}");
    context.mDollarSyntax = true;
    // Now the bare NAME stays as it is and only the marked one is replaced.
    EXPECT_EQ(context.SubstituteConstants("NAME ${NAME}"), "NAME Cutoff");

    // The alias lookup takes the plain name even while the dollar syntax is on.
    EXPECT_EQ(JuceVelmoraLib::GetConstStringAlias(context, "NAME"), "Cutoff");
    EXPECT_EQ(MessageOf([&] { JuceVelmoraLib::GetConstStringAlias(context, "OTHER"); }),
              "String constant is missing : OTHER");
}

TEST(BasicSharedTests, ConnectorSourcesAndDestinations)
{
    Context context;
    context.mDollarSyntax = true;
    context.mStringConstants = {{"SRC", "knob"}};
    std::string first;
    std::string second;

    const Element full(R"(<connect signal="valueChanged" src="${SRC}" slot="SetText" dest="label"/>)");
    EXPECT_EQ(context.GetConnectorSource(full.Node(), first, second), &context.mSignals);
    // The two strings are outputs: first the signal or slot name, then the component name after
    // substitution, here "knob" for ${SRC}.
    EXPECT_EQ(first, "valueChanged");
    EXPECT_EQ(second, "knob");
    EXPECT_EQ(context.GetConnectorDestination(full.Node(), first, second), &context.mSlots);
    EXPECT_EQ(first, "SetText");
    EXPECT_EQ(second, "label");

    const Element none(R"(<connect other="1"/>)");
    // Having neither attribute is no error and gives null, while having just one of the pair
    // throws, as the cases below show.
    EXPECT_EQ(context.GetConnectorSource(none.Node(), first, second), nullptr);
    EXPECT_EQ(context.GetConnectorDestination(none.Node(), first, second), nullptr);

    struct Case
    {
        const char* mXml;
        bool mSource;
        const char* mMessage;
    };
    // Every element has its own name because the message starts with it, which ties each expected
    // text to its case.
    const Case cases[] = {
        {R"(<c1 signal="s"/>)", true, "c1: can't have attribute signal without attribute src."},
        {R"(<c2 src="knob"/>)", true, "c2: can't have attribute src without attribute signal."},
        {R"(<c3 signal="s" src="ghost"/>)", true, "c3: Connector src (ghost) not found on component or listener"},
        {R"(<c4 dest="label"/>)", false, "c4: can't have attribute dest without attribute slot."},
        {R"(<c5 slot="s"/>)", false, "c5: can't have attribute slot without attribute dest."},
        {R"(<c6 slot="s" dest="ghost"/>)", false, "c6: Connector dest (ghost) not found on component or listener"},
    };
    for (const Case& c : cases)
    {
        const Element element(c.mXml);
        const std::string message = MessageOf([&] {
            if (c.mSource)
                context.GetConnectorSource(element.Node(), first, second);
            else
                context.GetConnectorDestination(element.Node(), first, second);
        });
        EXPECT_EQ(message, c.mMessage);
    }
}
