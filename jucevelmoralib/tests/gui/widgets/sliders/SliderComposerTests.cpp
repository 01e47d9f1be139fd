// The rules by which a slider joins its view with its mixins, shown with mixins made for the test: who
// answers first, which answers mean none, what is ANDed, which popup position wins and what paints.
#include "jucevelmoralib/src/widgets/sliders/SliderComposerImpl.h"

#include "testkit/gui/FakeParameterController.h"
#include "testkit/gui/InputEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace JuceVelmoraLib;
using JuceVelmoraLib::DeclarativeUI::SmartComponent;

namespace
{
// The log is one global, so its order covers both probes and the view. Whole-vector comparisons
// therefore prove who was asked, in what order, and that nobody else was. A test that needs only
// the calls of its next step clears it first.
std::vector<std::string> gCalls;

// A mixin whose answers the test sets; every hook it is asked records its tag.
template <int Tag>
class Probe : public SliderFeature
{
public:
    // Both probes register the same name, so the value stored under it tells which of them wrote
    // last.
    static void AddAttributes(AttributeTable& table) { table.AddConstantAttribute("probe", AttributeValue(Tag)); }
    float GetDragSensitivity(const juce::MouseEvent&, std::int32_t)
    {
        Record("sensitivity");
        return mSensitivity;
    }
    SliderOffsetResult OffsetValue(float, float, std::int32_t)
    {
        Record("offset");
        return mOffset;
    }
    bool HitTest(int, int)
    {
        Record("hit");
        return mHit;
    }
    // This hook leaves no trace in the log, so popup tests can judge only the returned point.
    juce::Point<int> GetPopupPosition() const override { return mPopup; }
    void PaintFeature(juce::Graphics&) { Record("paint"); }
    bool HandleMouseEvent(int, const juce::MouseEvent&, std::int32_t& paramId)
    {
        // The id is logged before it is replaced, so the entry shows what this probe received, not
        // what it passes on.
        Record("mouse " + std::to_string(paramId));
        // -1 leaves the caller's id alone; another value is written through the reference for
        // whoever is asked next.
        if (mNewId != -1)
            paramId = mNewId;
        return mConsume;
    }
    void UpdateViewFromModel(std::int32_t) { Record("update"); }

    // 1000 is the value the composer reads as no answer, so an untouched probe abstains. The
    // offset of -1 and the unset popup point below do the same for their hooks.
    float mSensitivity = 1000.0f;
    SliderOffsetResult mOffset {-1.0f, false};
    bool mHit = true;
    juce::Point<int> mPopup {SmartComponent::kPopupPositionUnset, SmartComponent::kPopupPositionUnset};
    std::int32_t mNewId = -1;
    bool mConsume = false;

private:
    // Entries read as tag, space, hook, so probe 1 asked about a mouse event for id 5 logs "1
    // mouse 5".
    static void Record(const std::string& what) { gCalls.push_back(std::to_string(Tag) + " " + what); }
};

// The view the probes join: it records what it is asked.
class ProbeView : public ISlider
{
public:
    using ISlider::ISlider;
    void PaintComponent(juce::Graphics&) override { gCalls.push_back("view paint"); }
    // Returning false means a true result from the joined slider can only come from a mixin.
    bool HandleMouseEvent(int, const juce::MouseEvent&, std::int32_t& paramId) override
    {
        gCalls.push_back("view mouse " + std::to_string(paramId));
        return false;
    }
};

struct ProbeSet
{
    // This key comes back as the feature set name and as the value of the "type" attribute.
    static constexpr std::string_view kKey = "probes";
};
} // namespace

namespace JuceVelmoraLib
{
// The specialisation has to stand before the instantiation below, which needs the key, and in the
// namespace of the primary template.
template <>
struct SliderViewKey<ProbeView>
{
    static constexpr std::string_view kKey = "probeview";
};
// Explicit instantiation compiles the composer's members for these probes, including those no test
// calls.
template class SliderComposer<ProbeView, ProbeSet, Probe<1>, Probe<2>>;
} // namespace JuceVelmoraLib

namespace
{
using Joined = SliderComposer<ProbeView, ProbeSet, Probe<1>, Probe<2>>;
// The composer's creator, which the builder's table would reach.
[[maybe_unused]] const auto kCreate = &Joined::Create;

class SliderComposerRules : public testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared again at the end, because building and sizing the slider may log calls that
        // would spoil the exact comparisons.
        gCalls.clear();
        generator.mParameters[5].name = "Cutoff";
        slider = std::make_unique<Joined>("joined", ISliderAttribute(), &generator, std::vector<std::int32_t> {5});
        slider->setSize(40, 40);
        gCalls.clear();
    }
    // The composer derives from both probes, so these references reach the slider's own mixins,
    // and setting a field changes what the slider answers.
    Probe<1>& First() { return *slider; }
    Probe<2>& Second() { return *slider; }

    // Declared before the slider and so destroyed after it, since the slider is handed a pointer
    // to it.
    testkit::gui::FakeParameterControllerGenerator generator;
    std::unique_ptr<Joined> slider;
    // Made once the slider exists.
    juce::MouseEvent Event() const { return testkit::gui::MakeMouseEvent(*slider, {1.0f, 1.0f}); }
};
} // namespace

