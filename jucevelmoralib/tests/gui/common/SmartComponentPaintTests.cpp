/*
 * Builds small component trees from attribute text or XML, paints them off screen and compares
 * single pixels or whole pictures. A Scene owns a root component, the components read under it and
 * the context they share. Tests add components through it, change their state, then paint the root
 * again, often at scales 1 and 2. Two kinds of check follow from this: Near for the colour
 * expected at a point, and LargestDifference for two pictures that should match. Components of a
 * test's own subclass are wired up by hand, and the test must detach those itself.
 */
#include "jucevelmoralib/src/BaseLookAndFeel.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/ComponentFXStack.h"
#include "jucevelmoralib/src/graphics/DrawableImage.h"

#include "jucevelmoralib/tests/DescriptionNodes.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using JuceVelmoraLib::ADrawable;
using JuceVelmoraLib::AttributeValue;
using JuceVelmoraLib::DrawableImage;
using JuceVelmoraLib::DeclarativeUI::SignalSlotEntry;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using JuceVelmoraLib::DeclarativeUI::SShared;
namespace gui = testkit::gui;

namespace
{
// The first two hex digits are alpha, so the first three are opaque. kClear has alpha 0, which is
// what a pixel nothing was painted on gives.
const juce::Colour kRed(0xFFFF0000u);
const juce::Colour kGreen(0xFF00FF00u);
const juce::Colour kBlue(0xFF0000FFu);
const juce::Colour kClear(0x00000000u);

// Components read from descriptions under one root component.
class Scene
{
public:
    // The root sits at 0,0, so the position of a direct child is also its position in the painted
    // picture, before scaling.
    Scene(int width, int height) { mRoot.setBounds(0, 0, width, height); }

    // Detaches the newest first, so a component added under an earlier one leaves it while that
    // parent still exists. The order in which a vector destroys its elements is not something to
    // rely on here. Components that are not in mBuilt are not touched.
    ~Scene()
    {
        for (auto it = mBuilt.rbegin(); it != mBuilt.rend(); ++it)
            if (juce::Component* parent = (*it)->getParentComponent())
                parent->removeChildComponent(it->get());
    }

    // Reads one component from bare attributes; a null parent means the root. The component is
    // stored and attached before its attributes are read, so when reading throws it stays in the
    // scene and keeps its number.
    SmartComponent& Add(const std::string& attributes, SmartComponent* parent = nullptr)
    {
        jvltest::DescriptionNodes nodes(attributes);
        // The name is made before the push, so it carries the old size: the first component is c0,
        // the next c1.
        mBuilt.push_back(std::make_unique<SmartComponent>(NextName()));
        SmartComponent& c = *mBuilt.back();
        (parent != nullptr ? *parent : mRoot).addAndMakeVisible(c);
        SmartComponent::GetSmartComponentAttribute(nodes.Element(), c, mContext);
        return c;
    }

    // A whole element, children included.
    SmartComponent& AddElement(std::string xml)
    {
        // rapidxml parses in place: it needs writable, zero-terminated text, and its nodes point
        // into that text. That is why the string is taken by value and must live as long as the
        // document.
        xml.push_back('\0');
        rapidxml::xml_document<char> document;
        document.parse<0>(xml.data());
        mBuilt.push_back(std::make_unique<SmartComponent>(NextName()));
        SmartComponent& c = *mBuilt.back();
        mRoot.addAndMakeVisible(c);
        SmartComponent::GetSmartComponentAttribute(document.first_node(), c, mContext);
        return c;
    }

    // Paints the whole tree anew on each call, so a change made between two calls shows in the
    // second. Pass the same scale to PixelAt, whose coordinates stay in component units: 77 means
    // pixel 154 or so at scale 2.
    juce::Image Paint(float scale = 1.0f) { return gui::PaintComponent(mRoot, scale); }

    // Unique as long as nothing is taken out of mBuilt. Some tests expect these names in error
    // messages, so adding a component earlier in such a test shifts the expected text.
    std::string NextName() const
    {
        std::string name = "c";
        name += std::to_string(mBuilt.size());
        return name;
    }

    // Declared first and therefore destroyed last, after the components that were its children.
    SmartComponent mRoot {"root"};
    // One context for the whole scene: constants such as PW that reading an element sets can still
    // be looked up here afterwards.
    SShared mContext;
    std::vector<std::unique_ptr<SmartComponent>> mBuilt;
};

// Leaves room for rounding in blending and scaling. Tests that need a tighter match compare whole
// pictures with LargestDifference.
bool Near(juce::Colour a, juce::Colour b)
{
    return gui::NearlyEqual(a, b, 8);
}
} // namespace

