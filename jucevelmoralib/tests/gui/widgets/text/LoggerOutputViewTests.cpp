// The log view: level colours by line, lines queued by any thread and appended at the end by the timer, the
// user's selection kept, a full queue counted, and the logger's output cleared safely while threads log.
#include "jucevelmoralib/src/widgets/text/LoggerOutputView.h"

#include "testkit/LogCapture.h"
#include "testkit/gui/MessagePump.h"
#include "testkit/gui/WidgetFromXml.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using JuceVelmoraLib::LoggerOutputView;

namespace
{
// The logger on for "test" and "gui", with the view as its output.
struct LogViewRig
{
    // The view gets a size because the editor inside it needs an area to lay out and show lines.
    LogViewRig() : view(LoggerOutputView::Create("log")) { view->setSize(400, 200); }
    // The document's lines, without their terminators; the last, empty one left out.
    std::vector<std::string> Lines()
    {
        std::vector<std::string> lines;
        for (int i = 0; i < view->GetDocument().getNumLines(); ++i)
            lines.push_back(view->GetDocument().getLine(i).trimCharactersAtEnd("\r\n").toStdString());
        if (!lines.empty() && lines.back().empty())
            lines.pop_back();
        return lines;
    }

    // Declared before the view, so logging is set up when the view is created and stays set up
    // until the view is gone; members are destroyed in reverse order.
    testkit::LogCapture capture {"test debug\ngui debug\n"};
    std::unique_ptr<LoggerOutputView> view;
};

// Runs one tokeniser over the whole text and returns the type of each token. A line is one token,
// so the result has an entry per line, and the same tokeniser must serve all lines because a line
// without a level takes the type of the one before.
std::vector<int> TokenTypes(const std::string& text)
{
    juce::CodeDocument document;
    document.replaceAllContent(text);
    LoggerOutputView::CodeTok tokeniser;
    juce::CodeDocument::Iterator source(document);
    std::vector<int> types;
    // Ends at the last character, so a closing newline adds no entry for the empty line after it.
    while (source.getPosition() < document.getNumCharacters())
        types.push_back(tokeniser.readNextToken(source));
    return types;
}
} // namespace

