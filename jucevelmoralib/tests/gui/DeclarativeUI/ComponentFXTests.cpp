/*
 * Checks how numbered fx attributes become a stack of effects, how that stack is measured,
 * painted, cached and copied, and how a state colour chooses among its variants. Typical tests
 * declare a widget, turn a small description into a stack with Read, then either inspect typed
 * effects through EffectAt or paint with PaintEffects and probe pixels. Effects stay tied to the
 * widget they were made for, whose bounds and outline drive the painting, so the widget is
 * declared before its stack and outlives it. Messages are checked either as exception text or
 * through a log capture opened before the call that logs.
 */
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/ComponentFXStack.h"
#include "jucevelmoralib/src/DeclarativeUI/StateColour.h"
#include "jucevelmoralib/tests/DescriptionNodes.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/PaintProbe.h"

#include <gtest/gtest.h>

using JuceVelmoraLib::ComponentDropShadow;
using JuceVelmoraLib::ComponentDualInnerShadow;
using JuceVelmoraLib::ComponentFXStack;
using JuceVelmoraLib::ComponentInnerShadow;
using JuceVelmoraLib::IComponentFX;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
using Nodes = jvltest::DescriptionNodes;

// Gives null when the description declares no effects. Callers often pass a temporary Nodes, which
// dies at the end of the calling statement, so the returned stack is used after its description is
// gone.
std::unique_ptr<ComponentFXStack> Read(SmartComponent& widget, const Nodes& nodes)
{
    return ComponentFXStack::InitFromXML(widget, nodes.Element(), nodes.Style(), jvltest::DescriptionContext());
}

// Hands out a mutable reference even from a const stack, because the stack's constness does not
// reach through its owning pointers; one test uses this to set a shadow directly. The stack keeps
// ownership, and an index past the end throws from at().
template <class T>
T& EffectAt(const ComponentFXStack& stack, size_t i)
{
    auto* effect = dynamic_cast<T*>(stack.GetEffects().at(i).get());
    EXPECT_NE(effect, nullptr) << i;
    return *effect;
}

const juce::Colour kBackground(0xff3060c0);

// The widget's effects of every layer painted over a plain background, as the widget's paint runs them, into
// a picture of its parent's area.
juce::Image PaintEffects(SmartComponent& widget, ComponentFXStack& stack, int width, int height, float scale)
{
    return testkit::gui::PaintPicture(width, height, scale, [&](juce::Graphics& g) {
        g.fillAll(kBackground);
        // Effects draw in the widget's own coordinates, so the origin moves to the widget's corner
        // first. A shadow reaching beyond the left or top edge then has negative coordinates.
        g.setOrigin(widget.getPosition());
        const auto area = stack.GetPaintArea(widget);
        // Layers run in ascending order over one shared area. By default a drop shadow is in layer
        // 0 and an inner shadow in 1; the over-children attribute moves an inner one to 2.
        for (const int layer : {0, 1, 2})
            stack.ApplyLayer(g, layer, area);
    });
}

// Brightness is the largest channel over 255, so the background's blue 0xc0 gives about 0.75. A
// pixel counts as darker only below about 0.65, that is with its channels at 166 or less, which
// keeps faint blur and rounding from passing as shadow.
bool Darker(juce::Colour c)
{
    return c.getBrightness() + 0.1f < kBackground.getBrightness();
}

// An effect class the copy does not know.
struct Glow : IComponentFX
{
    explicit Glow(SmartComponent& c) : IComponentFX(c, 0) {}
    juce::Rectangle<int> GetFXBounds() const override { return {}; }
    std::string GetName() const override { return "glow"; }
    void Draw(juce::Graphics&, juce::Rectangle<int>) override {}
    void CopyToImpl(IComponentFX&) const override {}
};
} // namespace

