#pragma once

// The button that makes a user playlist: a click asks for a name and makes an empty playlist with one song,
// the "NewPlaylistFromToolbar" slot makes one from the browser's selection (or the current preset),
// "NewPlaylistWithPresets" one from the presets whose paths it is given (one a line), and
// presets dropped on the button become a new playlist's content.

#include "jucevelmoralib/src/DeclarativeUI/DragOverState.h"
#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/Preset/IPresetDragSource.h"
#include "jucevelmoralib/src/widgets/dialogs/PopupsHelper.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPlaylistController;
class IPresetManager;

class NewPlaylistButton : public Button,
                          public DeclarativeUI::ISmartComponentListener,
                          public PopupsHelper,
                          public juce::DragAndDropTarget,
                          public DeclarativeUI::IDragOverState
{
public:
    using Presets = std::vector<IPresetDragSource::DraggedPreset>;

    NewPlaylistButton(const std::string& name, IPresetManager* presetManager, IPlaylistController* store);
    ~NewPlaylistButton() override;

    // The "newplaylistbutton" element. Throws std::runtime_error without a browser controller.
    static NewPlaylistButton* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context, IPresetManager* presetManager);

    // Asks for a name, then makes the playlist holding the presets (an empty one gets a first song).
    virtual void CreatePlaylistWithPresets(Presets presets);
    // From the browser's selected rows when more than one is selected, else from the current preset. Throws
    // std::runtime_error without a browser controller.
    void CreatePlaylistFromBrowserSelection();
    // The presets read from the files (one that cannot be read is left out, with a log line).
    static Presets ReadPresets(const std::vector<std::string>& paths);
    // "Playlist n" for the first n whose playlist does not exist.
    std::string MakeDefaultName() const;

    void InitAfterAllGUILoaded(BasicShared& context) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool IsDraggedOver() const override { return mDragOver; }

    bool mDragOver = false;

private:
    void ShowDragOver(bool over);

    IPresetManager* mPresetManager = nullptr;
    IPlaylistController* mStore = nullptr;
    juce::Colour mNormalTextColour {kUnsetColour};
    juce::Colour mDragTextColour {kUnsetColour};
};
} // namespace JuceVelmoraLib
