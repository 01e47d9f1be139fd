/*
 * These tests drive a smart component through its public methods and check its named children,
 * visibility, attribute table, image roles and display queries. Most tests build a small tree with
 * AddChild, change one thing on the parent or the component, and compare the resulting bounds,
 * paths or log lines with worked values. Image and display access goes through fakes that a
 * GuiServices object points to; a ScopedGuiServices object puts it in force for the rest of the
 * test, so it must be created before the components ask for an image or a display. The Set and Get
 * helpers reach a component through its attribute table, the way text attributes do, instead of
 * through its methods.
 */
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"

#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::AttributeValue;
using JuceVelmoraLib::ScaleContext;
using JuceVelmoraLib::DeclarativeUI::GuiServices;
using JuceVelmoraLib::DeclarativeUI::IDisplayQuery;
using JuceVelmoraLib::DeclarativeUI::IImageSource;
using JuceVelmoraLib::DeclarativeUI::ISmartComponentListener;
using JuceVelmoraLib::DeclarativeUI::ScopedGuiServices;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// A parent with its children both in the toolkit's list and in the named-children list.
SmartComponent* AddChild(SmartComponent& parent, const std::string& name, juce::Rectangle<int> bounds)
{
    // The bounds are set before the child is registered, so the parent's record can take its
    // fractions from the final rectangle. The returned pointer is for access; a test frees a child
    // itself when it has taken it out of the records, or when that deletion is the thing under
    // test.
    auto* child = new SmartComponent(name);
    child->setBounds(bounds);
    parent.addAndMakeVisible(child);
    parent.AddNamedChild(child);
    return child;
}

// The table entry holds plain functions that receive the component, so one entry can serve many
// components. A setter that cannot convert the value throws, and the exception passes through this
// helper to the test.
void Set(SmartComponent& component, std::string_view name, const AttributeValue& value)
{
    component.GetAttributeTable().GetAttribute(name).mSetter(component, value);
}

AttributeValue Get(const SmartComponent& component, std::string_view name)
{
    return component.GetAttributeTable().GetAttribute(name).mGetter(component);
}

// Images by name, of fixed sizes; names listed in mMissing do not resolve.
class FakeImages : public IImageSource
{
public:
    // Successful names gain the prefix "resolved/", which makes the number of resolutions visible
    // in a stored path: a name resolved twice reads "resolved/resolved/...". The output argument
    // stays untouched on failure.
    bool ResolveImageFile(const std::string& name, std::string& resolved, bool, bool) override
    {
        ++mResolves;
        // The presence of the key decides; the bool stored with it is not read, so an entry with
        // the value false would still count as not resolving.
        if (mMissing.count(name) != 0)
            return false;
        resolved = "resolved/" + name;
        return true;
    }
    // Returns a null image until ReloadImage has put the name in the cache, so a non-null result
    // in a test proves that a load took place.
    juce::Image FindImage(const std::string& name) override
    {
        const auto found = mCache.find(name);
        return found == mCache.end() ? juce::Image() : found->second;
    }
    void ReloadImage(const std::string& name) override { mCache[name] = juce::Image(juce::Image::ARGB, 30, 40, true); }
    void ReloadImageStrip(const std::string& name) override { mStrips.push_back(name); }
    std::string GetImagePath(const std::string& name) override { return "/images/" + name; }
    // Reports 30 by 40 for whatever path it gets, the same size as the images ReloadImage makes,
    // and keeps the path so a test can check which one was asked for.
    bool GetImageSize(const std::string& path, int& width, int& height) override
    {
        mSizeAsked = path;
        width = 30;
        height = 40;
        return true;
    }
    bool GetImageStripFrameSize(const std::string&, int frames, int& width, int& height) override
    {
        width = 30;
        // Whole-number division: 40 high with 3 frames gives 13. The frame count must be above 0.
        height = 40 / frames;
        return true;
    }
    juce::Image GetImageFromStrip(const std::string&, int) override
    {
        return juce::Image(juce::Image::ARGB, 3, 4, true);
    }

    std::map<std::string, bool> mMissing;
    std::map<std::string, juce::Image> mCache;
    std::vector<std::string> mStrips;
    std::string mSizeAsked;
    int mResolves = 0;
};