TEST(ComponentFX, StackReadsEveryDeclaredEffectInOrder)
{
    SmartComponent widget("w");
    // One stack is declared across two nodes: fx2 takes its radius from the style while its type
    // and switches come from the element. The radius GAP is a name, not a number, and has to read
    // back as 5.
    const Nodes nodes(R"(fx1="drop-shadow" fx1-drop-shadow-radius="4" fx1-drop-shadow-offset="2,3"
                         fx1-drop-shadow-color="#80102030" fx1-use-cache="false"
                         fx2="inner-shadow" fx2-inner-shadow-over-children="1" fx2-on="0"
                         fx3="dual-inner-shadow" fx3-dual-inner-shadow-radius="GAP" fx3-dual-inner-shadow-offset="1,-2")",
                      R"(fx2-inner-shadow-radius="6" fx4="drop-shadow")");
    const auto stack = Read(widget, nodes);
    ASSERT_TRUE(stack);
    ASSERT_EQ(stack->GetEffects().size(), 4u) << "the style's fx4 follows the element's three";

    const auto& drop = EffectAt<ComponentDropShadow>(*stack, 0);
    EXPECT_TRUE(drop.mShadow.mEnabled) << "on whatever the switch attribute says";
    EXPECT_FLOAT_EQ(drop.mShadow.mRadius, 4.0f);
    EXPECT_EQ(drop.mShadow.mColour.getARGB(), 0x80102030u);
    EXPECT_EQ(drop.GetLayer(), 0);
    EXPECT_FALSE(drop.GetUseCache());
    EXPECT_TRUE(drop.IsEnabled());

    const auto& inner = EffectAt<ComponentInnerShadow>(*stack, 1);
    EXPECT_TRUE(inner.mShadow.mInner);
    EXPECT_FLOAT_EQ(inner.mShadow.mRadius, 6.0f);
    EXPECT_EQ(inner.GetLayer(), 2);
    EXPECT_FALSE(inner.IsEnabled()) << "switched off, but kept in the stack";

    const auto& dual = EffectAt<ComponentDualInnerShadow>(*stack, 2);
    EXPECT_EQ(dual.GetLayer(), 1);
    EXPECT_FLOAT_EQ(dual.mShadow.mRadius, 5.0f);
    // One dual declaration yields two shadows: an inner one and a derived one that is not inner.
    // The derived one carries the same radius and colour, and the declared offset of 1,-2.
    EXPECT_TRUE(dual.mShadow.mInner);
    EXPECT_FALSE(dual.mDerived.mInner);
    EXPECT_TRUE(dual.mDerived.mEnabled);
    EXPECT_FLOAT_EQ(dual.mDerived.mRadius, 5.0f);
    EXPECT_EQ(dual.mDerived.mOffsetX, 1);
    EXPECT_EQ(dual.mDerived.mOffsetY, -2);
    EXPECT_EQ(dual.mDerived.mColour, dual.mShadow.mColour);

    // The fourth effect has a type and no further attributes, so it shows the defaults: opaque
    // black, radius 0 and caching on.
    const auto& defaults = EffectAt<ComponentDropShadow>(*stack, 3);
    EXPECT_EQ(defaults.mShadow.mColour.getARGB(), 0xff000000u);
    EXPECT_FLOAT_EQ(defaults.mShadow.mRadius, 0.0f);
    EXPECT_TRUE(defaults.GetUseCache());
}

TEST(ComponentFX, DeclarationsThatGiveNoStackOrFail)
{
    SmartComponent widget("w");
    // Numbering has to start at fx1; a later number alone, or an empty type, yields no stack
    // rather than an error. Callers therefore have to expect null.
    EXPECT_EQ(Read(widget, Nodes(R"(fx2="drop-shadow")")), nullptr) << "fx2 without fx1";
    EXPECT_EQ(Read(widget, Nodes(R"(fx1="")")), nullptr);
    // An unknown type throws even when a valid effect comes before it, so no half-read stack is
    // returned. An offset needs both parts: "4" has no comma and fails.
    const std::pair<const char*, std::string> failures[] = {
        {R"(fx1="glow")", "[ComponentFXStack] Unknown fx type : glow"},
        {R"(fx1="drop-shadow" fx2="blur")", "[ComponentFXStack] Unknown fx type : blur"},
        {R"(fx1="drop-shadow" fx1-drop-shadow-offset="4")",
         "[ShadowEffect] wrong offset declaration, expecting \"x,y\", but using \"4\"."},
    };
    // The lambda takes the element through an init capture because a structured binding cannot be
    // captured by name before C++20.
    for (const auto& [element, message] : failures)
        EXPECT_EQ(testkit::MessageOf([&, e = element] { Read(widget, Nodes(e)); }), message) << element;
}

