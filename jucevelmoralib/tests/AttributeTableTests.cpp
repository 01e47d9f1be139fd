/*
 * Exercises attribute tables, which let code read, write and copy an object's attributes by name.
 * Small holder classes build a static table on first use, and a derived class starts from its
 * base's table and then replaces or adds entries. The Set and Get helpers look up a description
 * and call its setter or getter on the holder, so the checks can compare what the table does with
 * the plain members. Repaint counters show whether a setter really changed something.
 */
#include "jucevelmoralib/src/Attributes/AttributeTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

using JuceVelmoraLib::AttributeDescription;
using JuceVelmoraLib::AttributesHolder;
using JuceVelmoraLib::AttributeTable;
using JuceVelmoraLib::AttributeType;
using JuceVelmoraLib::AttributeValue;
using JuceVelmoraLib::AttributeFlags::ImageRole;
using JuceVelmoraLib::AttributeFlags::NotCopied;
using JuceVelmoraLib::AttributeFlags::ReadOnly;

namespace
{
// A drawable-like part with its own table.
class Part : public AttributesHolder
{
public:
    // The table is built on the first call and then shared by later calls, so what goes into it
    // must not depend on one object's state.
    const AttributeTable& GetAttributeTable() const override
    {
        static const AttributeTable table = [] {
            AttributeTable t("part");
            // The default repeats the member's initial value below; the two have to be kept in
            // step by hand.
            t.AddMember("colour", &Part::mColour, juce::Colour(0x00FFFFFFu));
            t.AddMember("size", &Part::mSize, 1.0f);
            return t;
        }();
        return table;
    }
    // Counting the calls lets the tests tell a real change from a write of an equal value.
    void RepaintForAttributeChange() override { ++mRepaints; }

    juce::Colour mColour {0x00FFFFFFu};
    float mSize = 1.0f;
    int mRepaints = 0;
};

// A part of a derived class, whose "size" is read-only and which adds "gloss".
class ShinyPart : public Part
{
public:
    // The base table is fetched with a qualified call. A plain virtual call would come back here
    // while the static is still being initialised.
    const AttributeTable& GetAttributeTable() const override
    {
        static const AttributeTable table = [this] {
            AttributeTable t("shiny", Part::GetAttributeTable());
            // Replaces the inherited floating-point entry with an integer constant, so the same
            // name now has a different type in the two classes.
            t.AddConstantAttribute("size", AttributeValue(9));
            t.AddMember("gloss", &ShinyPart::mGloss, 0);
            return t;
        }();
        return table;
    }
    int mGloss = 0;
};

class Widget : public AttributesHolder
{
public:
    const AttributeTable& GetAttributeTable() const override
    {
        // "this" is needed just to call Build. The table outlives the object that happened to
        // trigger it, and other widgets then use it too.
        static const AttributeTable table = [this] { return Build("widget"); }();
        return table;
    }
    void RepaintForAttributeChange() override { ++mRepaints; }

    int GetWidth() const { return mWidth; }
    virtual void SetWidth(int width) { mWidth = width; }
    const std::string& GetLabel() const { return mLabel; }
    void SetLabel(const std::string& label) { mLabel = label; }
    // A role that was never set gives an empty path, not an error.
    std::string GetImagePath(const std::string& role) const
    {
        const auto found = mRoles.find(role);
        return found == mRoles.end() ? std::string() : found->second;
    }
    bool SetImagePathAndLoad(const std::string& role, const std::string& name)
    {
        // An empty name is refused and leaves the stored role as it was.
        if (name.empty())
            return false;
        // The prefix marks values that came through this method, so a direct write to the map can
        // be told apart from a load.
        mRoles[role] = "resolved/" + name;
        return true;
    }