// Walks one component from normal to hovered to disabled. The forced hover is not taken back
// before disabling, so blue at the end also shows that disabled wins over hovered.
TEST(SmartComponentPaint, EachStatePaintsItsOwnLook)
{
    for (const float scale : {1.0f, 2.0f})
    {
        Scene scene(100, 100);
        SmartComponent& c = scene.Add(R"(x="10" y="10" w="50" h="50" bg-color="FFFF0000" hover-bg-color="FF00FF00"
            disable-bg-color="FF0000FF")");
        // The component covers 10 to 60 both ways, so 30,30 is inside it and 5,5 is outside, where
        // the root paints nothing.
        EXPECT_TRUE(Near(gui::PixelAt(scene.Paint(scale), 30, 30, scale), kRed)) << scale;
        EXPECT_TRUE(Near(gui::PixelAt(scene.Paint(scale), 5, 5, scale), kClear)) << scale;
        c.SetForcedHover(true);
        EXPECT_TRUE(Near(gui::PixelAt(scene.Paint(scale), 30, 30, scale), kGreen)) << scale;
        c.setEnabled(false);
        EXPECT_TRUE(Near(gui::PixelAt(scene.Paint(scale), 30, 30, scale), kBlue)) << scale;
        // Compares addresses: the current look has to be the disable drawable itself, not an equal
        // copy.
        EXPECT_EQ(&c.GetCurrentDrawable(), &c.GetDisableDrawable());
    }
}

// Extending by 10,0,10,0 turns x 30, width 40 into x 20, width 60 and leaves y and height alone.
// The drawing may therefore cover 20 to 80 while the component still covers 30 to 70.
TEST(SmartComponentPaint, ExtendedPaintingBoundsShowTheDrawingOutsideTheComponent)
{
    for (const float scale : {1.0f, 2.0f})
    {
        Scene scene(100, 60);
        class Overhang : public SmartComponent
        {
        public:
            using SmartComponent::SmartComponent;
            // fillAll fills whatever the clip lets through, so the red area shows exactly how far
            // painting may reach.
            void PaintComponent(juce::Graphics& g) override { g.fillAll(juce::Colour(0xFFFF0000u)); }
        };
        // Scene::Add makes plain SmartComponents, so a subclass is attached and read here in the
        // same order: parent first, then attributes.
        auto overhang = std::make_unique<Overhang>("wide");
        scene.mRoot.addAndMakeVisible(*overhang);
        jvltest::DescriptionNodes nodes(R"(x="30" y="10" w="40" h="20" extend-painting-bounds-by="10,0,10,0")");
        SmartComponent::GetSmartComponentAttribute(nodes.Element(), *overhang, scene.mContext);
        EXPECT_EQ(overhang->GetPaintingBounds(), juce::Rectangle<int>(20, 10, 60, 20));
        const juce::Image image = scene.Paint(scale);
        // 22 and 77 lie inside the extended 20 to 80 but outside the component's own 30 to 70. 18
        // lies left of the extension, and y 35 lies below the bottom edge at 30, where nothing was
        // added.
        EXPECT_TRUE(Near(gui::PixelAt(image, 22, 15, scale), kRed)) << scale;
        EXPECT_TRUE(Near(gui::PixelAt(image, 77, 15, scale), kRed)) << scale;
        EXPECT_TRUE(Near(gui::PixelAt(image, 18, 15, scale), kClear)) << scale;
        EXPECT_TRUE(Near(gui::PixelAt(image, 50, 35, scale), kClear)) << scale;
        // The scene does not own this component, so its destructor would not detach it.
        scene.mRoot.removeChildComponent(overhang.get());
    }
}

// The panel has no background of its own, so the green comes from the child, whose square corners
// must be cut by the parent's rounded shape.
TEST(SmartComponentPaint, ClipChildrenKeepsChildPixelsInsideTheRoundedShape)
{
    for (const float scale : {1.0f, 2.0f})
    {
        Scene scene(100, 100);
        SmartComponent& panel = scene.Add(R"(x="0" y="0" w="100" h="100" clip-children="1" rounded-corners="1"
            rounded-corners-size="30")");
        scene.Add(R"(x="0" y="0" w="100" h="100" bg-color="FF00FF00")", &panel);
        const juce::Image image = scene.Paint(scale);
        // With radius 30 the corner circle is centred at 30,30. The point 2,2 is 28 away both
        // ways, about 39.6 in all, so it is outside the curve. 50,2 is just as near the edge but
        // on its straight part, so it stays green.
        EXPECT_TRUE(Near(gui::PixelAt(image, 2, 2, scale), kClear)) << scale;
        EXPECT_TRUE(Near(gui::PixelAt(image, 97, 97, scale), kClear)) << scale;
        EXPECT_TRUE(Near(gui::PixelAt(image, 50, 50, scale), kGreen)) << scale;
        EXPECT_TRUE(Near(gui::PixelAt(image, 50, 2, scale), kGreen)) << scale;
    }
}