TEST(ComponentFX, DropShadowBoundsFollowRadiusOffsetAndWidgetBounds)
{
    SmartComponent widget("w");
    widget.setBounds(10, 10, 100, 50);
    ComponentDropShadow drop(widget);
    drop.mShadow.mRadius = 4.0f;
    drop.mShadow.mOffsetX = 2;
    drop.mShadow.mOffsetY = 3;
    // The bounds are in the parent's coordinates: left 10 - 4 + 2 = 8, top 10 - 4 + 3 = 9, and
    // each dimension grows by twice the radius, giving 100 + 8 and 50 + 8.
    EXPECT_EQ(drop.GetFXBounds(), juce::Rectangle<int>(8, 9, 108, 58));

    ComponentFXStack stack;
    stack.Append(std::make_unique<ComponentDropShadow>(widget));
    EffectAt<ComponentDropShadow>(stack, 0).mShadow = drop.mShadow;
    stack.Append(std::make_unique<ComponentInnerShadow>(widget));
    // The paint area is relative to the widget, so 8,9 becomes -2,-1 once the position 10,10 is
    // taken off. The inner shadow adds nothing, as it stays within the widget, which the drop
    // shadow's area already covers.
    EXPECT_EQ(stack.GetPaintArea(widget), juce::Rectangle<int>(-2, -1, 108, 58));
}

TEST(ComponentFX, EffectsPaintOutsideOrInsideTheOutlineAtBothScales)
{
    // Both ways of drawing the shadows must satisfy the same probes at both scales, so the points
    // are chosen well away from places where the two could differ slightly.
    for (const bool approximate : {true, false})
        for (const float scale : {1.0f, 2.0f})
        {
            SmartComponent widget("w");
            widget.setBounds(20, 20, 40, 40);
            const auto stack = Read(widget, Nodes(std::string(R"(fx1="drop-shadow" fx1-drop-shadow-radius="3"
                fx1-drop-shadow-offset="3,3" fx2="inner-shadow" fx2-inner-shadow-radius="4" )") +
                                                  "fx1-drop-shadow-allow-approximation=\"" + (approximate ? "1" : "0") +
                                                  "\" fx2-inner-shadow-allow-approximation=\"" +
                                                  (approximate ? "1" : "0") + "\""));
            const auto image = PaintEffects(widget, *stack, 100, 100, scale);
            const auto at = [&](float x, float y) { return testkit::gui::PixelAt(image, x, y, scale); };
            SCOPED_TRACE(std::to_string(scale) + (approximate ? " approximated" : " as a path"));
            // The widget covers 20 to 60 and its shadow, moved by 3, covers 23 to 63, so 62,62 is
            // outside the widget but still within the shadow's body.
            EXPECT_TRUE(Darker(at(62, 62))) << "drop shadow beyond the lower right";
            EXPECT_TRUE(Darker(at(21, 40))) << "inner shadow along the inside edge";
            EXPECT_EQ(at(40, 40), kBackground) << "the middle is beyond both";
            // The blur reaches at most 3 to the left of the shifted edge at 23, which is 20. A
            // probe at 17 therefore stays untouched.
            EXPECT_EQ(at(17, 40), kBackground) << "nothing above or left of the widget";
            EXPECT_EQ(at(40, 17), kBackground);
        }
}

TEST(ComponentFX, ACachedBlitSkipsOnlyEmptyPartsOfItsImage)
{
    // Each effect alone, so that the reference is its cached image blitted whole.
    for (const char* declaration : {R"(fx1="drop-shadow" fx1-drop-shadow-radius="5" fx1-drop-shadow-offset="3,2")",
                                    R"(fx1="inner-shadow" fx1-inner-shadow-radius="4")"})
        for (const float scale : {1.0f, 2.0f, 3.0f, 1.5f})
        {
            SmartComponent widget("w");
            // Odd bounds make the fractional scale count: at 1.5 the left edge 13 falls on
            // physical pixel 19.5, where a blit split into parts could show seams that whole
            // scales would hide.
            widget.setBounds(13, 17, 67, 45);
            const auto stack = Read(widget, Nodes(declaration));
            const auto painted = PaintEffects(widget, *stack, 100, 100, scale);
            const IComponentFX& effect = *stack->GetEffects().front();
            // The painting above is what fills the cache. Without this check the reference would
            // be drawn from a missing image and the comparison would say nothing about the blit.
            ASSERT_TRUE(effect.HasCachedImage()) << declaration;
            const juce::Rectangle<int> area = stack->GetPaintArea(widget);
            const auto reference = testkit::gui::PaintPicture(100, 100, scale, [&](juce::Graphics& g) {
                g.fillAll(kBackground);
                g.setOrigin(widget.getPosition());
                // The cached image is in physical pixels, so it is shrunk by the scale first and
                // then moved by the area's corner in logical units. The other order would scale
                // the translation too.
                g.drawImageTransformed(effect.GetCachedImage(), juce::AffineTransform::scale(1.0f / scale)
                                                                    .translated(static_cast<float>(area.getX()),
                                                                                static_cast<float>(area.getY())));
            });
            // Mismatches are counted over every physical pixel and reported once, so a broken blit
            // gives a single failure instead of thousands.
            int differing = 0;
            for (int y = 0; y < painted.getHeight(); ++y)
                for (int x = 0; x < painted.getWidth(); ++x)
                    differing += painted.getPixelAt(x, y) != reference.getPixelAt(x, y) ? 1 : 0;
            EXPECT_EQ(differing, 0) << declaration << " at scale " << scale;
        }
}

