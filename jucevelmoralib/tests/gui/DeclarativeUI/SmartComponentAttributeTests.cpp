/*
 * Checks how SmartComponent::GetSmartComponentAttribute turns the attributes of one description
 * element into bounds, images, mouse, tooltip, layout and flex settings. A fixture holds a parent
 * of known size, a named sibling, a context with constants and a stub image source, so expected
 * numbers can be worked out by hand. Read builds a component under a parent, applies the attribute
 * text and hands the component back for inspection; Error runs the same path and returns the
 * failure message. The context is shared by the reads of one test, so a changed flag affects the
 * reads after it.
 */
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"

#include "jucevelmoralib/tests/DescriptionNodes.h"
#include "testkit/ExceptionMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using JuceVelmoraLib::DeclarativeUI::GuiServices;
using JuceVelmoraLib::DeclarativeUI::IImageSource;
using JuceVelmoraLib::DeclarativeUI::ScopedGuiServices;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;
using JuceVelmoraLib::DeclarativeUI::SShared;

namespace
{
// Every name resolves except "missing.png"; every image is 100 x 50.
class ImagesOf100x50 : public IImageSource
{
public:
    // Failure is reported by the return value alone, and resolved is then left untouched. On
    // success the name comes back unchanged, which lets tests compare stored image paths directly
    // with the attribute text.
    bool ResolveImageFile(const std::string& name, std::string& resolved, bool, bool) override
    {
        if (name == "missing.png")
            return false;
        resolved = name;
        return true;
    }
    // A null image is enough here because the tests look at sizes and paths, not at pixels.
    juce::Image FindImage(const std::string&) override { return {}; }
    void ReloadImage(const std::string&) override {}
    void ReloadImageStrip(const std::string&) override {}
    std::string GetImagePath(const std::string& name) override { return name; }
    // Ignores the name, so it succeeds even for "missing.png"; an absent image can be noticed only
    // through ResolveImageFile. The 2:1 ratio gives the 'scale' cases distinct results for width
    // and height.
    bool GetImageSize(const std::string&, int& width, int& height) override
    {
        width = 100;
        height = 50;
        return true;
    }
    bool GetImageStripFrameSize(const std::string&, int, int&, int&) override { return false; }
    juce::Image GetImageFromStrip(const std::string&, int) override { return {}; }
};

class FlexBox : public SmartComponent
{
public:
    using SmartComponent::SmartComponent;
    // Makes a parent of this type count as a flex container, which the flex test needs for its
    // children's item settings to be read.
    bool IsFlexContainer() const override { return true; }
};

// A parent 200 x 100 with one named child at (20, 7, 30, 15), and the context of a description.
class AttributeReading : public testing::Test
{
protected:
    // Services() runs while members are still being initialised. That works because it touches
    // only mImages, which is declared before mScoped and so already constructed.
    AttributeReading() : mScoped(Services())
    {
        mParent.setBounds(0, 0, 200, 100);
        auto* sibling = new SmartComponent("sibling");
        sibling->setBounds(20, 7, 30, 15);
        mParent.addChildComponent(sibling);
        // Registration as a named child is what sets this component apart from those added by
        // Read: offsets and PX/PY constants in the tests keep referring to it, however many
        // components were read before.
        mParent.AddNamedChild(sibling);
        // Lets attributes use W in expressions, such as "W / 4" giving 10.
        mContext.mDoubleConstants["W"] = 40.0;
    }

    ~AttributeReading() override
    {
        // Detaches the built components while both they and mParent are still alive. Components
        // that a test put under another parent are not children of mParent, so removing them here
        // has no effect.
        for (auto& c : mBuilt)
            mParent.removeChildComponent(c.get());
    }

    GuiServices Services()
    {
        GuiServices services;
        services.mImages = &mImages;
        return services;
    }

    // Reads the element's attributes into a new component under the parent.
    SmartComponent& Read(const std::string& attributes, SmartComponent* parent = nullptr)
    {
        jvltest::DescriptionNodes nodes(attributes);
        // Stored before the attributes are read, so a component whose reading throws is still
        // owned by the fixture. The unique_ptr keeps its address fixed when the vector grows, so
        // references returned by earlier calls stay valid. The name "knob" is the one that appears
        // in the expected messages.
        mBuilt.push_back(std::make_unique<SmartComponent>("knob"));
        SmartComponent& c = *mBuilt.back();
        (parent != nullptr ? *parent : mParent).addChildComponent(c);
        // The component must already have its parent at this point, since FILL, sibling offsets
        // and bounds checks depend on the parent's size and children.
        SmartComponent::GetSmartComponentAttribute(nodes.Element(), c, mContext);
        return c;
    }

