// Reference positions: the alignment syntax, aligned and default placements against a reference, the
// position checks, paddings scaled with the GUI, and the old attribute names.
#include "jucevelmoralib/src/DeclarativeUI/ReferencePosition.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

using JuceVelmoraLib::ReferencePosition;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// A 400 x 300 root holding a 100 x 40 reference at (150, 100) and a 60 x 20 popup.
struct Scene
{
    // The order counts: the reference has to be placed and registered by name in the root before
    // ResolveReferences looks "ref" up.
    Scene()
    {
        root.setSize(400, 300);
        root.addAndMakeVisible(reference);
        root.addAndMakeVisible(popup);
        reference.setBounds(150, 100, 100, 40);
        popup.setSize(60, 20);
        root.AddNamedChild(&reference);
        position.mReferenceNames = {"ref"};
        position.ResolveReferences(root);
    }
    // Members are destroyed in reverse order, so the reference goes before the root. Taking its
    // name out first keeps the root from holding a dead child.
    ~Scene() { root.RemoveNamedChild(&reference); }
    SmartComponent root {"root"};
    SmartComponent reference {"ref"};
    SmartComponent popup {"popup"};
    ReferencePosition position;
};

// Builds a position from attributes alone, with "popup" as the component name that shows up in
// messages. References are not resolved here, so callers that place something must do that
// themselves.
ReferencePosition Parsed(const std::string& attributes)
{
    std::string xml = "<popup " + attributes + "/>";
    rapidxml::xml_document<char> document;
    // The parser works in place: it needs a writable buffer and its nodes point into it. The
    // string therefore is not const and outlives the document.
    document.parse<0>(xml.data());
    JuceVelmoraLib::DeclarativeUI::SShared context;
    ReferencePosition position;
    position.ParseReferenceAttributes(document.first_node(), nullptr, "popup", context);
    return position;
}
} // namespace

TEST(ReferencePositionSyntax, AlignmentTexts)
{
    // The two halves of a text are combined as bits: TO is 1 and LO is 8, so TOLO is 9; BI is 4
    // and LI is 16, so BILI is 20. A centred axis adds 0. "0" stands apart as 128, for no
    // alignment. Two codes of the same axis are accepted, and TOLOX shows that text after the
    // fourth letter is ignored.
    const std::pair<const char*, int> good[] = {{"TOLO", 9}, {"BILI", 20}, {"CLO", 8},  {"TOC", 1},   {"CC", 0},
                                                {"C", 0},    {"0", 128},   {"TOBO", 3}, {"TOLOX", 9}, {"RORI", 56}};
    for (const auto& [text, value] : good)
        EXPECT_EQ(ReferencePosition::ParseAlignment(text), value) << text;
    // A half-written second code, unknown letters, lower case and an empty text all throw, and the
    // message quotes the text as given.
    const std::pair<const char*, const char*> bad[] = {
        {"TOL", "bad alignment syntax for reference position: \"TOL\""},
        {"XO", "bad alignment syntax for reference position: \"XO\""},
        {"", "bad alignment syntax for reference position: \"\""},
        {"to", "bad alignment syntax for reference position: \"to\""},
        {"X", "bad alignment syntax for reference position: \"X\""},
    };
    for (const auto& [text, message] : bad)
        EXPECT_EQ(testkit::MessageOf([&] { ReferencePosition::ParseAlignment(text); }), message) << text;
}

TEST(ReferencePositionPlacement, AlignedDefaultAndExplicitPositions)
{
    struct Case
    {
        const char* attributes;
        float x;
        float y;
    };
    // The reference covers x 150 to 250 and y 100 to 140. TOLO gives 150 - 60 = 90 and 100 - 20 =
    // 80; centring gives 150 + (100 - 60) / 2 = 170. BORO starts at the corner (250, 140), and a
    // padding of 10 pulls the popup back over the reference, to (240, 130).
    const Case cases[] = {
        {R"(rf-alignment="TOLO")", 90.0f, 80.0f},   // bottom-right corner on the reference's top-left
        {R"(rf-alignment="BILI")", 190.0f, 100.0f}, // top on top, right on right
        {R"(rf-alignment="C")", 170.0f, 110.0f},    // centred
        {R"(rf-alignment="BORO" rf-padding-alignment="10")", 240.0f, 130.0f},
        {"", 150.0f, 80.0f}, // just above, left edges aligned
        {R"(rf-x="5" rf-y="7")", 5.0f, 7.0f},
    };
    for (const auto& c : cases)
    {
        Scene scene;
        scene.position = Parsed(c.attributes);
        // The parsed position replaces the one the scene had prepared, so the names and the lookup
        // have to be done again.
        scene.position.mReferenceNames = {"ref"};
        scene.position.ResolveReferences(scene.root);
        scene.position.InitRefPosition(scene.popup);
        // InitRefPosition leaves fractions of the parent's size: x 90 is stored as 90 / 400 =
        // 0.225. Multiplying by the root's size gives pixels again.
        EXPECT_FLOAT_EQ(scene.position.mX * 400.0f, c.x) << c.attributes;
        EXPECT_FLOAT_EQ(scene.position.mY * 300.0f, c.y) << c.attributes;
    }
}

