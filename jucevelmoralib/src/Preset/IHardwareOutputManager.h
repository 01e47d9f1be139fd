#pragma once
// What the preset browser tells the hardware keyboard's display and asks of it, reached through the preset
// manager. The plug-in's hardware manager implements it.
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <string>

namespace JuceVelmoraLib
{
// One line of the hardware browsing: the highlighted entry, the current level's name, a detail for a liked
// preset and whether the highlighted preset is the loaded one.
struct BrowsingTexts
{
    std::string label {};
    std::string category {};
    std::string detail {};
    bool isLoadedPreset = false;
};

class IHardwareOutputManager
{
public:
    virtual ~IHardwareOutputManager() = default;
    // The preset the display shows once browsing ends.
    virtual void ShowPreset(const PresetDataId& id) = 0;
    // The browsing position after a move.
    virtual void ShowBrowsingTexts(const BrowsingTexts& texts) = 0;
    // A node without children was entered: the display's entry cursor starts again (at 0).
    virtual void ResetBrowsingEntry(int index) = 0;
    // The text shown beside a liked preset.
    virtual std::string GetLikedPresetText() = 0;
    // The liked-sounds browsing mode was entered or left.
    virtual void SetLikedSoundsMode(bool on) = 0;
    // Whether the hardware enters the browse tree's root itself (else the browser enters it).
    virtual bool HandlesRootEntry() = 0;
    // The browsing screen is drawn again from the browser's state.
    virtual void RefreshBrowsingScreen() = 0;
    // The preset display drawn again, entering the browsing with the flag.
    virtual void RefreshPresetDisplay(bool /*enterBrowsing*/) {}
    // A part is about to be added or replaced from the browser; the part control is given up.
    virtual void StartAddingOrReplacingPart(unsigned /*part*/) {}
    virtual void ResetControlledPart() {}

    // The connected keyboard's model: the essential one of the third generation, or the compact one.
    virtual bool IsEssentialKeyboard() { return false; }
    virtual bool IsCompactKeyboard() { return false; }
    // Whether the connected keyboard shows pop-up messages, and one such message of three lines.
    virtual bool CanShowPopup() { return false; }
    virtual void ShowPopup(const std::string& /*line1*/, const std::string& /*line2*/, const std::string& /*line3*/,
                           bool /*flag*/)
    {
    }
    // The browser's content changed under the keyboard's browsing.
    virtual void OnBrowserContentChanged() {}
};
} // namespace JuceVelmoraLib