TEST_F(SliderComposerRules, DragSensitivityFirstRealAnswerWins)
{
    const auto e = testkit::gui::MakeMouseEvent(*slider, {1.0f, 1.0f});
    // With both probes abstaining, the caller gets the 1000 itself.
    EXPECT_EQ(slider->GetDragSensitivity(e, 5), 1000.0f);
    EXPECT_EQ(gCalls, (std::vector<std::string> {"1 sensitivity", "2 sensitivity"}));
    Second().mSensitivity = 0.5f;
    EXPECT_EQ(slider->GetDragSensitivity(e, 5), 0.5f);
    // The second probe still holds 0.5 but is not asked once the first has given a real answer.
    First().mSensitivity = -1000.0f;
    gCalls.clear();
    EXPECT_EQ(slider->GetDragSensitivity(e, 5), -1000.0f) << "only exactly 1000 is no answer";
    EXPECT_EQ(gCalls, (std::vector<std::string> {"1 sensitivity"}));
}

TEST_F(SliderComposerRules, OffsetMinusOneIsNoAnswerWhateverItsFlag)
{
    // Without an answer from a mixin the result is the plain sum, 0.25 + 0.5 = 0.75.
    EXPECT_FLOAT_EQ(slider->OffsetValue(0.25f, 0.5f, 5).mValue, 0.75f);
    // The value alone decides: -1 is passed over although its flag is set, and the flag returned
    // is the second probe's false.
    First().mOffset = {-1.0f, true};
    Second().mOffset = {0.3f, false};
    const SliderOffsetResult r = slider->OffsetValue(0.25f, 0.5f, 5);
    EXPECT_FLOAT_EQ(r.mValue, 0.3f);
    EXPECT_FALSE(r.mReanchor);
    First().mOffset = {0.1f, true};
    gCalls.clear();
    EXPECT_FLOAT_EQ(slider->OffsetValue(0.25f, 0.5f, 5).mValue, 0.1f);
    EXPECT_EQ(gCalls, (std::vector<std::string> {"1 offset"}));
}

TEST_F(SliderComposerRules, HitTestsAreAndedOverAll)
{
    EXPECT_TRUE(slider->hitTest(1, 1));
    First().mHit = false;
    gCalls.clear();
    EXPECT_FALSE(slider->hitTest(1, 1));
    EXPECT_EQ(gCalls, (std::vector<std::string> {"1 hit", "2 hit"})) << "none is skipped";
    // The first probe still says no here, so the true result shows that the mixins' answers no
    // longer decide.
    slider->mAlphaHitTest = true; // "alpha-hit-test" false
    EXPECT_TRUE(slider->hitTest(1, 1));
}

TEST_F(SliderComposerRules, LastRealPopupPositionWins)
{
    EXPECT_EQ(slider->GetPopupPosition(), slider->mPopupPosition);
    // One unset coordinate does not make a point unset; only a point with both unset counts as no
    // answer.
    First().mPopup = juce::Point<int>(SmartComponent::kPopupPositionUnset, 12);
    EXPECT_EQ(slider->GetPopupPosition(), juce::Point<int>(SmartComponent::kPopupPositionUnset, 12));
    Second().mPopup = juce::Point<int>(3, 4);
    EXPECT_EQ(slider->GetPopupPosition(), juce::Point<int>(3, 4));
}

TEST_F(SliderComposerRules, DisplayStateOneStillPaintsTheMixins)
{
    juce::Image image(juce::Image::ARGB, 40, 40, true);
    juce::Graphics g(image);
    slider->PaintComponent(g);
    EXPECT_EQ(gCalls, (std::vector<std::string> {"view paint", "1 paint", "2 paint"}));
    gCalls.clear();
    // State 1 drops the view's own painting and nothing else.
    slider->mDisplayState = 1;
    slider->PaintComponent(g);
    EXPECT_EQ(gCalls, (std::vector<std::string> {"1 paint", "2 paint"}));
}

TEST_F(SliderComposerRules, MouseEventsPassTheChangedIdOnAndStopAtTheFirstConsumer)
{
    std::int32_t id = 5;
    First().mNewId = 6;
    EXPECT_FALSE(slider->HandleMouseEvent(SliderMousePress, Event(), id));
    // The view comes last and sees the id as the first probe changed it.
    EXPECT_EQ(gCalls, (std::vector<std::string> {"1 mouse 5", "2 mouse 6", "view mouse 6"}));
    First().mConsume = true;
    gCalls.clear();
    // The id travels by reference, so it is put back before the second event.
    id = 5;
    EXPECT_TRUE(slider->HandleMouseEvent(SliderMousePress, Event(), id));
    EXPECT_EQ(gCalls, (std::vector<std::string> {"1 mouse 5"}));
}

TEST_F(SliderComposerRules, TableAndUpdatesFollowTheSetOrder)
{
    const AttributeTable& table = slider->GetAttributeTable();
    EXPECT_EQ(table.GetName(), "probeview");
    EXPECT_EQ(table.GetAttribute("type").mGetter(*slider).ToString(), "probes");
    // Writing "type" has no effect; it keeps reporting the set's key.
    table.GetAttribute("type").mSetter(*slider, AttributeValue(std::string("other")));
    EXPECT_EQ(table.GetAttribute("type").mGetter(*slider).ToString(), "probes");
    EXPECT_EQ(table.GetAttribute("probe").mGetter(*slider).GetInt(), 2) << "a later mixin replaces an entry";
    EXPECT_EQ(slider->GetViewName(), "probeview");
    EXPECT_EQ(slider->GetFeatureSetName(), "probes");

    generator.mParameters[5].value = 0.75f;
    slider->UpdateViewFromModel(5);
    // Reading the table and names logs nothing, so the log holds just this update.
    EXPECT_EQ(gCalls, (std::vector<std::string> {"1 update", "2 update"}));
    EXPECT_FLOAT_EQ(slider->mDisplayedValue, 0.75f);
}