    // The component is discarded by the caller but stays in mBuilt and attached to the parent
    // until the fixture is torn down.
    std::string Error(const std::string& attributes)
    {
        return testkit::MessageOf([&] { Read(attributes); });
    }

    // Declaration order matters: mScoped is given a pointer to mImages, so mImages has to be
    // constructed first and destroyed last.
    ImagesOf100x50 mImages;
    ScopedGuiServices mScoped;
    SmartComponent mParent {"panel"};
    SShared mContext;
    std::vector<std::unique_ptr<SmartComponent>> mBuilt;
};
} // namespace

TEST_F(AttributeReading, GeometryFromPositionsCentresOffsetsFillAndImageScale)
{
    struct Case
    {
        const char* attributes;
        juce::Rectangle<int> bounds;
    };
    // The sibling spans x 20 to 50 and y 7 to 22. Thus offset-x 10 gives 50 + 10 = 60 and keeps
    // the sibling's y and size, while offset-y 2 gives 22 + 2 = 24. FILL from x 30 leaves 200 - 30
    // = 170; centred on 50 it gives 2 * 50 = 100. PYC is 7 + 7.5 = 14.5, stored as 14. An explicit
    // x wins over center-x, and a width of 0.9 passes as positive but truncates to 0.
    const Case cases[] = {
        {R"(x="10" y="5" w="W" h="W / 4")", {10, 5, 40, 10}},
        {R"(center-x="100" y="0" w="40" h="10")", {80, 0, 40, 10}},
        {R"(center-x="100" x="3" y="0" w="40" h="10")", {3, 0, 40, 10}},
        {R"(offset-x="10")", {60, 7, 30, 15}},
        {R"(offset-x="10" offset-y="2" w="5" h="6")", {60, 24, 5, 6}},
        {R"(offset-y="3")", {20, 25, 30, 15}},
        {R"(x="30" y="0" w="FILL" h="10")", {30, 0, 170, 10}},
        {R"(center-x="50" y="0" w="FILL" h="10")", {0, 0, 100, 10}},
        {R"(x="0" y="60" w="10" h="FILL")", {0, 60, 10, 40}},
        {R"(x="PXE" y="PYC" w="PXC" h="PYB")", {50, 14, 35, 7}},
        {R"(bg-image="a.png" x="0" y="0" w="40" h="scale")", {0, 0, 40, 20}},
        {R"(bg-image="a.png" x="0" y="0" w="scale" h="25")", {0, 0, 50, 25}},
        {R"(bg-image="a.png" x="0" y="0")", {0, 0, 100, 50}},
        {R"(x="0" y="0" w="0.9" h="5")", {0, 0, 0, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.attributes).getBounds(), c.bounds) << c.attributes;
    // Constants needed while reading one component must not remain in the shared context, where a
    // later read could pick them up.
    EXPECT_EQ(mContext.mDoubleConstants.count("THIS_W"), 0u);
}

TEST_F(AttributeReading, GeometryErrorsNameTheComponent)
{
    // A negative center-x counts as not given, hence the "required" message for x. The bounds
    // failures come from right and bottom edges: 190 + 20 = 210 exceeds 200, and 90 + 20 = 110
    // exceeds 100. Their messages end with a newline, which is part of the comparison.
    const std::pair<const char*, const char*> cases[] = {
        {R"(y="0" w="5" h="5")", "knob: Attribute (x) required not defined"},
        {R"(center-x="-1" y="0" w="5" h="5")", "knob: Attribute (x) required not defined"},
        {R"(x="0" w="5" h="5")", "knob: Attribute (y) required not defined"},
        // Without an image the default size is the component's own, 0 here.
        {R"(x="0" y="0" h="5")", "Width is negative or null for component knob (w=0.000000)"},
        {R"(x="0" y="0" w="5")", "Height is negative or null for component knob (h=0.000000)"},
        {R"(x="0" y="0" w="5" h="scale")", "knob: 'scale' is available only when using an image to deduce the size."},
        {R"(bg-image="a.png" x="0" y="0" w="scale" h="scale")", "knob: can't use 'scale' for both w and h."},
        {R"(x="0" y="0" w="5" h="0")", "Height is negative or null for component knob (h=0.000000)"},
        {R"(x="0" y="0" w="-2" h="1")", "Width is negative or null for component knob (w=-2.000000)"},
        {R"(x="-1.5" y="0" w="5" h="5")", "Position X is negative for component knob (x=-1.500000)"},
        {R"(x="0" y="-1" w="5" h="5")", "Position Y is negative for component knob (y=-1.000000)"},
        {R"(x="190" y="0" w="20" h="5")",
         "Horizontal Bounds Failure: knob (x:190.000000,w:20.000000,right:210.000000) Parent : panel (w:200)\n"},
        {R"(x="0" y="90" w="20" h="20")",
         "Vertical Bounds Failure: knob (y:90.000000,h:20.000000,bot:110.000000) Parent : panel (h:100)\n"},
        {R"(bg-image="missing.png" x="0" y="0")", "Can't find background image missing.png for component knob"},
    };
    for (const auto& [attributes, message] : cases)
        EXPECT_EQ(Error(attributes), message) << attributes;

    // Without bounds checking (the builder's, or the component's own), positions outside are taken.
    EXPECT_EQ(Read(R"(x="-5" y="0" w="500" h="5" check-bounds="0")").getBounds(), juce::Rectangle<int>(-5, 0, 500, 5));
    // Stays off for the rest of this test, so the cases that expect position errors have to run
    // before it. The int limit below applies even with checking off.
    mContext.mCheckPositions = false;
    EXPECT_EQ(Read(R"(x="-5" y="-3" w="5" h="5")").getBounds(), juce::Rectangle<int>(-5, -3, 5, 5));
    // A value an int cannot hold is refused before the conversion.
    EXPECT_EQ(Error(R"(x="10^20" y="0" w="5" h="5")"),
              "knob: attribute x too big: 100000000000000000000.000000 (max 2147483647)");
}

TEST_F(AttributeReading, ImagesMouseAndToolTipSettings)
{
    SmartComponent& plain = Read(R"(bg-image="a.png" x="0" y="0" w="60" h="20" bg-image-margin-x="60"
        bg-image-margin-y="3" intercept-mouse="1" allow-click-on-children="1")");
    // With no hover image given, the background image serves for hovering too.
    EXPECT_EQ(plain.GetImagePath("bg-image-hover"), "a.png");
    // A margin of 60 on a width of 60 is reduced to 0, whereas 3 on a height of 20 is kept.
    EXPECT_EQ(plain.mBackgroundImageMarginX, 0.0f);
    EXPECT_EQ(plain.mBackgroundImageMarginY, 3.0f);
    // Both flags start at the opposite of the expected values, so a call that wrote nothing would
    // fail the test. After these checks they are again opposite to what the second component
    // should give.
    bool self = false;
    bool children = true;
    plain.getInterceptsMouseClicks(self, children);
    EXPECT_TRUE(self);
    // Clicks on children stay off despite allow-click-on-children="1", because intercept-mouse is
    // 1; the second component, with 0, gets them.
    EXPECT_FALSE(children);
    EXPECT_EQ(plain.mTooltipDelayMs, 350);
    EXPECT_EQ(plain.mTooltipOffsetY, 1);
    // The largest int marks a popup position that was not set.
    EXPECT_EQ(plain.GetPopupPosition().x, 2147483647);

    SmartComponent& hovered = Read(R"(bg-image="a.png" hover-bg-image="h.png" bg-image-hover="other.png" x="0" y="0"
        intercept-mouse="0" allow-click-on-children="1" tooltip="Tip" tooltip-delay-ms="200" popup-position="-3,+4"
        alpha-hit-test="0" alpha-hit-test-threshold=" 0.5abc" url="https://example.org" rotate="90")");
    // When both spellings are present, hover-bg-image takes precedence over bg-image-hover.
    EXPECT_EQ(hovered.GetImagePath("bg-image-hover"), "h.png");
    hovered.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);
    EXPECT_EQ(hovered.mTooltipText, "Tip");
    EXPECT_EQ(hovered.mTooltipDelayMs, 200);
    EXPECT_EQ(hovered.GetPopupPosition(), juce::Point<int>(-3, 4));
    EXPECT_TRUE(hovered.mAlphaHitTest);
    // Leading blanks and trailing letters are tolerated for the threshold, unlike popup-position,
    // where "3,4x" is refused.
    EXPECT_EQ(hovered.mAlphaHitTestThreshold, 0.5f);
    EXPECT_EQ(hovered.GetUrl(), "https://example.org");
    EXPECT_TRUE(hovered.isTransformed());

    const std::pair<const char*, std::string> errors[] = {
        {R"(x="0" y="0" w="5" h="5" hover-bg-image="missing.png")",
         "Can't find background image hover missing.png for component knob"},
        {R"(x="0" y="0" w="5" h="5" tooltip-delay-ms="10^20")",
         "attribute tooltip-delay-ms too big: 100000000000000000000.000000 (max 2147483647)"},
        {R"(x="0" y="0" w="5" h="5" tooltip-container="nobody")", "The tooltip container nobody has not been found."},
        {R"(x="0" y="0" w="5" h="5" popup-position="3")",
         "Poupup position must be defined as a string \"x,y\" for component knob"},
        {R"(x="0" y="0" w="5" h="5" popup-position="3,a")",
         "x and y position for popup must be integers for component knob"},
        {R"(x="0" y="0" w="5" h="5" popup-position="3,4x")",
         "x and y position for popup must be integers for component knob"},
    };
    for (const auto& [attributes, message] : errors)
        EXPECT_EQ(Error(attributes), message) << attributes;
}