TEST(ComponentFX, SwitchedOffTransparentOrThinEffectsDrawNothing)
{
    // Three separate reasons to draw nothing: the switch is off, the colour has zero alpha, or the
    // inner radius of 0.6 is too thin.
    const char* declarations[] = {
        R"(fx1="drop-shadow" fx1-drop-shadow-radius="4" fx1-on="false")",
        R"(fx1="drop-shadow" fx1-drop-shadow-radius="4" fx1-drop-shadow-color="#00000000")",
        R"(fx1="inner-shadow" fx1-inner-shadow-radius="0.6")",
    };
    for (const char* declaration : declarations)
    {
        SmartComponent widget("w");
        widget.setBounds(20, 20, 40, 40);
        const auto stack = Read(widget, Nodes(declaration));
        const auto image = PaintEffects(widget, *stack, 100, 100, 1.0f);
        // Every second pixel of the whole picture is sampled, inside and outside the widget, and
        // the first mismatch ends the test.
        for (int y = 0; y < 100; y += 2)
            for (int x = 0; x < 100; x += 2)
                ASSERT_EQ(image.getPixelAt(x, y), kBackground) << declaration << " at " << x << "," << y;
    }
}

TEST(ComponentFX, CachedImageIsReusedUntilTheWidgetMovesOrResizes)
{
    SmartComponent widget("w");
    widget.setBounds(20, 20, 40, 40);
    const auto stack = Read(widget, Nodes(R"(fx1="inner-shadow" fx1-inner-shadow-radius="4")"));
    auto& inner = EffectAt<ComponentInnerShadow>(*stack, 0);
    const auto first = PaintEffects(widget, *stack, 100, 100, 1.0f);
    ASSERT_TRUE(inner.HasCachedImage());

    // A changed outline is not seen while the cache holds.
    stack->SetOutlines({nullptr, [] { return JuceVelmoraLib::DrawableArea::OfRectangle({10, 10, 20, 20}); }});
    const auto second = PaintEffects(widget, *stack, 100, 100, 1.0f);
    EXPECT_EQ(second.getPixelAt(21, 40), first.getPixelAt(21, 40));

    // One pixel of extra width is enough to drop the cache, and it goes at once, before any
    // painting. The next painting then picks up the outline set earlier.
    widget.setBounds(20, 20, 41, 40);
    EXPECT_FALSE(inner.HasCachedImage());
    const auto third = PaintEffects(widget, *stack, 100, 100, 1.0f);
    EXPECT_EQ(third.getPixelAt(21, 40), kBackground) << "the new outline starts at 10,10 of the widget";
    EXPECT_TRUE(Darker(third.getPixelAt(31, 40)));
}

TEST(ComponentFX, CopyAppendsCopiesAfterTheTargetsOwnEffects)
{
    SmartComponent source("s");
    SmartComponent target("t");
    const auto stack = Read(source, Nodes(R"(fx1="drop-shadow" fx1-drop-shadow-radius="7" fx1-use-cache="0"
                                          fx2="dual-inner-shadow" fx2-dual-inner-shadow-over-children="true" fx2-on="0")"));
    // With this one the source has three effects, of which two can be copied.
    stack->Append(std::make_unique<Glow>(source));
    auto targetStack = Read(target, Nodes(R"(fx1="inner-shadow")"));
    testkit::LogCapture log("gui debug\n");
    stack->CopyTo(targetStack, target);

    // The target's own effect stays first, followed by the two copies; the glow is left out and
    // costs one log line. Switched-off effects are copied as well, still off.
    ASSERT_EQ(targetStack->GetEffects().size(), 3u);
    EXPECT_EQ(targetStack->GetEffects()[0]->GetName(), "inner-shadow");
    const auto& drop = EffectAt<ComponentDropShadow>(*targetStack, 1);
    // A copy belongs to the target widget, not the source; otherwise it would follow the bounds
    // and outline of the wrong component.
    EXPECT_EQ(&drop.GetComponent(), &target);
    EXPECT_FLOAT_EQ(drop.mShadow.mRadius, 7.0f);
    EXPECT_FALSE(drop.GetUseCache());
    const auto& dual = EffectAt<ComponentDualInnerShadow>(*targetStack, 2);
    EXPECT_EQ(dual.GetLayer(), 2);
    EXPECT_FALSE(dual.IsEnabled());
    // The lines are taken before the second CopyTo below, which meets the glow again.
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0].message,
        "Trying to copy unknown FX type :glow. Maybe you forgot to add it to the ComponentFXStack::CopyTo() method.");

    std::unique_ptr<ComponentFXStack> none;
    stack->CopyTo(none, target);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->GetEffects().size(), 2u) << "a target without a stack gets one";
}