// Three ways of replacing or covering the normal painting, run in turn on one component. Each is
// switched off before the next, since state left on would decide the later pixels.
TEST(SmartComponentPaint, PaintImagesSnapshotsAndTheDisabledOverlay)
{
    Scene scene(60, 60);
    SmartComponent& c = scene.Add(R"(x="0" y="0" w="60" h="60" bg-color="FFFF0000")");
    // Only 4 by 4 pixels for a component of 60 by 60: blue at 30,30 means the image is spread over
    // the component and not just laid in its corner.
    juce::Image blue(juce::Image::ARGB, 4, 4, true);
    blue.clear(blue.getBounds(), kBlue);
    c.SetPaintImage(blue);
    EXPECT_TRUE(Near(gui::PixelAt(scene.Paint(), 30, 30), kBlue));
    // A null image brings the normal painting back; the checks for green and red below depend on
    // it.
    c.SetPaintImage({});

    // Under an ancestor painted from a snapshot the child paints nothing.
    SmartComponent& child = scene.Add(R"(x="10" y="10" w="20" h="20" bg-color="FF00FF00")", &c);
    EXPECT_TRUE(Near(gui::PixelAt(scene.Paint(), 15, 15), kGreen));
    // The snapshot fields are set by hand, so the blue image stands in for a real snapshot. At
    // 15,15 the child would paint green, and blue there means it held back.
    c.mSnapshotActive = true;
    c.mSnapshot = blue;
    EXPECT_TRUE(Near(gui::PixelAt(scene.Paint(), 15, 15), kBlue));
    EXPECT_TRUE(child.mAncestorSnapshot);
    // A dirty snapshot is made again from the normal painting.
    c.mSnapshotDirty = true;
    // Called on the root, it has to reach the dirty component below. The snapshot is still active
    // afterwards, so green at 15,15 and red at 45,45 come from the new picture, which now includes
    // the child.
    scene.mRoot.RefreshSnapshots();
    EXPECT_FALSE(c.mSnapshotDirty);
    EXPECT_TRUE(Near(gui::PixelAt(scene.Paint(), 15, 15), kGreen));
    EXPECT_TRUE(Near(gui::PixelAt(scene.Paint(), 45, 45), kRed));
    c.mSnapshotActive = false;

    // The disabled overlay: none for the unset colour.
    c.setEnabled(false);
    // The overlay is drawn alone into an empty image, so the colours below cannot come from the
    // background or the disable look.
    juce::Image image(juce::Image::ARGB, 60, 60, true);
    {
        juce::Graphics g(image);
        c.mDisableColour = juce::Colour(SmartComponent::kUnsetColour);
        c.PaintDisabledOverlay(g);
        EXPECT_TRUE(Near(image.getPixelAt(5, 5), kClear));
        c.mDisableColour = kBlue;
        c.PaintDisabledOverlay(g);
        EXPECT_TRUE(Near(image.getPixelAt(5, 5), kBlue));
    }
}