TEST_F(AttributeReading, LayoutModeVisibilityClippingAndFitting)
{
    struct Mode
    {
        const char* attributes;
        int mode;
    };
    // The two scale attributes treat "0" differently: using-scale="0" leaves the proportional
    // default, while using-desktop-scale="0" selects the fixed mode. For is-resizing, 2 behaves
    // like the default.
    const Mode modes[] = {
        {"", SmartComponent::LayoutProportional},
        {R"(is-resizing="0")", SmartComponent::LayoutFixed},
        {R"(is-resizing="2")", SmartComponent::LayoutProportional},
        {R"(using-scale="0")", SmartComponent::LayoutProportional},
        {R"(using-scale="1")", SmartComponent::LayoutUsingScale},
        {R"(using-desktop-scale="1")", SmartComponent::LayoutUsingDesktopScale},
        {R"(using-desktop-scale="0")", SmartComponent::LayoutFixed},
    };
    for (const Mode& m : modes)
        EXPECT_EQ(Read(std::string(R"(x="0" y="0" w="5" h="5" )") + m.attributes).GetLayoutMode(), m.mode)
            << m.attributes;

    // A fraction still hides the component, so the value is not cut to an int before the test
    // against zero.
    SmartComponent& hidden = Read(R"(x="0" y="0" w="5" h="5" hide="0.5")");
    EXPECT_FALSE(hidden.IsRequestedVisible());
    SmartComponent& shown = Read(R"(x="0" y="0" w="5" h="5" hide="0")");
    EXPECT_TRUE(shown.IsRequestedVisible());

    SmartComponent& clipped = Read(R"(x="0" y="0" w="5" h="5" clip-children="1" clip-inside-borders="1"
        disable="1" fit-width-to-text="1" padding-for-fit-to-text="4" bg-noise="1" bg-noise-texture="n.png")");
    EXPECT_TRUE(clipped.mClipChildren);
    EXPECT_TRUE(clipped.mClipInsideBorders);
    EXPECT_FALSE(clipped.isEnabled());
    EXPECT_TRUE(clipped.mFitWidthToText);
    EXPECT_EQ(clipped.mFitToTextPadding, 4);
    EXPECT_TRUE(clipped.mNoise);
    EXPECT_EQ(clipped.GetImagePath("bg-noise-texture"), "n.png");

    const std::pair<const char*, const char*> errors[] = {
        {R"(x="0" y="0" w="5" h="5" using-scale="1" using-desktop-scale="1")",
         "knob: Can't use both 'using-scale' and 'using-desktop-scale'"},
        {R"(x="0" y="0" w="5" h="5" excluded-region="0,0,1,1" clip-children="1")",
         "knob: excluded-region and clip-children are incompatible"},
        {R"(x="0" y="0" w="5" h="5" fit-width-to-text="1" fit-height-to-text="1")",
         "knob: fit-height-to-text and fit-width-to-text are incompatible"},
        {R"(x="0" y="0" w="5" h="5" bg-noise="1")", "knob: Attribute (bg-noise-texture) required not defined"},
        {R"(x="0" y="0" w="5" h="5" excluded-region="1,2,3")",
         "Excluded region must explicit x, y, w & h coordinates for component knob"},
        {R"(x="0" y="0" w="5" h="5" extend-painting-bounds-by="1,2")",
         "Extended painting bounds must explicit l, t, r & b offsets for component knob"},
    };
    for (const auto& [attributes, message] : errors)
        EXPECT_EQ(Error(attributes), message) << attributes;
}