TEST(LoggerOutputViewTokens, EachLineTakesTheLastLevelNameInLevelOrderElseThePreviousLinesType)
{
    struct Case
    {
        std::string text;
        std::vector<int> types;
    };
    // In the first case "error" stands before "warning" in the text, yet the result is 4: the
    // level later in level order wins, not the later word. In the fourth, the continued and the
    // blank line both keep the 3 of the warning above them, until "except" gives 5. The last text
    // has no closing newline and its final line still counts.
    const Case cases[] = {
        {"a | gui | error | and a warning\n", {4}},
        {"a | gui | info | information\n", {1}},
        {"no level yet\n", {0}},
        {"x | warning | first\ncontinued\n\nnext | except | y\n", {3, 3, 3, 5}},
        {"x | notice | n\nx | assert | a", {2, 6}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TokenTypes(c.text), c.types) << c.text;

    // A token type is an index into this scheme, so it needs an entry for each of the types 0 to
    // 6.
    const auto scheme = LoggerOutputView::CodeTok().getDefaultColourScheme();
    ASSERT_EQ(scheme.types.size(), 7);
    EXPECT_EQ(scheme.types[3].name, "warning");
    EXPECT_EQ(scheme.types[3].colour.getARGB(), 0xFFFFA500u);
    EXPECT_EQ(scheme.types[5].colour.getARGB(), 0xFF800080u);
}

TEST(LoggerOutputView, LinesLandAtTheEndAndTheUsersSelectionSurvives)
{
    LogViewRig rig;
    for (int i = 0; i < 4; ++i)
        CLOG("test", LogLevel::Info, "entry ", i);
    EXPECT_TRUE(rig.Lines().empty()) << "nothing is touched before the timer runs";
    rig.view->Drain();
    ASSERT_EQ(rig.Lines().size(), 4u);

    // The user selects the second and third lines.
    auto& document = rig.view->GetDocument();
    // From the start of line index 1 to the start of line index 3, which takes in two whole lines
    // with their terminators.
    const juce::Range<int> selection(juce::CodeDocument::Position(document, 1, 0).getPosition(),
                                     juce::CodeDocument::Position(document, 3, 0).getPosition());
    rig.view->GetEditor().setHighlightedRegion(selection);
    // Kept next to the range, because an unchanged range would cover other text if anything were
    // inserted before it.
    const juce::String selected = rig.view->GetEditor().getTextInRange(selection);

    CLOG("test", LogLevel::Warning, "the newest entry");
    // Here the view's own timer does the appending while messages are pumped; Drain is not called
    // by hand.
    EXPECT_TRUE(testkit::gui::PumpUntil([&] { return rig.Lines().size() == 5; }));
    EXPECT_EQ(rig.view->GetEditor().getHighlightedRegion(), selection);
    EXPECT_EQ(rig.view->GetEditor().getTextInRange(selection), selected);
    ASSERT_EQ(rig.Lines().size(), 5u);
    EXPECT_NE(rig.Lines().back().find("the newest entry"), std::string::npos);
    EXPECT_TRUE(rig.view->GetEditor().isReadOnly());
    EXPECT_FALSE(document.getUndoManager().canUndo()) << "appending is no edit of the user's";
}

TEST(LoggerOutputView, AViewShowingTheEndFollowsItAndOneScrolledUpStays)
{
    LogViewRig rig;
    auto& editor = rig.view->GetEditor();
    // Far more lines than a view 200 pixels high can show, so following the end and staying put
    // give different first lines.
    for (int i = 0; i < 200; ++i)
        rig.view->WriteLine("line " + std::to_string(i) + "\n");
    rig.view->Drain();
    const int shown = editor.getNumLinesOnScreen();
    ASSERT_GT(shown, 2);
    // With 15 lines on screen, for example, the first one shown must be at index 185 or later.
    EXPECT_GE(editor.getFirstLineOnScreen() + shown, 200) << "a fresh view follows the end";

    editor.scrollToLine(10);
    rig.view->WriteLine("one more\n");
    rig.view->Drain();
    EXPECT_EQ(editor.getFirstLineOnScreen(), 10);
}

TEST(LoggerOutputView, AFullQueueDropsItsOldestLinesAndSaysHowMany)
{
    LogViewRig rig;
    const int total = static_cast<int>(LoggerOutputView::kQueueCapacity) + 10;
    for (int i = 0; i < total; ++i)
        rig.view->WriteLine("line " + std::to_string(i) + "\n");
    rig.view->Drain();
    const auto lines = rig.Lines();
    // The notice about the dropped lines takes a line of its own in the document, on top of a full
    // queue.
    ASSERT_EQ(lines.size(), LoggerOutputView::kQueueCapacity + 1);
    EXPECT_EQ(lines[0], "[LoggerOutputView] 10 lines dropped");
    EXPECT_EQ(lines[1], "line 10");
    EXPECT_EQ(lines.back(), "line " + std::to_string(total - 1));

    rig.view->WriteLine("after\n");
    rig.view->Drain();
    EXPECT_EQ(rig.Lines().back(), "after") << "the count is told once";
    // One more than before: only "after" was added, without a second notice.
    EXPECT_EQ(rig.Lines().size(), LoggerOutputView::kQueueCapacity + 2);
}

TEST(LoggerOutputView, AThreadLoggingWhileTheMessageThreadJoinsItFinishes)
{
    LogViewRig rig;
    // The message thread waits for the worker without running its loop; the worker never needs it.
    std::thread worker([] {
        for (int i = 0; i < 10000; ++i)
            CLOG("test", LogLevel::Info, "worker ", i);
    });
    // This would hang if logging waited for the message thread, which is blocked here until the
    // worker ends.
    worker.join();
    rig.view->Drain();
    const auto lines = rig.Lines();
    ASSERT_EQ(lines.size(), LoggerOutputView::kQueueCapacity + 1);
    // The subtraction relies on a queue capacity below 10000; the count is what the worker wrote
    // less what the queue holds.
    EXPECT_EQ(lines[0],
              "[LoggerOutputView] " + std::to_string(10000 - LoggerOutputView::kQueueCapacity) + " lines dropped");
    EXPECT_NE(lines.back().find("worker 9999"), std::string::npos);
}

TEST(LoggerOutputView, DestroyingTheViewWhileFourThreadsLogIsSafe)
{
    for (int round = 0; round < 5; ++round)
    {
        LogViewRig rig;
        std::atomic<bool> stop {false};
        std::atomic<int> written {0};
        std::vector<std::thread> threads;
        // The threads use stop and written by reference, so they must be joined before the round
        // ends and those variables go away.
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                while (!stop.load())
                {
                    CLOG("test", LogLevel::Debug, "thread ", t);
                    written.fetch_add(1);
                }
            });
        // Waits until lines are really being written, so that the view is destroyed in the midst
        // of logging and not before it begins.
        while (written.load() < 200)
            std::this_thread::yield();
        rig.view.reset();
        // An EXPECT, since an ASSERT would leave the function with joinable threads, and
        // destroying those ends the program.
        EXPECT_EQ(CLog::GetInstance()->GetOutputListener(), nullptr) << "the logger writes to the console only";
        const int before = written.load();
        // Another 200 lines after the destruction show that the threads still get through the
        // logger without its view.
        while (written.load() < before + 200)
            std::this_thread::yield();
        stop = true;
        for (std::thread& thread : threads)
            thread.join();
    }
}