TEST(ReferencePositionPlacement, PaddingScalesClampingAndChecks)
{
    Scene scene;
    JuceVelmoraLib::ScaleContext scale;
    scale.mScaleFactor = 1.5f;
    scene.popup.SetScaleContext(&scale);
    scene.position.mAlignment = 4; // BI: top on the reference's top, moved up by the padding
    scene.position.mPaddingY = 10;
    scene.position.ComputeAlignedPosition(scene.popup);
    // The padding is scaled before use: 10 x 1.5 = 15, and 100 - 15 = 85. ComputeAlignedPosition
    // leaves pixels, so nothing is multiplied here.
    EXPECT_FLOAT_EQ(scene.position.mY, 85.0f);
    // Far outside: clamped into the parent.
    scene.reference.setTopLeftPosition(390, 290);
    scene.position.mAlignment = 3 | 32;
    scene.position.mPaddingY = 0;
    scene.position.ComputeAlignedPosition(scene.popup);
    // The largest position that keeps the popup inside is 400 - 60 = 340 across and 300 - 20 = 280
    // down.
    EXPECT_FLOAT_EQ(scene.position.mX, 340.0f);
    EXPECT_FLOAT_EQ(scene.position.mY, 280.0f);

    // Without alignment both coordinates must be given. Here y keeps its initial -1, which the
    // check rejects as outside the parent.
    Scene onlyX;
    onlyX.position.mAlignment = ReferencePosition::kNoAlignment;
    onlyX.position.mX = 10.0f;
    EXPECT_EQ(testkit::MessageOf([&] { onlyX.position.InitRefPosition(onlyX.popup); }),
              "Component not well positionned - y:-1.000000");
    // The default place is just above the reference, here 0 - 20 = -20. It is reported as an
    // error, whereas the aligned position above was moved back inside.
    Scene atTop;
    atTop.reference.setTopLeftPosition(150, 0);
    EXPECT_EQ(testkit::MessageOf([&] { atTop.position.InitRefPosition(atTop.popup); }),
              "Component not well positionned - y:-20.000000");
    Scene tooWide;
    // A popup 500 wide cannot fit into 400 at any x. Centring would give 200 - 250 = -50, the
    // message shows x at 0, and the width is what fails.
    tooWide.popup.setSize(500, 20);
    tooWide.position.mAlignment = 0;
    EXPECT_EQ(testkit::MessageOf([&] { tooWide.position.InitRefPosition(tooWide.popup); }),
              "Component too large - x:0.000000 w:500 pw:400 for component ref");
}

TEST(ReferencePositionAttributes, OldNamesWarnAndAlignmentExcludesExplicitPositions)
{
    testkit::LogCapture log("gui debug\n");
    const auto old = Parsed(R"(custom-comp-x="12" custom-comp-placement="0" change-comp-pos="0")");
    EXPECT_FLOAT_EQ(old.mX, 12.0f);
    // A placement of "0" under the old name means the same as an rf-alignment of "0": no
    // alignment, 128.
    EXPECT_EQ(old.mAlignment, 128);
    EXPECT_FALSE(old.mChangeComponentPosition);
    EXPECT_TRUE(log.Contains("Old xml parameter used for component popup: replace custom-comp-x by rf-x"));
    const auto relative = Parsed(R"(custom-comp-x-rel="2.5")");
    // The relative offset becomes a padding in whole pixels, with 2.5 rounded to 3, and the
    // alignment becomes 0, which is centred.
    EXPECT_EQ(relative.mPaddingX, 3);
    EXPECT_EQ(relative.mAlignment, 0);
    EXPECT_TRUE(log.Contains("replace custom-comp-x-rel by alignment and padding."));

    EXPECT_EQ(testkit::MessageOf([] { Parsed(R"(rf-x="4" rf-alignment="LO")"); }),
              "popup : rf-alignment is not compatible with rf-{x|y}[-rel]");
    // An alignment of "0" is no alignment, so it does not conflict with an explicit x.
    EXPECT_EQ(testkit::MessageOf([] { Parsed(R"(rf-x="4" rf-alignment="0")"); }), "<no exception>");

    Scene missing;
    missing.position.mReferenceNames = {"nowhere"};
    // The scene has already resolved "ref"; looking up again with a name the root does not have
    // must throw and not keep the earlier result.
    EXPECT_EQ(testkit::MessageOf([&] { missing.position.ResolveReferences(missing.root); }),
              "[SmartComponent] Mandatory child nowhere not found");
}
