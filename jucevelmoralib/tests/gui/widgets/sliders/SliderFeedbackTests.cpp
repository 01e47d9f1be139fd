// Feedback displays: a plain feedback marker, byte-string histories and their statistics, the "assigned"
// entry and the visibility slots.
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/features/WithFeedback.h"

#include "testkit/gui/PaintProbe.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace JuceVelmoraLib;
using testkit::gui::WidgetFromXml;

namespace
{
// Packs the samples as the bytes a byte-string parameter holds, four per float in native layout
// and in order, so 16 samples make 64 bytes. An empty vector gives an empty string, because both
// the size and the copy length are then 0.
std::string Floats(const std::vector<float>& values)
{
    std::string bytes(values.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// A vertical softbar "fb" on "Level" (id 5) with "Feed" (id 6) titled "feedback" and "Assign" (id 7) titled
// "assigned"; a data size makes "Feed" a byte string.
struct FeedbackRig
{
    // With dataSize left at 0, "Feed" stays an ordinary float at 0.25; a non-zero size turns it
    // into a byte string holding data. The attributes are pasted into the opening tag, so they
    // must be well-formed XML attributes. A failed build is reported through built, and tests that
    // expect one look at built and the error text instead of the slider.
    explicit FeedbackRig(const std::string& attributes, std::size_t dataSize = 0, const std::string& data = {})
    {
        gui.AddParameter("Level", 5, 0.5f);
        // The reference is filled in before the next AddParameter call and not used after it, so
        // it doesn't matter whether adding a parameter moves the earlier ones.
        FakeParameterRef feed = gui.AddParameter("Feed", 6, 0.25f);
        feed.dataSize = dataSize;
        feed.data = data;
        gui.AddParameter("Assign", 7, 1.0f);
        built = gui.Build(
            R"(<softbar title="fb" param="Level" type="feedback" x="0" y="0" w="20" h="100" marker-size="4" bg-color="FF000000" fg-color="FF0000FF" )" +
            attributes +
            R"(><multiple_params param="Feed" title="feedback"/><multiple_params param="Assign" title="assigned"/></softbar>)");
        slider = gui.Find<ISlider>("fb");
        // A cross-cast from the slider interface to its mixin; it gives null if the built slider
        // lacks the feature.
        feedback = dynamic_cast<WithFeedback*>(slider);
    }
    using FakeParameterRef = testkit::gui::FakeParameter&;
    // Stands for one model update: the bytes are replaced first, then the slider is told that id 6
    // changed, since it reads the parameter during that call. Feeding identical samples again
    // still counts as a new update and appends them again.
    void Feed(const std::vector<float>& samples)
    {
        gui.Parameter(6).data = Floats(samples);
        slider->UpdateViewFromModel(6);
    }

    WidgetFromXml gui;
    bool built = false;
    ISlider* slider = nullptr;
    WithFeedback* feedback = nullptr;
};

// Looks for one strongly green pixel and stops at the first. The rig's background is black and its
// foreground pure blue, so neither can pass the green test; faint blended edges at 200 or below
// don't count either.
bool HasGreen(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getGreen() > 200 && image.getPixelAt(x, y).getRed() < 60)
                return true;
    return false;
}
} // namespace

TEST(Feedback, PlainMarkerAndItsReverse)
{
    FeedbackRig rig(R"(feedback-color="FF00FF00")");
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.slider->UpdateViewFromModel(6);
    EXPECT_FLOAT_EQ(rig.feedback->mFeedbackStats.mMarker, 0.25f);
    for (const float scale : {1.0f, 2.0f})
        EXPECT_TRUE(HasGreen(testkit::gui::PaintComponent(*rig.slider, scale))) << scale;
    FeedbackRig reversed(R"(feedback-reverse="1")");
    ASSERT_TRUE(reversed.built) << reversed.gui.Error();
    reversed.slider->UpdateViewFromModel(6);
    // The stored 0.25 is mirrored for display: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(reversed.feedback->mFeedbackStats.mMarker, 0.75f);
}

TEST(Feedback, ByteStringHistoriesAndStatistics)
{
    // 64 bytes of floats without size attributes: 64 samples kept, 16 appended per update.
    FeedbackRig rig("", 64, Floats(std::vector<float>(16, 0.5f)));
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    EXPECT_EQ(rig.feedback->mHistorySize, 64u);
    rig.Feed(std::vector<float>(16, 0.5f));
    // The 16 samples present at creation are not in the history: after one update it holds that
    // update's 16 and not 32.
    EXPECT_EQ(rig.feedback->mHistory.size(), 16u);
    // Four more updates bring the total to 16 + 4 * 16 = 80 samples, 16 over the limit. The oldest
    // 16, all 0.5, drop out, which leaves 64 samples of 0.25 and makes the marker exactly 0.25.
    for (int i = 0; i < 4; ++i)
        rig.Feed(std::vector<float>(16, 0.25f));
    EXPECT_EQ(rig.feedback->mHistory.size(), 64u);
    EXPECT_FLOAT_EQ(rig.feedback->mFeedbackStats.mMarker, 0.25f);

    // A history of one sample: minimum, maximum and mean are that sample, both positions 1.
    FeedbackRig one(R"(feedback-history-size="1" feedback-data-size="4")", 8, Floats({0.3f, 0.9f}));
    ASSERT_TRUE(one.built) << one.gui.Error();
    one.Feed({0.3f, 0.9f});
    EXPECT_FLOAT_EQ(one.feedback->mFeedbackStats.mStart, 0.3f);
    EXPECT_FLOAT_EQ(one.feedback->mFeedbackStats.mEnd, 0.3f);
    EXPECT_FLOAT_EQ(one.feedback->mFeedbackStats.mMarker, 0.3f);
    EXPECT_FLOAT_EQ(one.feedback->mFeedbackStats.mStartAlpha, 1.0f);
    EXPECT_FLOAT_EQ(one.feedback->mFeedbackStats.mEndAlpha, 1.0f);
}

TEST(Feedback, WindowLargerThanTheHistoryKeepsItsNewestSamples)
{
    // The window of 24 bytes holds 6 floats while the history keeps 4, so a single update already
    // overflows it and the first two samples, 0.1 and 0.2, are dropped.
    FeedbackRig rig(R"(feedback-history-size="4" feedback-data-size="24")", 24,
                    Floats({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}));
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Feed({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    EXPECT_EQ(rig.feedback->mHistory, (std::vector<float> {0.3f, 0.4f, 0.5f, 0.6f}));
    // A second oversized update must replace the full history and not grow it past 4.
    rig.Feed({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f});
    EXPECT_EQ(rig.feedback->mHistory.size(), 4u);
}

TEST(Feedback, NonFiniteSamplesCountAsNone)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both samples present at creation are non-finite, so building the slider has to cope with a
    // window that offers no usable value.
    FeedbackRig rig(R"(feedback-history-size="4" feedback-data-size="8" feedback-color="FF00FF00")", 8,
                    Floats({nan, std::numeric_limits<float>::infinity()}));
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Feed({nan, 0.5f});
    // The NaN is left out and not stored as a zero, so one of the two samples fed remains.
    EXPECT_EQ(rig.feedback->mHistory, std::vector<float> {0.5f});
    EXPECT_TRUE(std::isfinite(rig.feedback->mFeedbackStats.mMarker));
    // Nothing is compared here; the step checks that painting gets through after non-finite input.
    testkit::gui::PaintComponent(*rig.slider, 2.0f);
}

TEST(Feedback, ErrorsAtCreation)
{
    // The window of 6 bytes fits into the 8 available, so the failure comes from the float size
    // alone: 6 leaves a remainder of 2 when divided by 4.
    FeedbackRig odd(R"(feedback-data-size="6")", 8, std::string(8, '\0'));
    EXPECT_FALSE(odd.built);
    EXPECT_NE(odd.gui.Error().find("fb: feedback-data-size must be a multiple of 4 for float data-type. Got 6 bytes."),
              std::string::npos)
        << odd.gui.Error();
    // Here the size is a valid multiple of 4, but offset 4 plus size 8 ends at byte 12, beyond the
    // 8 the parameter has.
    FeedbackRig small(R"(feedback-data-size="8" feedback-data-offset="4")", 8, std::string(8, '\0'));
    EXPECT_FALSE(small.built);
    EXPECT_NE(small.gui.Error().find("fb: bad data size. Param has size 8, feedback-data-offset is 4, "
                                     "feedback-data-size is 8(total: 12)."),
              std::string::npos)
        << small.gui.Error();
    // A float feedback answers its own four bytes, yet the data sizes only bind a byte string.
    FeedbackRig floating(R"(feedback-data-size="8" feedback-data-offset="4")");
    EXPECT_TRUE(floating.built) << floating.gui.Error();
    FeedbackRig type(R"(feedback-data-type="double")");
    EXPECT_FALSE(type.built);
    EXPECT_NE(type.gui.Error().find("fb: feedback-data-type unknown: double"), std::string::npos);
}

TEST(Feedback, VisibilitySlotsAndTheAssignedEntry)
{
    FeedbackRig rig(R"(hide-slider-if-not-assigned="1" feedback-history-size="4" feedback-data-size="4")", 4,
                    Floats({0.5f}));
    ASSERT_TRUE(rig.built) << rig.gui.Error();
    rig.Feed({0.5f});
    // Makes sure there is something to clear; otherwise the check for an empty history after
    // hiding would pass without proving anything.
    ASSERT_FALSE(rig.feedback->mHistory.empty());
    DeclarativeUI::SignalSlotEntry slot;
    ASSERT_TRUE(rig.slider->GetSlot("ShowHideFeedback", slot));
    (*slot.GetSlotCallable<void(int)>())(0);
    EXPECT_TRUE(rig.feedback->mHistory.empty()) << "hiding empties the history";
    // A marker of -1 lies outside the 0 to 1 range and means there is nothing to show.
    EXPECT_FLOAT_EQ(rig.feedback->mFeedbackStats.mMarker, -1.0f);
    (*slot.GetSlotCallable<void(int)>())(1);
    rig.Feed({0.75f});
    EXPECT_EQ(rig.feedback->mHistory, std::vector<float> {0.75f}) << "a new history";

    // Starts from a visible slider, so the hidden state checked below must come from the "Assign"
    // update.
    rig.slider->setVisible(true);
    // Exactly 0.5 still counts as not assigned, while 0.6 counts as assigned. The pair pins the
    // boundary: the value has to be above 0.5. Both the feedback and the whole slider follow it.
    rig.gui.Parameter(7).value = 0.5f;
    rig.slider->UpdateViewFromModel(7);
    EXPECT_FALSE(rig.feedback->mVisible);
    EXPECT_FALSE(rig.slider->isVisible());
    rig.gui.Parameter(7).value = 0.6f;
    rig.slider->UpdateViewFromModel(7);
    EXPECT_TRUE(rig.feedback->mVisible);
    EXPECT_TRUE(rig.slider->isVisible());
}