TEST(ComponentFX, CopyBetweenClassesIsRefusedWithAnError)
{
    SmartComponent widget("w");
    ComponentDropShadow drop(widget);
    ComponentInnerShadow inner(widget);
    ComponentDualInnerShadow dual(widget);
    inner.mShadow.mRadius = 9.0f;
    testkit::LogCapture log("gui debug\n");
    // Each call pairs a source with a target of another class, and the names array further down
    // follows the order of these calls.
    drop.CopyToImpl(inner);
    inner.CopyToImpl(dual);
    dual.CopyToImpl(drop);
    // The refused copy leaves its target alone: the source's radius of 9 does not arrive.
    EXPECT_FLOAT_EQ(dual.mShadow.mRadius, 0.0f);
    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    const char* names[] = {"ComponentDropShadow", "ComponentInnerShadow", "ComponentDualInnerShadow"};
    for (size_t i = 0; i < 3; ++i)
    {
        const std::string expected = std::string("Trying to copy an ") + names[i] +
                                     " into a component FX that is not a " + names[i] + ".";
        // The message is searched rather than compared whole, because it also carries the source
        // position, which shifts with edits to that source.
        EXPECT_NE(lines[i].message.find("IComponentFX.cpp:"), std::string::npos) << lines[i].message;
        EXPECT_NE(lines[i].message.find("[CopyToImpl] " + expected), std::string::npos) << lines[i].message;
    }
}

TEST(ComponentFX, StateColourPicksDisabledThenHoverThenNormal)
{
    SmartComponent parent("p");
    SmartComponent owner("o");
    parent.addChildComponent(owner);
    JuceVelmoraLib::StateColour colour;
    colour.mNormal = juce::Colours::green;
    // The hover colour comes from the element and the disabled one from the style. Both
    // description nodes are temporaries that end with this statement, so the later lookups rely on
    // the colour's own state.
    JuceVelmoraLib::StateColour::InitFromXML(colour, "text-color", Nodes(R"(hover-text-color="red")").Element(),
                                             Nodes(R"(disable-text-color="#FF808080")").Element(),
                                             jvltest::DescriptionContext(), &owner);
    EXPECT_EQ(colour.mNormal, juce::Colours::green) << "absent: kept";
    EXPECT_EQ(colour.GetCurrent(false), juce::Colours::green);
    EXPECT_EQ(colour.GetCurrent(true), juce::Colour(0xffff0000));
    parent.setEnabled(false);
    EXPECT_EQ(colour.GetCurrent(true), juce::Colour(0xff808080)) << "a disabled parent disables the owner";

    // Reading again replaces the optional variants instead of adding to them: the hover and
    // disabled flags fall back to false. The parent is still disabled here, yet the normal blue is
    // used since no disabled colour is left.
    JuceVelmoraLib::StateColour::InitFromXML(colour, "text-color", Nodes(R"(text-color="blue")").Element(), nullptr,
                                             jvltest::DescriptionContext(), &owner);
    EXPECT_FALSE(colour.mHasHover);
    EXPECT_FALSE(colour.mHasDisabled);
    EXPECT_EQ(colour.GetCurrent(true), juce::Colour(0xff0000ff));
}

TEST(ComponentFX, EffectsFollowTheWidgetsRoundedOutline)
{
    for (const int corners : {0, 15})
    {
        SmartComponent widget("w");
        widget.setBounds(20, 20, 40, 40);
        widget.SetRoundedCorners(corners);
        widget.SetRoundedCornersSize(12.0f);
        const auto stack = Read(widget, Nodes(R"(fx1="inner-shadow" fx1-inner-shadow-radius="4")"));
        const auto image = PaintEffects(widget, *stack, 100, 100, 1.0f);
        // Just inside the widget's corner: outside its outline once the corners are rounded.
        EXPECT_EQ(Darker(image.getPixelAt(21, 21)), corners == 0) << corners;
        // Row 40 is on the straight part of the left edge, between 32 and 48, so it is shaded with
        // and without rounding.
        EXPECT_TRUE(Darker(image.getPixelAt(21, 40))) << corners;
    }
}