TEST_F(AttributeReading, ExcludedRegionsAndPaintingExtensionsAreFractionsOfTheSize)
{
    // "c" centres the region: (200 - 50) / 2 = 75, and 75 / 200 = 0.375. The others are 10 / 40
    // and 50 / 200, both 0.25.
    SmartComponent& region = Read(R"(x="0" y="0" w="200" h="40" excluded-region="c,10,50,20")");
    EXPECT_FLOAT_EQ(region.mExcludedRegion[0], 0.375f);
    EXPECT_FLOAT_EQ(region.mExcludedRegion[1], 0.25f);
    EXPECT_FLOAT_EQ(region.mExcludedRegion[2], 0.25f);
    SmartComponent& extended = Read(R"(x="0" y="0" w="100" h="20" extend-painting-bounds-by="10,0,10,0")");
    // The four offsets are stored as origin and size, not as edges: left is -10 / 100 = -0.1, and
    // width is (100 + 10 + 10) / 100 = 1.2. With no vertical offset the height stays 1.0.
    EXPECT_DOUBLE_EQ(extended.mPaintingExtension[0], -0.1);
    EXPECT_DOUBLE_EQ(extended.mPaintingExtension[2], 1.2);
    EXPECT_DOUBLE_EQ(extended.mPaintingExtension[3], 1.0);

    // A width of 0.9 becomes 0: the fractions stay finite (and 0, so nothing is excluded or extended).
    SmartComponent& thin = Read(R"(x="0" y="0" w="0.9" h="20" excluded-region="0,0,1,1"
        extend-painting-bounds-by="10,0,10,0")");
    for (const float f : thin.mExcludedRegion)
        EXPECT_TRUE(std::isfinite(f));
    // The height of 20 alone would allow a last value of 1.0, yet a zero width clears the four
    // values together.
    for (const double d : thin.mPaintingExtension)
        EXPECT_EQ(d, 0.0);
}

