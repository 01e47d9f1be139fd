#pragma once

// The log inside the GUI: the logger's output sink and a read-only code editor that colours each line by the
// level it names. Logging threads only queue their lines (bounded, under the view's own mutex, never a
// toolkit lock); a timer on the message thread appends them at the end of the document.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include "basictools/CLog.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace JuceVelmoraLib
{
class LoggerOutputView : public DeclarativeUI::SmartComponent, public CLog::Output, private juce::Timer
{
public:
    static constexpr std::size_t kQueueCapacity = 4096;
    static constexpr int kDrainIntervalMs = 50;

    // One token per line; its type is the last level name found in it in level order, else the type of the
    // line read before.
    class CodeTok : public juce::CodeTokeniser
    {
    public:
        int readNextToken(juce::CodeDocument::Iterator& source) override;
        juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;

        int mCurrentType = 0;

    private:
        std::string mLine;
    };

    explicit LoggerOutputView(const std::string& name);
    ~LoggerOutputView() override;

    // The view of the "logger_output" element, installed as the logger's output.
    static std::unique_ptr<LoggerOutputView> Create(const std::string& name);

    // Any thread but an audio one (their lines come through the logger's ring).
    void WriteLine(const std::string& line) override;
    // Appends the queued lines, after a line counting those dropped from a full queue.
    void Drain();

    void LayoutChildren() override;

    juce::CodeDocument& GetDocument() { return mDocument; }
    juce::CodeEditorComponent& GetEditor() { return mEditor; }

private:
    void timerCallback() override;

    CodeTok mTokeniser;
    juce::CodeDocument mDocument;
    juce::CodeEditorComponent mEditor;

    std::mutex mQueueMutex;
    std::deque<std::string> mQueue;
    std::size_t mDropped = 0;
};
} // namespace JuceVelmoraLib
