#pragma once

// The developer's colour selector window: a colour chooser over a list of named colours. Space and
// Backspace step through the list; each change of the chooser stores the colour in the current entry,
// rewrites "color.txt" on the desktop and emits "ColorChanged".

#include "jucevelmoralib/src/DeclarativeUI/ColorFile.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ColorSelector : public juce::DocumentWindow, public DeclarativeUI::Signals, private juce::ChangeListener
{
public:
    // colourFile: where the colours are written (the desktop's "color.txt" by default).
    explicit ColorSelector(std::string colourFile = DefaultColourFile());
    ~ColorSelector() override;

    static std::string DefaultColourFile();

    // Shows the window on the desktop at 400 x 200 with the chooser as its content.
    void Open();
    bool keyPressed(const juce::KeyPress& key) override;
    void closeButtonPressed() override { setVisible(false); }

    void AddColour(std::uint32_t argb, const std::string& name);
    const std::vector<NamedColour>& GetColours() const { return mColours; }
    int GetCurrentIndex() const { return mCurrent; }
    void SetCurrentIndex(int index) { mCurrent = index; }
    juce::ColourSelector& GetChooser() { return *mChooser; }

private:
    // The chooser shows no alpha channel: its colours are stored opaque.
    static constexpr int kChooserFlags = juce::ColourSelector::showColourAtTop | juce::ColourSelector::editableColour |
                                         juce::ColourSelector::showSliders | juce::ColourSelector::showColourspace;

    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void ShowSelection();

    std::unique_ptr<juce::ColourSelector> mChooser;
    std::vector<NamedColour> mColours;
    int mCurrent = -1;
    std::string mColourFile;
    DeclarativeUI::Signal<void()> mColorChanged;
};
} // namespace JuceVelmoraLib