// Sizes inside a graphics element can be expressions: PW is the width of the component, so "PW -
// 10" gives 120 - 10 = 110.
TEST(SmartComponentPaint, GraphicsElementsAddExtraDrawablesSizedInTheComponent)
{
    Scene scene(300, 200);
    SmartComponent& c = scene.AddElement(R"(<e x="0" y="0" w="120" h="80"><graphics><drawable x="0" y="0"
        w="PW - 10" h="PH" bg-color="FF0000FF"/><drawable-image title="pic" x="0" y="0" w="10" h="10"/></graphics>
        <graphics><drawable/></graphics></e>)");
    // Two, not three: both come from the first graphics element, and the drawable in the second
    // one is not added.
    ASSERT_EQ(c.GetExtraDrawables().size(), 2u);
    EXPECT_EQ(c.GetExtraDrawables()[0]->GetTitle(), "");
    EXPECT_EQ(c.GetExtraDrawables()[0]->GetBounds().getWidth(), 110.0f);
    EXPECT_EQ(scene.mContext.mDoubleConstants.at("PW"), 120.0);
    EXPECT_EQ(scene.mContext.mDoubleConstants.count("FILL"), 0u);
    // The first drawable ends at 110, so 100 is blue, while 115 is inside the component of 120 but
    // past the drawable.
    EXPECT_TRUE(Near(gui::PixelAt(scene.Paint(), 100, 40), kBlue));
    EXPECT_TRUE(Near(gui::PixelAt(scene.Paint(), 115, 40), kClear));

    // An unknown element name throws, and the message gives both the name and the title.
    EXPECT_EQ(testkit::MessageOf([&] {
                  scene.AddElement(R"(<e x="0" y="0" w="5" h="5"><graphics><circle title="o"/></graphics></e>)");
              }),
              "Unknown drawable type : circle for drawable o");

    // Copies keep their kind and are independent.
    auto* picture = dynamic_cast<DrawableImage*>(c.GetExtraDrawables()[1].get());
    ASSERT_NE(picture, nullptr);
    picture->SetImageName("knob.png");
    // The copy is made through the base type yet must still be a DrawableImage, and the caller
    // owns it.
    std::unique_ptr<JuceVelmoraLib::IDrawable> copy = SmartComponent::CopyDrawable(picture);
    auto* copiedPicture = dynamic_cast<DrawableImage*>(copy.get());
    ASSERT_NE(copiedPicture, nullptr);
    EXPECT_EQ(copiedPicture->GetImageName(), "knob.png");
    // Changing the source after copying shows that the copy has a name of its own. A null source
    // gives a null copy.
    picture->SetImageName("other.png");
    EXPECT_EQ(copiedPicture->GetImageName(), "knob.png");
    EXPECT_EQ(SmartComponent::CopyDrawable(nullptr), nullptr);
}

// Works on a component without a parent, since the signals and the attribute table need no scene.
TEST(SmartComponentPaint, TextChangesSignalOnceAndTheTableHoldsTheDrawableLooks)
{
    SmartComponent c("label");
    c.setBounds(0, 0, 100, 20);
    std::vector<std::string> texts;
    SignalSlotEntry entry;
    ASSERT_TRUE(c.GetSignal("TextChanged", entry));
    auto connection = JuceVelmoraLib::DeclarativeUI::GetSignalObject<void(const std::string&)>(entry)->connect(
        [&](const std::string& text) { texts.push_back(text); });
    // Setting the text it already has sends no signal, so two calls leave one entry in the list.
    c.SetText("Cutoff");
    c.SetText("Cutoff");
    EXPECT_EQ(texts, std::vector<std::string> {"Cutoff"});
    // Through the attribute table too.
    c.GetAttributeTable().GetAttribute("text").mSetter(c, AttributeValue("Decay"));
    EXPECT_EQ(texts.back(), "Decay");
    // The slot writes to texts, which is destroyed before the component. Disconnecting rules out a
    // late signal reaching a dead vector.
    connection.disconnect();

    const auto& table = c.GetAttributeTable();
    // Both word orders, disable-text-color and text-disable-color, are names the table must know.
    for (const char* name :
         {"bg-color", "hover-bg-color", "disable-text-color", "hover-color", "text-disable-color", "rounded-corners"})
        EXPECT_TRUE(table.Contains(name)) << name;
    // The unset colour clears the hover colour and the repaint on mouse activity.
    table.GetAttribute("hover-color").mSetter(c, AttributeValue(kGreen));
    EXPECT_TRUE(c.GetRepaintsOnMouseActivity());
    EXPECT_EQ(table.GetAttribute("hover-color").mGetter(c).GetColour(), kGreen);
    // kUnsetColour is a marker, not a colour to paint: it goes through the same setter but takes
    // the hover look's effect on repainting away again.
    table.GetAttribute("hover-color").mSetter(c, AttributeValue(juce::Colour(SmartComponent::kUnsetColour)));
    EXPECT_FALSE(c.GetRepaintsOnMouseActivity());

    // Copying between components takes the looks and the bounds but not the title.
    SmartComponent other("other");
    table.GetAttribute("bg-color").mSetter(c, AttributeValue(kRed));
    other.CopyAppearanceFrom(c);
    EXPECT_EQ(other.Background().GetColour(), kRed);
    EXPECT_EQ(other.getBounds(), c.getBounds());
    EXPECT_EQ(other.GetTitle(), "other");
}

