/*
 * Moves log lines through a queue from the threads that write them into a code document. WriteLine
 * pushes a copy, and the timer has Drain take the whole queue at once and insert it as one text.
 * Both hold mQueueMutex for the queue work alone, so document and editor work doesn't hold up a
 * writer. CodeTok then gives the editor a colour index for each line. Create hands the logger a
 * bare pointer to the view, which the destructor withdraws before the members go.
 */
#include "jucevelmoralib/src/widgets/text/LoggerOutputView.h"

#include <array>
#include <string_view>
#include <utility>

namespace JuceVelmoraLib
{
namespace
{
struct LevelColour
{
    const char* mName;
    juce::uint32 mArgb;
};

// The index here is the token type and also the position in the colour scheme, so the order
// matters for both.
constexpr std::array<LevelColour, 7> kLevels {{{"debug", 0xFF0000FFu},
                                               {"info", 0xFF000000u},
                                               {"notice", 0xFF000000u},
                                               {"warning", 0xFFFFA500u},
                                               {"error", 0xFFFF0000u},
                                               {"except", 0xFF800080u},
                                               {"assert", 0xFFFF0000u}}};
} // namespace

int LoggerOutputView::CodeTok::readNextToken(juce::CodeDocument::Iterator& source)
{
    // The level names are ASCII: other characters are kept as a byte no name contains.
    mLine.clear();
    for (juce::juce_wchar c = source.peekNextChar(); c != 0 && c != '\n'; c = source.peekNextChar())
    {
        mLine.push_back(c < 0x80 ? static_cast<char>(c) : '\x7f');
        source.skip();
    }
    const std::string_view text(mLine);
    // No break at the first match: a line with both "debug" and "error" gets type 4, not 0. The
    // match is case-sensitive and finds parts of words, so "information" counts as "info".
    for (std::size_t type = 0; type < kLevels.size(); ++type)
        if (text.find(kLevels[type].mName) != std::string_view::npos)
            mCurrentType = static_cast<int>(type);
    // Steps over the line break, so even an empty line moves the iterator on.
    source.skip();
    return mCurrentType;
}

juce::CodeEditorComponent::ColourScheme LoggerOutputView::CodeTok::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    for (const LevelColour& level : kLevels)
        scheme.set(level.mName, juce::Colour(level.mArgb));
    return scheme;
}

LoggerOutputView::LoggerOutputView(const std::string& name) : SmartComponent(name), mEditor(mDocument, &mTokeniser)
{
    mDocument.setNewLineCharacters("\r\n");
    // Typing would replace the user's selection with the text typed; the log is only read.
    mEditor.setReadOnly(true);
    mEditor.setVisible(true);
    addAndMakeVisible(mEditor);
    startTimer(kDrainIntervalMs);
}

LoggerOutputView::~LoggerOutputView()
{
    // Waits for logging threads inside WriteLine, which never wait for this thread.
    CLog::GetInstance()->ClearOutputListenerIf(this);
    stopTimer();
}

std::unique_ptr<LoggerOutputView> LoggerOutputView::Create(const std::string& name)
{
    auto view = std::make_unique<LoggerOutputView>(name);
    // Only Create installs the view; one built directly receives nothing from the logger.
    CLog::GetInstance()->SetOutputListener(view.get());
    return view;
}

void LoggerOutputView::WriteLine(const std::string& line)
{
    jassert(!CLog::IsCurrentThreadAudio());
    // Copied before locking, to keep the allocation out of the locked part.
    std::string copy(line);
    std::lock_guard<std::mutex> lock(mQueueMutex);
    // The oldest line gives way: 5000 lines between two drains leave the newest 4096 and a count
    // of 904.
    if (mQueue.size() >= kQueueCapacity)
    {
        mQueue.pop_front();
        ++mDropped;
    }
    mQueue.push_back(std::move(copy));
}

void LoggerOutputView::Drain()
{
    std::deque<std::string> lines;
    std::size_t dropped = 0;
    {
        std::lock_guard<std::mutex> lock(mQueueMutex);
        lines.swap(mQueue);
        std::swap(dropped, mDropped);
    }
    if (lines.empty() && dropped == 0)
        return;

    std::string text;
    if (dropped != 0)
        text = "[LoggerOutputView] " + std::to_string(dropped) + " lines dropped\n";
    std::size_t length = text.size();
    for (const std::string& line : lines)
        length += line.size();
    text.reserve(length);
    // Lines are joined as they come, without added line breaks.
    for (const std::string& line : lines)
        text += line;

    // New lines land at the end; the user's selection and scroll position stay, and a view that showed the
    // end goes on showing it.
    const juce::Range<int> selection = mEditor.getHighlightedRegion();
    const int firstLine = mEditor.getFirstLineOnScreen();
    const bool showedEnd = firstLine + mEditor.getNumLinesOnScreen() >= mDocument.getNumLines();
    mDocument.insertText(mDocument.getNumCharacters(),
                         juce::String::fromUTF8(text.data(), static_cast<int>(text.size())));
    // Otherwise the undo history would grow with the log.
    mDocument.clearUndoHistory();
    // Setting the selection moves the caret and can scroll the view, so the scroll position is set
    // after it.
    if (mEditor.getHighlightedRegion() != selection)
        mEditor.setHighlightedRegion(selection);
    if (showedEnd)
        mEditor.scrollToLine(std::max(0, mDocument.getNumLines() - mEditor.getNumLinesOnScreen()));
    else
        mEditor.scrollToLine(firstLine);
}

void LoggerOutputView::LayoutChildren()
{
    mEditor.setBounds(0, 0, getWidth(), getHeight());
}

void LoggerOutputView::timerCallback()
{
    Guarded("timerCallback", [&] { Drain(); });
}
} // namespace JuceVelmoraLib