class FixedDisplay : public IDisplayQuery
{
public:
    // The area is half open, as JUCE rectangles are: x 999 lies inside and x 1000 does not. A
    // point outside gives no area, which is how a test puts a component off the display.
    std::optional<juce::Rectangle<int>> GetUserAreaAt(juce::Point<int> point) const override
    {
        if (mArea.contains(point))
            return mArea;
        return std::nullopt;
    }
    float GetLargestDisplayScale() const override { return 1.0f; }
    juce::Rectangle<int> mArea {0, 0, 1000, 700};
};
} // namespace

TEST(SmartComponentChildren, ProportionalChildrenFollowTheParentAndFixedOnesStay)
{
    SmartComponent parent("Panel");
    parent.setBounds(0, 0, 400, 200);
    // In a parent of 400 by 200 this rectangle stands for the fractions 0.25, 0.25, 0.5 and 0.5.
    // Applied to 800 by 400 they give 200, 100, 400 and 200, the bounds expected after the resize.
    SmartComponent* proportional = AddChild(parent, "p", {100, 50, 200, 100});
    SmartComponent* fixed = AddChild(parent, "f", {10, 10, 20, 20});
    fixed->SetLayoutMode(SmartComponent::LayoutFixed);
    EXPECT_EQ(parent.GetLastNamedChild(), "f");

    parent.setSize(800, 400);
    EXPECT_EQ(proportional->getBounds(), juce::Rectangle<int>(200, 100, 400, 200));
    EXPECT_EQ(fixed->getBounds(), juce::Rectangle<int>(10, 10, 20, 20));

    // Scaled layout reads the unscaled bounds and the scale context's factor.
    ScaleContext context;
    context.mScaleFactor = 2.0f;
    parent.SetScaleContext(&context);
    proportional->SetLayoutMode(SmartComponent::LayoutUsingScale);
    // Following the parent would now give 25, 25, 50, 50. The expected rectangle shows that the
    // scaled mode ignores the parent's size and uses the scale factor instead.
    parent.setSize(100, 100);
    EXPECT_EQ(proportional->getBounds(), juce::Rectangle<int>(200, 100, 400, 200));
    EXPECT_EQ(proportional->GetScaleFactor(), 2.0f);
    // The scaled bounds are the current bounds times the factor of 2: x 200 becomes 400 and width
    // 400 becomes 800.
    EXPECT_EQ(proportional->GetScaledBounds(), juce::Rectangle<int>(400, 200, 800, 400));

    // Desktop-scale layout: (r * v + 1) / 2 cut toward zero.
    context.mDisplayScale = 2.0f;
    proportional->SetLayoutMode(SmartComponent::LayoutUsingDesktopScale);
    // JUCE calls resized only when the size really changes. The parent is already 100 by 100, so
    // the width goes to 101 to force a new layout after the mode change. With a product r * v of
    // 200 the formula gives 201 / 2, cut to 100; an odd product of 199 would give 100 too.
    parent.setSize(101, 100);
    EXPECT_EQ(proportional->getBounds(), juce::Rectangle<int>(100, 50, 200, 100));
}

TEST(SmartComponentChildren, ZeroSizedParentsRecordUnplacedChildrenThatKeepTheirBounds)
{
    // A new component is 0 by 0, so a child added now has no parent size to be a fraction of. Its
    // record is marked as not placed, and later layouts skip it instead of moving it with unusable
    // fractions.
    SmartComponent parent("Panel");
    SmartComponent* child = AddChild(parent, "c", {5, 6, 7, 8});
    ASSERT_EQ(parent.GetNamedChildren().size(), 1u);
    EXPECT_FALSE(parent.GetNamedChildren()[0].mPlaced);
    parent.setSize(300, 300);
    EXPECT_EQ(child->getBounds(), juce::Rectangle<int>(5, 6, 7, 8));

    // Usable fractions make the record placed again; a zero reference leaves finite fractions.
    parent.SetChildRelativeBounds(child, 30, 30, 150, 150);
    const auto& record = parent.GetNamedChildren()[0];
    EXPECT_TRUE(record.mPlaced);
    EXPECT_DOUBLE_EQ(record.mRelative[2], 0.5);
    parent.setSize(600, 600);
    EXPECT_EQ(child->getBounds(), juce::Rectangle<int>(60, 60, 300, 300));

    SmartComponent empty("Empty");
    SmartComponent* inner = AddChild(empty, "i", {1, 1, 1, 1});
    empty.SetChildRelativeBounds(inner, 10, 10, 10, 10);
    // Dividing 10 by a size of 0 would give infinity, which would then spoil later layouts. The
    // record has to hold finite numbers and stay unplaced.
    for (const double fraction : empty.GetNamedChildren()[0].mRelative)
        EXPECT_TRUE(std::isfinite(fraction));
    EXPECT_FALSE(empty.GetNamedChildren()[0].mPlaced);
}