// Without the child element the pointer stays null. With it the component owns a look and feel,
// which getLookAndFeel returns and which carries the component's name.
TEST(SmartComponentPaint, ALookAndFeelChildGivesTheComponentItsOwnCopy)
{
    Scene scene(100, 100);
    SmartComponent& plain = scene.AddElement(R"(<e x="0" y="0" w="10" h="10"/>)");
    EXPECT_EQ(plain.mOwnLookAndFeel, nullptr);
    SmartComponent& styled = scene.AddElement(R"(<e x="0" y="0" w="10" h="10"><lookandfeel/></e>)");
    ASSERT_NE(styled.mOwnLookAndFeel, nullptr);
    EXPECT_EQ(&styled.getLookAndFeel(), styled.mOwnLookAndFeel.get());
    auto* own = dynamic_cast<JuceVelmoraLib::BaseLookAndFeel*>(styled.mOwnLookAndFeel.get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetName(), styled.GetNameUtf8());
    // Resizes with its own look and feel in place; no result is checked, the call just has to get
    // through.
    styled.setSize(20, 20);
}

// Setting the text refits the component at once, from the 10 by 20 or 60 by 5 it was described
// with.
TEST(SmartComponentPaint, FittingFollowsTheTextAndItsPadding)
{
    Scene scene(400, 200);
    SmartComponent& wide = scene.Add(R"(x="0" y="0" w="10" h="20" fit-width-to-text="1" padding-for-fit-to-text="5")");
    wide.SetText("Resonance");
    const int withPadding = wide.getWidth();
    // The field is written directly, which refits nothing, so the fit is asked for by hand.
    wide.mFitToTextPadding = 0;
    wide.FitWidthToText();
    // The padding counts on both sides: 2 times 5 is the 10 that goes away.
    EXPECT_EQ(withPadding - wide.getWidth(), 10);
    const int oneWord = wide.getWidth();
    wide.SetText("Resonance and Cutoff");
    EXPECT_GT(wide.getWidth(), oneWord);
    EXPECT_EQ(wide.getHeight(), 20);

    SmartComponent& tall = scene.Add(R"(x="0" y="30" w="60" h="5" text-multiline="1" fit-height-to-text="1")");
    tall.SetText("one two three four five six seven eight nine ten");
    // One line would not need more than 20, so the text has wrapped. The width is the fixed side
    // here and stays 60.
    EXPECT_GT(tall.getHeight(), 20);
    EXPECT_EQ(tall.getWidth(), 60);

    // The two components above are c0 and c1, so this one is c2. It stays in the scene although
    // reading it throws, which makes the next one c3.
    EXPECT_EQ(
        testkit::MessageOf([&] { scene.Add(R"(x="0" y="0" w="10" h="10" text-multiline="1" fit-width-to-text="1")"); }),
        "c2: fit-width-to-text and text-multiline are incompatible");
    EXPECT_EQ(
        testkit::MessageOf([&] { scene.Add(R"(x="0" y="0" w="10" h="10" ellipsize="1" fit-height-to-text="1")"); }),
        "c3: fit-height-to-text=\"1\" is not compatible with ellipsize=\"1\"");
}

// The switch slots are numbered from 1 like the fx1 attribute, while the list of effects counts
// from 0: ActivateComponentFX_1 switches GetEffects()[0]. With one effect, neither 0 nor 2 is a
// slot.
TEST(SmartComponentPaint, EffectsWidenThePaintingBoundsAndHaveOneSwitchSlotEach)
{
    Scene scene(200, 200);
    SmartComponent& c = scene.Add(R"(x="50" y="50" w="40" h="40" bg-color="FFFF0000" fx1="drop-shadow"
        fx1-drop-shadow-radius="4" fx1-drop-shadow-offset="2,3")");
    EXPECT_TRUE(c.GetPaintingBounds().contains(c.getBounds()));
    EXPECT_GT(c.GetPaintingBounds().getWidth(), c.getWidth());

    SignalSlotEntry slot;
    EXPECT_FALSE(c.GetSlot("ActivateComponentFX_0", slot));
    EXPECT_FALSE(c.GetSlot("ActivateComponentFX_2", slot));
    ASSERT_TRUE(c.GetSlot("ActivateComponentFX_1", slot));
    // The slot takes an integer, where 0 switches the effect off and 1 switches it on.
    const auto* activate = slot.GetSlotCallable<void(int32_t)>();
    ASSERT_NE(activate, nullptr);
    (*activate)(0);
    EXPECT_FALSE(c.mEffects->GetEffects()[0]->IsEnabled());
    (*activate)(1);
    EXPECT_TRUE(c.mEffects->GetEffects()[0]->IsEnabled());
    // The component still paints itself with its effect on.
    EXPECT_TRUE(Near(gui::PixelAt(scene.Paint(), 70, 70), kRed));
}