    bool mFlag = false;
    int mCount = 0;
    float mLevel = 0.25f;
    std::string mTitle;
    int mWidth = 0;
    std::string mLabel;
    std::map<std::string, std::string> mRoles;
    Part mHover;
    int mRepaints = 0;

protected:
    AttributeTable Build(std::string name) const
    {
        AttributeTable t(std::move(name));
        // The part's entries appear under its names with this prefix, such as "hover-colour". The
        // part's table is static, so it stays valid after the widget that built this one is gone.
        t.AddSubTable("hover-", &Widget::mHover, mHover.GetAttributeTable());
        t.AddMember("flag", &Widget::mFlag, false);
        t.AddMember("count", &Widget::mCount, 0);
        t.AddMember("level", &Widget::mLevel, 0.25f);
        t.AddMember("title", &Widget::mTitle);
        // Flags are set on the entry once it has been added.
        t["title"].mFlags = NotCopied;
        // The value type is given explicitly, and the setter is a pointer to a virtual method, so
        // a derived class can override what the entry does.
        t.AddAccessors<Widget, int>("w", &Widget::GetWidth, &Widget::SetWidth, 0);
        t.AddAccessors<Widget, std::string>("label", &Widget::GetLabel, &Widget::SetLabel, "");
        t.AddImageAttribute<Widget>("bg-image");
        return t;
    }
};

// Redefines "count" as a constant and overrides the virtual width setter.
class Knob : public Widget
{
public:
    const AttributeTable& GetAttributeTable() const override
    {
        static const AttributeTable table = [this] {
            AttributeTable t("knob", Widget::GetAttributeTable());
            // Inherited as a writable member, the entry becomes a constant 42 for this class;
            // mCount itself remains but is no longer reached by this name.
            t.AddConstantAttribute("count", AttributeValue(42));
            t.AddMember("steps", &Knob::mSteps, 5u);
            return t;
        }();
        return table;
    }
    // Doubling makes it visible in mWidth which setter ran.
    void SetWidth(int width) override { mWidth = 2 * width; }
    unsigned mSteps = 5;
};

// Goes through the table's setter, so conversion, change detection and repainting take part,
// unlike a direct write to the member.
void Set(AttributesHolder& holder, std::string_view name, const AttributeValue& value)
{
    holder.GetAttributeTable().GetAttribute(name).mSetter(holder, value);
}

// The result may refer to a string inside the holder, so it must not be used after the holder is
// gone.
AttributeValue Get(const AttributesHolder& holder, std::string_view name)
{
    return holder.GetAttributeTable().GetAttribute(name).mGetter(holder);
}
} // namespace

TEST(AttributeTable, EachClassHasOneTableDerivedFromItsBaseWithRedefinitionsReplacingEntries)
{
    Widget a;
    Widget b;
    Knob knob;
    EXPECT_EQ(&a.GetAttributeTable(), &b.GetAttributeTable());
    EXPECT_EQ(a.GetAttributeTable().GetName(), "widget");

    const AttributeTable& knobTable = knob.GetAttributeTable();
    EXPECT_EQ(knobTable.GetName(), "knob");
    for (const auto& [name, entry] : a.GetAttributeTable())
        EXPECT_TRUE(knobTable.Contains(name)) << name;
    // Redefining "count" replaces an entry and "steps" adds one, hence exactly one more than the
    // base.
    EXPECT_EQ(knobTable.size(), a.GetAttributeTable().size() + 1);
    EXPECT_EQ(knobTable.GetAttribute("steps").mType, AttributeType::Unsigned);

    const AttributeDescription& count = knobTable.GetAttribute("count");
    EXPECT_EQ(count.mFlags, ReadOnly | NotCopied);
    EXPECT_EQ(Get(knob, "count").GetInt(), 42);
    // Writing to a constant is silently ignored, not refused.
    Set(knob, "count", AttributeValue(3));
    EXPECT_EQ(knob.mCount, 0);
    // The derived table works on its own copy of the entries, so the base's "count" is still
    // writable.
    EXPECT_EQ(a.GetAttributeTable().GetAttribute("count").mFlags, 0);

    // The accessor's virtual setter is called virtually.
    Set(knob, "w", AttributeValue(10));
    EXPECT_EQ(knob.mWidth, 20);
}

TEST(AttributeTable, UnknownNamesThrowOutOfRangeWithTheNameAndFindAnswersNull)
{
    Widget w;
    try
    {
        static_cast<void>(w.GetAttributeTable().GetAttribute("nope"));
        FAIL() << "no exception";
    }
    catch (const std::out_of_range& e)
    {
        EXPECT_STREQ(e.what(), "attribute nope not found.");
    }
    EXPECT_EQ(w.GetAttributeTable().FindAttribute("nope"), nullptr);
    // The view is cut before the "!" and has no terminator after "count", so the lookup must
    // respect the view's length.
    EXPECT_NE(w.GetAttributeTable().FindAttribute(std::string_view("count!").substr(0, 5)), nullptr);
}

TEST(AttributeTable, MemberEntriesConvertStoreAndRepaintOnlyOnChange)
{
    Widget w;
    const AttributeTable& table = w.GetAttributeTable();
    EXPECT_EQ(table.GetAttribute("flag").mType, AttributeType::Bool);
    EXPECT_EQ(table.GetAttribute("count").mType, AttributeType::Int);
    // A float member is published as Double; the entry narrows the value when it is stored.
    EXPECT_EQ(table.GetAttribute("level").mType, AttributeType::Double);
    EXPECT_EQ(table.GetAttribute("level").mDefault.GetDouble(), 0.25);
    EXPECT_EQ(table.GetAttribute("title").mType, AttributeType::String);

    // Both values equal the current ones, so no repaint may follow.
    Set(w, "count", AttributeValue(0));
    Set(w, "level", AttributeValue(0.25));
    EXPECT_EQ(w.mRepaints, 0);

    // Conversion comes first: 2.7 is truncated to 2 and 5 becomes true. Four changed members give
    // four repaints.
    Set(w, "count", AttributeValue(2.7));
    Set(w, "flag", AttributeValue(5u));
    Set(w, "level", AttributeValue(0.5));
    Set(w, "title", AttributeValue("T"));
    EXPECT_EQ(w.mCount, 2);
    EXPECT_TRUE(w.mFlag);
    EXPECT_EQ(w.mLevel, 0.5f);
    EXPECT_EQ(w.mTitle, "T");
    EXPECT_EQ(w.mRepaints, 4);

    // A refused conversion leaves the member as it was; ToFloat refuses NaN.
    EXPECT_THROW(Set(w, "count", AttributeValue("abc")), std::invalid_argument);
    EXPECT_THROW(Set(w, "level", AttributeValue(1e39)), std::out_of_range);
    EXPECT_THROW(Set(w, "level", AttributeValue(std::nan(""))), std::out_of_range);
    EXPECT_EQ(w.mCount, 2);
    EXPECT_EQ(w.mLevel, 0.5f);
    EXPECT_EQ(w.mRepaints, 4);

    // A string member's getter refers to the member.
    EXPECT_TRUE(Get(w, "title").IsStringReference());
    // Comparing addresses proves that no copy of the text was made.
    EXPECT_EQ(&Get(w, "title").GetString(), &w.mTitle);
    EXPECT_TRUE(Get(w, "label").IsStringReference());
}