// The tree is root with a, twin and twin in that order, and deep below a. The order of adding
// matters, because it decides which twin is found first, what an index returns and where a failed
// recursive search ends.
TEST(SmartComponentChildren, SearchesFindTheFirstMatchLogOnceAndTakeOrReleaseChildren)
{
    testkit::LogCapture log("gui info\n");
    SmartComponent root("root");
    root.setBounds(0, 0, 100, 100);
    SmartComponent* a = AddChild(root, "a", {0, 0, 10, 10});
    SmartComponent* twin1 = AddChild(root, "twin", {0, 0, 10, 10});
    SmartComponent* twin2 = AddChild(root, "twin", {0, 0, 20, 20});
    SmartComponent* deep = AddChild(*a, "deep", {0, 0, 5, 5});

    EXPECT_EQ(root.FindChild("twin", false), twin1);
    EXPECT_EQ(root.FindChild("deep", false), nullptr);
    EXPECT_EQ(root.FindChild("deep", true), deep);
    EXPECT_EQ(root.GetNamedChildAt(2), twin2);
    // Index 3 is one past the last of three records and gives null, not an exception.
    EXPECT_EQ(root.GetNamedChildAt(3), nullptr);
    // The components are appended to what the list already holds, in the records' order.
    juce::Component outsider;
    std::vector<juce::Component*> components {&outsider};
    root.GetNamedChildComponents(components);
    EXPECT_EQ(components, (std::vector<juce::Component*> {&outsider, a, twin1, twin2}));

    log.Clear();
    EXPECT_EQ(root.FindChild("nothing", false), nullptr);
    EXPECT_EQ(log.Containing("Child nothing not found").size(), 1u);
    EXPECT_TRUE(log.Contains("Child nothing not found for component root - recursive search : 0"));
    // A failed recursive search logs once, at the end of the chain of first children.
    log.Clear();
    EXPECT_EQ(root.FindChild("nothing", true), nullptr);
    const auto lines = log.Containing("Child nothing not found");
    ASSERT_EQ(lines.size(), 1u);
    // The search goes root, a, deep through the first children, so the one log line names deep,
    // the last component of that chain, and not the root the search began at.
    EXPECT_EQ(lines[0].message, "Child nothing not found for component deep - recursive search : 1");

    EXPECT_EQ(testkit::MessageOf([&] { root.GetRequiredChild("nothing", true); }),
              "[SmartComponent] Mandatory child nothing not found");
    // A text passed as third argument replaces the standard message completely, without the
    // "[SmartComponent]" prefix.
    EXPECT_EQ(testkit::MessageOf([&] { root.GetRequiredChild("nothing", false, "knob needs its handle"); }),
              "knob needs its handle");
    EXPECT_EQ(testkit::MessageOf([&] { root.GetRequiredChildAs<juce::Label>("a"); }),
              "[SmartComponent] Mandatory child a was found but didn't have the expected type");
    EXPECT_EQ(root.GetRequiredChildAs<SmartComponent>("a"), a);

    // By name: only the first twin goes; it stays a toolkit child of the parent.
    std::unique_ptr<SmartComponent> released(root.RemoveNamedChildByName("twin"));
    EXPECT_EQ(released.get(), twin1);
    EXPECT_EQ(root.FindChild("twin", false), twin2);
    EXPECT_EQ(twin1->getParentComponent(), &root);
    root.removeChildComponent(twin1);

    // Taking also leaves the toolkit parent, from any depth.
    std::unique_ptr<SmartComponent> taken = root.TakeNamedChild("deep", true);
    EXPECT_EQ(taken.get(), deep);
    EXPECT_EQ(deep->getParentComponent(), nullptr);
    EXPECT_TRUE(a->GetNamedChildren().empty());

    // Deleting clears both lists. With twin1 and twin2 gone, a is the one child left in the
    // records and in the toolkit's list.
    root.DeleteNamedChild(twin2);
    EXPECT_EQ(root.GetNamedChildren().size(), 1u);
    EXPECT_EQ(root.getNumChildComponents(), 1);
}