namespace
{
// A page widget: gradient background, rounded border and a text, with looks of its own for hover and disabled.
SmartComponent& AddPageWidget(Scene& scene)
{
    SmartComponent& c = scene.Add(R"(x="6" y="4" w="44" h="36")");
    c.Background().SetUseGradient(true);
    c.Background().GetOwnGradient().mStops = {{0.0f, 0xFF202830u}, {1.0f, 0xFF405060u}};
    c.SetBorder(true);
    c.BorderStroke().SetThickness(1.0f);
    c.SetBorderColour(juce::Colours::white);
    c.SetRoundedCorners(ADrawable::AllSides);
    c.SetRoundedCornersSize(4.0f);
    c.SetTextColour(juce::Colours::white);
    c.SetText("12");
    // The hover and disable looks inherit what they do not set, including the gradient, so it has
    // to be switched off for their flat colour to show.
    c.GetHoverDrawable().Background().SetUseGradient(false);
    c.GetHoverDrawable().SetBgColour(kGreen);
    c.GetDisableDrawable().Background().SetUseGradient(false);
    c.GetDisableDrawable().SetBgColour(kBlue);
    return c;
}

// The largest difference in a single colour channel over all pixels: 0xFF202830 against 0xFF222830
// gives 2. Pictures of different size give 256, more than two channels can differ by, so such a
// pair fails whatever limit the caller sets.
int LargestDifference(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return 256;
    int largest = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const juce::uint32 p = a.getPixelAt(x, y).getARGB();
            const juce::uint32 q = b.getPixelAt(x, y).getARGB();
            // Shifts 0, 8, 16 and 24 pick blue, green, red and alpha. The casts come before the
            // subtraction because unsigned values would wrap below zero.
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(
                    largest, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)));
        }
    return largest;
}
} // namespace

// Whatever a paint keeps for the next one must not alter the picture; a difference of 2 per
// channel is allowed for rounding.
TEST(SmartComponentPaint, RepeatedPaintsOfAnUnchangedLookMatchTheFirst)
{
    for (const float scale : {1.0f, 2.0f, 3.0f})
    {
        Scene scene(60, 50);
        AddPageWidget(scene);
        const juce::Image first = scene.Paint(scale);
        for (int paint = 0; paint < 3; ++paint)
            EXPECT_LE(LargestDifference(first, scene.Paint(scale)), 2) << scale << " " << paint;
    }
}

TEST(SmartComponentPaint, EveryChangeOfTheLookShowsOnTheNextPaints)
{
    const juce::Image red = gui::PaintPicture(10, 10, 1.0f, [](juce::Graphics& g) { g.fillAll(kRed); });
    // Each change is a function because it is run twice, on a widget already painted and on a new
    // one. The paint image case captures red by reference, so red has to outlive this list.
    const std::vector<std::pair<const char*, std::function<void(Scene&, SmartComponent&)>>> changes = {
        {"text", [](Scene&, SmartComponent& c) { c.SetText("345"); }},
        {"text colour", [](Scene&, SmartComponent& c) { c.SetTextColour(kRed); }},
        {"border colour", [](Scene&, SmartComponent& c) { c.SetBorderColour(kRed); }},
        {"background", [](Scene&, SmartComponent& c) { c.Background().SetUseGradient(false); }},
        {"size", [](Scene&, SmartComponent& c) { c.setSize(30, 20); }},
        {"hover", [](Scene&, SmartComponent& c) { c.SetForcedHover(true); }},
        {"disabled", [](Scene&, SmartComponent& c) { c.setEnabled(false); }},
        {"parent disabled", [](Scene& s, SmartComponent&) { s.mRoot.setEnabled(false); }},
        {"main look under the hover look",
         [](Scene&, SmartComponent& c) {
             // Here the hover look is showing while the main look changes, so the new border
             // colour has to come through to a look that does not set one.
             c.SetForcedHover(true);
             c.SetBorderColour(kRed);
         }},
        {"paint image", [&red](Scene&, SmartComponent& c) { c.SetPaintImage(red); }},
        {"attribute",
         [](Scene&, SmartComponent& c) {
             c.GetAttributeTable().GetAttribute("rounded-corners-size").mSetter(c, AttributeValue(12.0f));
         }},
        {"rotation",
         [](Scene&, SmartComponent& c) { c.setTransform(juce::AffineTransform::rotation(0.3f, 20.0f, 20.0f)); }},
    };
    for (const float scale : {1.0f, 2.0f})
        for (const auto& [name, change] : changes)
        {
            // The warm scene is painted three times before the change, the fresh one gets it
            // before its first paint. Anything kept from the old look would make the two differ.
            Scene warm(60, 50);
            SmartComponent& shown = AddPageWidget(warm);
            for (int paint = 0; paint < 3; ++paint)
                warm.Paint(scale);
            change(warm, shown);
            Scene fresh(60, 50);
            change(fresh, AddPageWidget(fresh));
            const juce::Image expected = fresh.Paint(scale);
            for (int paint = 0; paint < 3; ++paint)
                EXPECT_LE(LargestDifference(expected, warm.Paint(scale)), 2) << name << " " << scale << " " << paint;
        }
}