TEST(AttributeTable, SubTableEntriesReachTheMemberThroughItsOwnTable)
{
    Widget w;
    const AttributeTable& table = w.GetAttributeTable();
    const AttributeDescription& colour = table.GetAttribute("hover-colour");
    EXPECT_EQ(colour.mType, AttributeType::Colour);
    EXPECT_EQ(colour.mDefault.GetColour(), juce::Colour(0x00FFFFFFu));
    EXPECT_TRUE(table.Contains("hover-size"));

    Set(w, "hover-colour", AttributeValue(juce::Colours::green));
    EXPECT_EQ(w.mHover.mColour, juce::Colours::green);
    // The repaint is counted on the part, since its own setter did the work.
    EXPECT_EQ(w.mHover.mRepaints, 1);
    EXPECT_EQ(Get(w, "hover-colour").GetColour(), juce::Colours::green);
}

TEST(AttributeTable, ImageAttributesGoThroughTheHoldersImageRoles)
{
    Widget w;
    const AttributeDescription& image = w.GetAttributeTable().GetAttribute("bg-image");
    EXPECT_EQ(image.mFlags, ImageRole);
    EXPECT_EQ(Get(w, "bg-image").GetString(), "");
    Set(w, "bg-image", AttributeValue("knob.png"));
    EXPECT_EQ(Get(w, "bg-image").GetString(), "resolved/knob.png");
    // A number doesn't turn into a file name implicitly, so the setter refuses it.
    EXPECT_THROW(Set(w, "bg-image", AttributeValue(3)), std::invalid_argument);
}

TEST(AttributeTable, CopyingTakesCopyableDifferingValuesAndMatchesOtherClassesByNameAndType)
{
    Widget source;
    source.mCount = 3;
    source.mLevel = 0.75f;
    source.mTitle = "source";
    source.mWidth = 40;
    // Written straight into the map, without the prefix. The copy goes through the target's
    // setter, which adds it, so the target ends up with "resolved/a.png".
    source.mRoles["bg-image"] = "a.png";
    source.mHover.mColour = juce::Colours::red;

    Widget target;
    target.mTitle = "target";
    target.CopyAttributesFrom(source);
    EXPECT_EQ(target.mCount, 3);
    EXPECT_EQ(target.mLevel, 0.75f);
    EXPECT_EQ(target.mWidth, 40);
    EXPECT_EQ(target.mHover.mColour, juce::Colours::red);
    EXPECT_EQ(target.mRoles["bg-image"], "resolved/a.png");
    // "title" is flagged NotCopied, so the target keeps its own.
    EXPECT_EQ(target.mTitle, "target");
    const int repaints = target.mRepaints;

    // Nothing differs any more: no setter runs, so nothing repaints.
    source.mRoles["bg-image"] = "resolved/a.png";
    target.CopyAttributesFrom(source);
    EXPECT_EQ(target.mRepaints, repaints);

    // Across classes: names in both tables with the same type. The knob's "count" is a constant (not
    // copied), and its setter would do nothing anyway.
    Knob knob;
    knob.CopyAttributesFrom(source);
    EXPECT_EQ(knob.mCount, 0);
    EXPECT_EQ(knob.mLevel, 0.75f);
    // The copied 40 passes through the overriding setter and becomes 80.
    EXPECT_EQ(knob.mWidth, 80);

    // A part whose "size" has another type in the source's table is skipped.
    Part part;
    ShinyPart shiny;
    // The shiny table reports the constant 9 for "size", whatever this member holds.
    shiny.mSize = 4.0f;
    shiny.mColour = juce::Colours::blue;
    part.CopyAttributesFrom(shiny);
    EXPECT_EQ(part.mColour, juce::Colours::blue);
    // Int in the source's table and Double in this one, so the value stays at its default.
    EXPECT_EQ(part.mSize, 1.0f);
}