TEST(SmartComponentChildren, AChildDeletedByItsOwnerLeavesTheParentsRecords)
{
    // The root lives in a unique_ptr so that its destruction happens inside the test. A stale
    // record of the deleted child would be used again by the resize or by the destructor.
    auto root = std::make_unique<SmartComponent>("root");
    root->setBounds(0, 0, 100, 100);
    SmartComponent* child = AddChild(*root, "c", {0, 0, 10, 10});
    delete child;
    EXPECT_TRUE(root->GetNamedChildren().empty());
    root->setSize(200, 200);
    root.reset();
}

TEST(SmartComponentVisibility, ListenersMayRefuseAndTheShowHideHelpersFollowTheirThresholds)
{
    // Counts the questions it gets and answers with mAgree, which starts as a refusal. Showing
    // changes are stored in order, so a test can tell that a notification arrived.
    class Refuser : public ISmartComponentListener
    {
    public:
        Refuser() : ISmartComponentListener("refuser") {}
        bool onVisibilityChangeRequested(SmartComponent*, bool) override
        {
            ++mAsked;
            return mAgree;
        }
        void onShowingChanged(SmartComponent*, bool showing) override { mShowing.push_back(showing); }
        bool mAgree = false;
        int mAsked = 0;
        std::vector<bool> mShowing;
    };
    SmartComponent component("c");
    Refuser first;
    Refuser second;
    second.mAgree = true;
    component.AddListener(&first);
    component.AddListener(&second);
    component.setVisible(true);
    EXPECT_FALSE(component.isVisible());
    // The wish to be visible is kept even though a listener refused it, so the requested and the
    // actual state can differ.
    EXPECT_TRUE(component.IsRequestedVisible());
    // One question to the refusing listener and one to the agreeing one: a refusal does not end
    // the round, and one refusal is enough to block the change.
    EXPECT_EQ(first.mAsked + second.mAsked, 2);

    first.mAgree = true;
    component.Show();
    EXPECT_TRUE(component.isVisible());
    EXPECT_FALSE(first.mShowing.empty());

    struct Case
    {
        void (SmartComponent::*call)(int);
        int value;
        bool visible;
    };
    // The cases run on one component, one after another. It starts visible, and the first four
    // each flip the state the one before left, so a call that did nothing would fail. Zero and
    // negative numbers count as not positive.
    const Case cases[] = {
        {&SmartComponent::ShowIfPositive, 0, false}, {&SmartComponent::ShowIfPositive, 1, true},
        {&SmartComponent::HideIfPositive, 1, false}, {&SmartComponent::HideIfPositive, 0, true},
        {&SmartComponent::HideIfPositive, -3, true}, {&SmartComponent::ShowIfPositive, 7, true},
    };
    for (const Case& c : cases)
    {
        (component.*c.call)(c.value);
        EXPECT_EQ(component.isVisible(), c.visible) << c.value;
    }
}

TEST(SmartComponentVisibility, AlphaIsStoredAsAByteAndReachesNamedChildrenOnRequest)
{
    SmartComponent parent("p");
    parent.setBounds(0, 0, 10, 10);
    SmartComponent* child = AddChild(parent, "c", {0, 0, 5, 5});
    parent.SetAlpha(0.5f, false);
    // 0.5 * 255 is 127.5 and is stored as 128. Read back it is 128 / 255, about 0.502, so a direct
    // comparison with 0.5 would fail; the test compares bytes.
    EXPECT_EQ(juce::roundToInt(parent.getAlpha() * 255.0f), 128);
    EXPECT_EQ(child->getAlpha(), 1.0f);
    parent.SetAlpha(0.5f, true);
    EXPECT_EQ(juce::roundToInt(child->getAlpha() * 255.0f), 128);
    parent.SetAlpha(7.0f, false);
    // An alpha above the range is held at 1 instead of wrapping round in the byte.
    EXPECT_EQ(parent.getAlpha(), 1.0f);
}