// HasHoverDrawable and HasDisableDrawable tell whether a look exists yet. The three components
// overlap, which does not matter as no pixel is read.
TEST(SmartComponentPaint, LooksTheDescriptionLeavesOutAreMadeWhenFirstNeededAndInheritTheMainLook)
{
    {
        Scene scene(60, 50);
        SmartComponent& plain = scene.Add(R"(x="6" y="4" w="44" h="36" bg-color="FFFF0000")");
        SmartComponent& hovered = scene.Add(R"(x="6" y="4" w="44" h="36" hover-bg-color="FF00FF00")");
        SmartComponent& disabled = scene.Add(R"(x="6" y="4" w="44" h="36" bg-disable-color="FF0000FF")");
        scene.Paint();
        EXPECT_FALSE(plain.HasHoverDrawable());
        EXPECT_FALSE(plain.HasDisableDrawable());
        EXPECT_TRUE(hovered.HasHoverDrawable());
        EXPECT_FALSE(hovered.HasDisableDrawable());
        EXPECT_FALSE(disabled.HasHoverDrawable());
        EXPECT_TRUE(disabled.HasDisableDrawable());
    }

    // A look made only when its state first shows sets nothing of its own, so the widget hovered or disabled
    // paints as its plain self (the disabled overlay left out), before and after a change of the main look.
    const std::vector<std::pair<const char*, std::function<void(SmartComponent&)>>> states = {
        {"hovered", [](SmartComponent& c) { c.SetForcedHover(true); }},
        {"disabled", [](SmartComponent& c) { c.setEnabled(false); }},
        {"disabled and hovered",
         [](SmartComponent& c) {
             c.SetForcedHover(true);
             c.setEnabled(false);
         }},
    };
    const auto build = [](Scene& scene) -> SmartComponent& {
        SmartComponent& c = scene.Add(R"(x="6" y="4" w="44" h="36" bg-color="FF202830" border="1"
            border-color="FFFFFFFF" rounded-corners="1" rounded-corners-size="4" text-color="FFFFFFFF")");
        c.SetText("12");
        // The overlay would tint the disabled widget, and it could then not equal the plain one.
        c.mDisableColour = juce::Colour(SmartComponent::kUnsetColour);
        return c;
    };
    for (const float scale : {1.0f, 2.0f})
        for (const auto& [name, enter] : states)
        {
            Scene shown(60, 50);
            SmartComponent& late = build(shown);
            // Painted in its normal state first, so the look for the new state is made after the
            // main look has already been used.
            shown.Paint(scale);
            Scene plain(60, 50);
            SmartComponent& reference = build(plain);
            enter(late);
            EXPECT_FALSE(reference.HasHoverDrawable() || reference.HasDisableDrawable());
            // The limit is 0 here, not 2: a look that sets nothing must paint exactly like the
            // main one.
            EXPECT_EQ(LargestDifference(plain.Paint(scale), shown.Paint(scale)), 0) << name << " " << scale;
            // Both main looks change after the state was entered. A look that had copied the old
            // values instead of inheriting them would now differ.
            for (SmartComponent* c : {&late, &reference})
            {
                c->SetBgColour(kRed);
                c->SetText("345");
            }
            EXPECT_EQ(LargestDifference(plain.Paint(scale), shown.Paint(scale)), 0) << name << " changed " << scale;
        }
}