TEST(LoggerOutputView, DestroyingAViewLeavesAnotherOutputInstalled)
{
    LogViewRig rig;
    // Constructed directly and not through Create, so the rig's view stays the output. Its
    // destructor may clear the logger's output only when that output is itself.
    auto other = std::make_unique<LoggerOutputView>("other");
    other.reset();
    EXPECT_EQ(CLog::GetInstance()->GetOutputListener(), rig.view.get());
}

namespace
{
// Counts the calls that arrive on a thread marked as audio, then queues the line as usual. The
// counter is atomic because a line may be written from any thread.
class RecordingLogView : public LoggerOutputView
{
public:
    RecordingLogView() : LoggerOutputView("log") {}
    void WriteLine(const std::string& line) override
    {
        if (CLog::IsCurrentThreadAudio())
            mAudioCalls.fetch_add(1);
        LoggerOutputView::WriteLine(line);
    }
    std::atomic<int> mAudioCalls {0};
};
} // namespace

TEST(LoggerOutputView, AudioThreadLinesArriveThroughTheLoggersRing)
{
    testkit::LogCapture capture {"test debug\n"};
    RecordingLogView view;
    CLog::GetInstance()->SetOutputListener(&view);
    std::thread audio([] {
        // The thread counts as an audio thread while this object lives, so the line below is
        // logged under the mark.
        CLog::ScopedAudioThread mark;
        CLOG("test", LogLevel::Info, "from the audio thread");
    });
    audio.join();
    // The line takes two steps, in this order: the logger's ring hands it to the view's queue on
    // this thread, then Drain moves it from the queue into the document.
    CLog::GetInstance()->DrainAudioLines();
    view.Drain();
    EXPECT_TRUE(view.GetDocument().getAllContent().contains("from the audio thread"));
    EXPECT_EQ(view.mAudioCalls.load(), 0);
}

TEST(LoggerOutputView, TheLoggerOutputElementBuildsAnInstalledView)
{
    testkit::LogCapture capture {"test debug\n"};
    testkit::gui::WidgetFromXml gui;
    ASSERT_TRUE(gui.Build(R"(<logger_output title="log" x="0" y="0" w="300" h="100"/>)")) << gui.Error();
    auto* view = gui.Find<LoggerOutputView>("log");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(CLog::GetInstance()->GetOutputListener(), view);
    // The editor fills the view; the bounds are relative to the view, hence the origin at zero.
    EXPECT_EQ(view->GetEditor().getBounds(), juce::Rectangle<int>(0, 0, 300, 100));
    CLOG("test", LogLevel::Error, "shown in the view");
    EXPECT_TRUE(
        testkit::gui::PumpUntil([&] { return view->GetDocument().getAllContent().contains("shown in the view"); }));
}