TEST(SmartComponentAttributes, TheCommonTableReadsAndWritesTheLiveComponent)
{
    SmartComponent a("a");
    SmartComponent b("b");
    // Both components return the same table object. The table therefore keeps no component's
    // values; the getter and setter receive the component to work on.
    EXPECT_EQ(&a.GetAttributeTable(), &b.GetAttributeTable());
    EXPECT_EQ(a.GetAttributeTable().GetName(), "smartcomponent");
    EXPECT_EQ(Get(a, "tooltip-delay-ms").GetInt(), 350);
    EXPECT_TRUE(Get(a, "alpha-hit-test").GetBool());
    EXPECT_TRUE(Get(a, "is-resizing").GetBool());
    EXPECT_NEAR(a.GetAttributeTable().GetAttribute("alpha-hit-test-threshold").mDefault.GetDouble(), 0.2509804, 1e-7);

    a.setVisible(true);
    Set(a, "hide", AttributeValue(1));
    EXPECT_FALSE(a.isVisible());
    // The fraction 0.5 is not taken as true, so the component is shown again.
    Set(a, "hide", AttributeValue(0.5));
    EXPECT_TRUE(a.isVisible());

    Set(a, "using-scale", AttributeValue(true));
    // Writing false does not undo the scaled mode; it is a request that does nothing. Writing
    // false to "is-resizing" is what moves the component to the fixed mode.
    Set(a, "using-scale", AttributeValue(false));
    EXPECT_EQ(a.GetLayoutMode(), SmartComponent::LayoutUsingScale);
    Set(a, "is-resizing", AttributeValue(false));
    EXPECT_EQ(a.GetLayoutMode(), SmartComponent::LayoutFixed);

    Set(a, "fit-height-to-text", AttributeValue(true));
    // The two fit flags exclude each other and the last one set wins, so turning on the width
    // clears the height.
    Set(a, "fit-width-to-text", AttributeValue(true));
    EXPECT_FALSE(a.mFitHeightToText);
    EXPECT_TRUE(a.mFitWidthToText);

    Set(a, "intercept-mouse", AttributeValue(false));
    Set(a, "allow-click-on-children", AttributeValue(true));
    // Both variables start with the opposite of the expected result, so a call that left them
    // alone would fail the test.
    bool self = true;
    bool children = false;
    a.getInterceptsMouseClicks(self, children);
    EXPECT_FALSE(self);
    EXPECT_TRUE(children);

    Set(a, "disable", AttributeValue(true));
    EXPECT_FALSE(a.isEnabled());
    Set(a, "url", AttributeValue("https://example.org"));
    EXPECT_EQ(a.GetUrl(), "https://example.org");

    // A refused conversion changes nothing.
    Set(a, "x", AttributeValue(4));
    EXPECT_THROW(Set(a, "x", AttributeValue("abc")), std::invalid_argument);
    EXPECT_EQ(a.getX(), 4);
}

TEST(SmartComponentAttributes, CopyingAppearanceTakesBoundsAndImagesButNotTheTitle)
{
    FakeImages images;
    GuiServices services;
    services.mImages = &images;
    const ScopedGuiServices scoped(services);

    SmartComponent source("source");
    source.setBounds(10, 20, 30, 40);
    ASSERT_TRUE(source.SetImagePath("bg-image", "knob.png", true));
    source.mTooltipText = "tip";
    SmartComponent target("target");
    target.CopyAppearanceFrom(source);
    EXPECT_EQ(target.getBounds(), juce::Rectangle<int>(10, 20, 30, 40));
    // The source stores "resolved/knob.png". Copying resolves that stored name once more, so the
    // fake adds its prefix a second time. This shows that the image goes through the usual
    // resolving path instead of being copied as a string.
    EXPECT_EQ(target.GetImagePath("bg-image"), "resolved/resolved/knob.png");
    EXPECT_EQ(target.mTooltipText, "tip");
    EXPECT_EQ(target.GetNameUtf8(), "target");
}

