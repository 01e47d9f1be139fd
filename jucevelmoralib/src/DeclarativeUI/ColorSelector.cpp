/*
 * Edits a list of named colours through a chooser shown in a window. The index mCurrent ties the
 * parts together: keys move it, ShowSelection copies that entry into the chooser, and the
 * chooser's change message copies the edited colour back. Each such message also rewrites the
 * colour file and emits the signal.
 */
#include "jucevelmoralib/src/DeclarativeUI/ColorSelector.h"

#include "platform/KnownFolders.h"

namespace JuceVelmoraLib
{
ColorSelector::ColorSelector(std::string colourFile)
    : juce::DocumentWindow("Color Selector", juce::Colours::white,
                           juce::DocumentWindow::minimiseButton | juce::DocumentWindow::maximiseButton |
                               juce::DocumentWindow::closeButton,
                           true),
      mChooser(std::make_unique<juce::ColourSelector>(kChooserFlags)), mColourFile(std::move(colourFile))
{
    RegisterSignal<void()>("ColorChanged", &mColorChanged);
    mChooser->addChangeListener(this);
}

ColorSelector::~ColorSelector()
{
    // The window does not own the chooser, so it is detached here while mChooser still holds it.
    mChooser->removeChangeListener(this);
    clearContentComponent();
}

std::string ColorSelector::DefaultColourFile()
{
    const std::string desktop = platform::DesktopFolder();
    // An empty path turns file writing off in changeListenerCallback.
    return desktop.empty() ? std::string() : desktop + "/color.txt";
}

void ColorSelector::Open()
{
    setVisible(true);
    setContentNonOwned(mChooser.get(), false);
    setResizable(true, true);
    setSize(400, 200);
    // Follows the window's setSize, which lays the content out itself; a 200 high window gets a
    // 400 high chooser.
    mChooser->setSize(getWidth(), getHeight() * 2);
    ShowSelection();
}

void ColorSelector::AddColour(std::uint32_t argb, const std::string& name)
{
    mColours.push_back({argb, name});
}

void ColorSelector::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // Without a valid selection no entry changes, yet the file and the signal below still follow.
    if (mCurrent >= 0 && mCurrent < static_cast<int>(mColours.size()) && source == mChooser.get())
    {
        juce::Colour colour = mChooser->getCurrentColour();
        if ((kChooserFlags & juce::ColourSelector::showAlphaChannel) == 0)
            colour = colour.withAlpha(static_cast<juce::uint8>(255));
        mColours[static_cast<std::size_t>(mCurrent)].mArgb = colour.getARGB();
    }
    if (!mColourFile.empty())
        WriteColorFile(mColourFile, mColours);
    mColorChanged();
}

bool ColorSelector::keyPressed(const juce::KeyPress& key)
{
    int step = 0;
    if (key.getKeyCode() == juce::KeyPress::backspaceKey)
        step = -1;
    else if (key.getKeyCode() == juce::KeyPress::spaceKey)
        step = 1;
    if (step == 0 || mColours.empty())
        return true;
    const int count = static_cast<int>(mColours.size());
    // Adding count keeps the remainder from going negative: with three colours, Backspace at 0
    // gives (-1 + 3) % 3 = 2. From the initial -1, Space selects 0.
    mCurrent = ((mCurrent + step) % count + count) % count;
    ShowSelection();
    return true;
}

void ColorSelector::ShowSelection()
{
    if (mCurrent < 0 || mCurrent >= static_cast<int>(mColours.size()))
        return;
    const NamedColour& entry = mColours[static_cast<std::size_t>(mCurrent)];
    setName("Color Selector : " + entry.mName);
    // A notification here would come back through changeListenerCallback and rewrite the file on
    // every key step.
    mChooser->setCurrentColour(juce::Colour(entry.mArgb), juce::dontSendNotification);
}
} // namespace JuceVelmoraLib