TEST_F(AttributeReading, FlexChildrenReadTheirItemSettings)
{
    FlexBox box("box");
    box.setBounds(0, 0, 100, 100);
    mParent.addChildComponent(box);
    SmartComponent& stretched = Read(R"(x="0" y="0" w="5" h="5" align-self="stretch" flex="2" max-width="50")", &box);
    EXPECT_EQ(stretched.mFlexItem.mAlignSelf, 4);
    EXPECT_EQ(stretched.mFlexItem.mGrow, 2);
    EXPECT_EQ(stretched.mFlexItem.mMaxWidth, 50);
    EXPECT_EQ(stretched.mFlexItem.mMarginLeft, 0);
    SmartComponent& plain = Read(R"(x="0" y="0" w="5" h="5")", &box);
    EXPECT_EQ(plain.mFlexItem.mAlignSelf, 0);
    // This component is attached to box before its reading fails, so the cleanup below has to
    // cover it as well.
    EXPECT_EQ(testkit::MessageOf([&] { Read(R"(x="0" y="0" w="5" h="5" align-self="middle")", &box); }),
              "knob align-self: 'middle' doesn't exist.");
    // box is local and ends with this test, while the components in mBuilt live until the fixture
    // is destroyed, so they are detached from it here, and box from mParent.
    for (auto& c : mBuilt)
        box.removeChildComponent(c.get());
    mParent.removeChildComponent(&box);
}

TEST_F(AttributeReading, HostedAttributesApplyOnlyInHostedMode)
{
    // One string serves both reads, so only the mode can explain a difference. It also shows that
    // "1" and "true" both switch such an attribute on.
    const char* attributes = R"(x="0" y="0" w="10" h="10" hide-if-hosted="1" disable-if-hosted="true")";
    SmartComponent& standalone = Read(attributes);
    EXPECT_TRUE(standalone.IsRequestedVisible());
    EXPECT_TRUE(standalone.isEnabled());
    // Takes effect for components read from here on, which is why the standalone one is read and
    // checked first.
    mContext.mHostedMode = true;
    SmartComponent& hosted = Read(attributes);
    EXPECT_FALSE(hosted.IsRequestedVisible());
    EXPECT_FALSE(hosted.isEnabled());
}