TEST(SmartComponentImages, RolesStoreResolvedNamesAndPickTheBackgroundForTheState)
{
    FakeImages images;
    images.mMissing["gone.png"] = true;
    GuiServices services;
    services.mImages = &images;
    const ScopedGuiServices scoped(services);

    SmartComponent c("c");
    // An empty name is refused and kNoImage is accepted, both without asking the image source,
    // hence the resolve count of 0. The role set to kNoImage counts as present, yet it has a null
    // image and no size.
    EXPECT_FALSE(c.SetImagePath("bg-image", "", true));
    EXPECT_TRUE(c.SetImagePath("image", SmartComponent::kNoImage, true));
    EXPECT_EQ(images.mResolves, 0);
    EXPECT_TRUE(c.HasImage("image"));
    EXPECT_TRUE(c.GetImage("image").isNull());
    int width = 0;
    int height = 0;
    EXPECT_FALSE(c.GetImageSize("image", width, height));

    EXPECT_TRUE(c.SetImagePath("bg-image", "a.png", true));
    EXPECT_EQ(c.GetImagePath("bg-image"), "resolved/a.png");
    EXPECT_EQ(c.GetImage("bg-image").getWidth(), 30);
    EXPECT_FALSE(c.SetImagePath("bg-image", "gone.png", false));
    // A failed change keeps the path the role had before.
    EXPECT_EQ(c.GetImagePath("bg-image"), "resolved/a.png");

    // A missing file leaves the hover role as it was.
    EXPECT_TRUE(c.SetImagePath("bg-image-hover", "h.png", true));
    EXPECT_FALSE(c.SetBackgroundImages("gone.png"));
    EXPECT_EQ(c.GetImagePath("bg-image-hover"), "resolved/h.png");

    EXPECT_TRUE(c.SetImagePathAndLoad("image", "strip.png"));
    // This way of setting the path loads through the strip function, and it hands over the
    // resolved name, not the one passed in.
    EXPECT_EQ(images.mStrips, std::vector<std::string> {"resolved/strip.png"});

    // A disabled component without its own role uses the hover one when hovered, else the plain one.
    c.setEnabled(false);
    EXPECT_EQ(c.GetBackgroundImageRole(), "bg-image");
    c.SetForcedHover(true);
    EXPECT_EQ(c.GetBackgroundImageRole(), "bg-image-hover");
    EXPECT_TRUE(c.SetImagePath("disable-bg-image", "d.png", true));
    EXPECT_EQ(c.GetBackgroundImageRole(), "disable-bg-image");

    // The size of a dimension above 0 is kept.
    c.setBounds(5, 5, 120, 0);
    // The width of 120 is above 0 and stays; the height of 0 is filled with the image's 40. The
    // position is not touched.
    c.SetSizeFromImage("bg-image");
    EXPECT_EQ(c.getBounds(), juce::Rectangle<int>(5, 5, 120, 40));
    EXPECT_EQ(images.mSizeAsked, "/images/resolved/a.png");
    c.RemoveImage("bg-image");
    EXPECT_FALSE(c.HasImage("bg-image"));
}

TEST(SmartComponentSeams, AvailableHeightComesFromTheDisplayUnderTheComponent)
{
    FixedDisplay display;
    GuiServices services;
    services.mDisplay = &display;
    const ScopedGuiServices scoped(services);
    SmartComponent c("c");
    c.setBounds(0, 100, 50, 50);
    // The area ends at y 700 and the component's top is at 100, which leaves 600.
    EXPECT_EQ(c.GetAvailableHeight(), 600);
    c.setTopLeftPosition(2000, 100);
    // At x 2000 no display is found, and the height is then the largest 32-bit int, meaning no
    // limit.
    EXPECT_EQ(c.GetAvailableHeight(), 2147483647);
}

TEST(SmartComponentStructure, RotationAndPopupPositionDefaults)
{
    SmartComponent c("c");
    c.setBounds(0, 0, 40, 20);
    c.SetRotation(0.0f);
    // Going back to 0 degrees has to leave no transform at all, not one that merely changes
    // nothing visible.
    EXPECT_FALSE(c.isTransformed());
    c.SetRotation(90.0f);
    EXPECT_TRUE(c.isTransformed());
    c.SetRotation(0.0f);
    EXPECT_FALSE(c.isTransformed());
    EXPECT_EQ(c.GetPopupPosition(), juce::Point<int>(2147483647, 2147483647));
    EXPECT_EQ(c.GetScaleFactor(), 1.0f);
}