TEST(SmartComponentPaint, WhatAnOpaqueChildCoversIsNotPaintedBelowItAndThePictureStaysTheSame)
{
    // Notes at its paint whether its clip reaches the child's middle and its corner pixel (the context answers
    // exactly only while it merely moves the origin).
    class ClipProbe : public SmartComponent
    {
    public:
        using SmartComponent::SmartComponent;
        void PaintComponent(juce::Graphics& g) override
        {
            // The child covers 10 to 90 by 10 to 70, so 50,40 is its middle. The pixel at 11,11
            // lies wholly outside a corner of radius 7, so the component below still has to paint
            // there.
            mReachesMiddle = g.clipRegionIntersects({50, 40, 1, 1});
            mReachesCorner = g.clipRegionIntersects({11, 11, 1, 1});
            SmartComponent::PaintComponent(g);
        }
        // Overwritten by each paint, so they tell about the latest one only.
        bool mReachesMiddle = false;
        bool mReachesCorner = false;
    };
    const char* const opaque = R"(x="10" y="10" w="80" h="60" bg-color="FF2E3238" rounded-corners="1"
        rounded-corners-size="7" border="1" border-color="80F0A040" text="A" text-color="FFE8E2D0")";
    // An opaque base for cases whose change then makes it see-through, hides it or gives it a
    // gradient.
    const char* const inMiddle = R"(x="10" y="10" w="80" h="60" bg-color="FF2E3238" rounded-corners="1"
        rounded-corners-size="7")";
    struct Case
    {
        const char* name;
        // The child of the probe, and its own child when given.
        const char* child;
        const char* grandchild;
        std::function<void(SmartComponent&)> change;
        // True when the component below is expected to be spared painting the middle.
        bool middleLeftOut;
    };
    // In the nested cases the inner component is at 5,5 in a parent at 5,5, which puts it at 10,10
    // again, so the same two probe points serve the whole list.
    const std::vector<Case> cases = {
        {"rounded and opaque", opaque, nullptr, nullptr, true},
        {"inside a clear component", R"(x="5" y="5" w="110" h="80")",
         R"(x="5" y="5" w="80" h="60" bg-color="FF2E3238" rounded-corners="1" rounded-corners-size="7")", nullptr,
         true},
        {"translucent", R"(x="10" y="10" w="80" h="60" bg-color="C02E3238")", nullptr, nullptr, false},
        {"gradient", inMiddle, nullptr, [](SmartComponent& c) { c.Background().SetUseGradient(true); }, false},
        {"half transparent", inMiddle, nullptr, [](SmartComponent& c) { c.setAlpha(0.5f); }, false},
        {"hidden", inMiddle, nullptr, [](SmartComponent& c) { c.setVisible(false); }, false},
        {"inside a component clipping it", R"(x="5" y="5" w="110" h="80" clip-children="1" rounded-corners="1"
             rounded-corners-size="40")",
         R"(x="5" y="5" w="80" h="60" bg-color="FF2E3238")", nullptr, false},
        {"with an excluded region", R"(x="10" y="10" w="80" h="60" bg-color="FF2E3238"
             excluded-region="20,20,40,20")",
         nullptr, nullptr, false},
    };
    for (const float scale : {1.0f, 2.0f})
        for (const Case& c : cases)
        {
            Scene scene(120, 90);
            auto probe = std::make_unique<ClipProbe>("below");
            scene.mRoot.addAndMakeVisible(*probe);
            jvltest::DescriptionNodes nodes(R"(x="0" y="0" w="120" h="90" bg-color="FF802020")");
            SmartComponent::GetSmartComponentAttribute(nodes.Element(), *probe, scene.mContext);
            SmartComponent& child = scene.Add(c.child, probe.get());
            if (c.grandchild != nullptr)
                scene.Add(c.grandchild, &child);
            if (c.change)
                c.change(child);
            const juce::Image picture = scene.Paint(scale);
            if (scale == 1.0f)
            {
                // Has to come before the layered paint below: that one hides the child, and the
                // probe would then report its middle as reached.
                EXPECT_EQ(probe->mReachesMiddle, !c.middleLeftOut) << c.name;
                EXPECT_TRUE(probe->mReachesCorner) << c.name;
            }

            // The same scene painted layer by layer: the probe alone, then its child over it.
            const bool shown = child.isVisible();
            // The earlier visibility is put back afterwards, so the hidden case stays hidden and
            // gets no second layer.
            child.setVisible(false);
            juce::Image layers = scene.Paint(scale);
            child.setVisible(shown);
            if (shown)
            {
                juce::Graphics g(layers);
                // The order matters: scale first, then clip by the child's bounds in its parent's
                // units, and only then move the origin to the child.
                g.addTransform(juce::AffineTransform::scale(scale));
                g.reduceClipRegion(child.getBounds());
                g.setOrigin(child.getPosition());
                // False means the component's own alpha is not ignored, which the half transparent
                // case needs.
                child.paintEntireComponent(g, false);
            }
            EXPECT_EQ(LargestDifference(picture, layers), 0) << c.name << " " << scale;
            scene.mRoot.removeChildComponent(probe.get());
        }
}
