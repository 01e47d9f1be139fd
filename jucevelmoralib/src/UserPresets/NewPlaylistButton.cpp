/*
 * Turns a click, a slot call or a drop of presets into a new playlist. The entry points gather
 * pairs of preset record and file path, or none, and meet in CreatePlaylistWithPresets, which
 * opens a name popup; the store is changed only when that popup is confirmed. While a drag hovers,
 * mDragOver decides whether a drop counts, and the text colour is kept apart from it, so the two
 * are reset at different moments.
 */
#include "jucevelmoralib/src/UserPresets/NewPlaylistButton.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PopupPrompts.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/IPlaylistController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistComponent.h"
#include "jucevelmoralib/src/UserPresets/PlaylistSources.h"
#include "jucevelmoralib/src/UserPresets/UserPresetsViewBase.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"

#include "basictools/CLog.h"

#include <exception>
#include <stdexcept>
#include <utility>

namespace JuceVelmoraLib
{
NewPlaylistButton::NewPlaylistButton(const std::string& name, IPresetManager* presetManager, IPlaylistController* store)
    : Button(name, false), ISmartComponentListener(name + "_Listener"), mPresetManager(presetManager), mStore(store)
{
    // The button listens to itself, which is how its own clicks reach onSmartComponentClicked; the
    // destructor undoes this.
    AddListener(this);
    RegisterSlot<void()>("DragEnded", std::function<void()>([this] { ShowDragOver(false); }));
    RegisterSlot<void()>("NewPlaylistFromToolbar",
                         std::function<void()>([this] { CreatePlaylistFromBrowserSelection(); }));
    // Splits the text at newlines and skips empty lines: "a\n\nb" gives "a" and "b".
    RegisterSlot<void(const std::string&)>("NewPlaylistWithPresets",
                                           std::function<void(const std::string&)>([this](const std::string& lines) {
                                               std::vector<std::string> paths;
                                               std::string::size_type start = 0;
                                               while (start < lines.size())
                                               {
                                                   std::string::size_type end = lines.find('\n', start);
                                                   // A last line without a newline ends at the text's
                                                   // end; start then moves past the size and the loop
                                                   // stops.
                                                   if (end == std::string::npos)
                                                       end = lines.size();
                                                   if (end > start)
                                                       paths.push_back(lines.substr(start, end - start));
                                                   start = end + 1;
                                               }
                                               CreatePlaylistWithPresets(ReadPresets(paths));
                                           }));
}

// Keeps the order of the paths and pairs each record with the path it came from. An empty result
// still opens the popup, and the playlist then gets a first song instead.
NewPlaylistButton::Presets NewPlaylistButton::ReadPresets(const std::vector<std::string>& paths)
{
    Presets presets;
    for (const std::string& path : paths)
    {
        PresetData record;
        if (PresetData::ReadPresetFile(path, record, PresetData::eRead_CheckFileSystem | PresetData::eRead_Convert))
            presets.emplace_back(std::move(record), path);
        else
            CLOG("gui", LogLevel::Warning, "[NewPlaylistButton] Cannot read the preset ", path);
    }
    return presets;
}

NewPlaylistButton::~NewPlaylistButton()
{
    RemoveListener(this);
}

// The caller owns the returned button. Until release() the unique_ptr holds it, so an exception
// while the attributes are read does not leak it.
NewPlaylistButton* NewPlaylistButton::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context, IPresetManager* presetManager)
{
    auto button = std::make_unique<NewPlaylistButton>(name, presetManager, RequirePlaylistController(presetManager));
    const ToggleAttributes toggle = GetToggleAttribute(element, context);
    button->SetToggleAttributes(toggle);
    // The hover text colour of the element doubles as the colour shown while presets are dragged
    // over.
    button->mDragTextColour = toggle.mTextColourHover;
    const auto* isIcon = XMLUtils::FindAttribute("is-icon", element, context.GetPredefinedStyleNode(element));
    if (isIcon != nullptr &&
        XMLUtils::GetOptionalBoolAttribute("is-icon", element, context.GetPredefinedStyleNode(element), false,
                                           context.mDoubleConstants))
        button->ApplyIconAttributes(GetIconAttribute(element, context));
    return button.release();
}

void NewPlaylistButton::InitAfterAllGUILoaded(BasicShared& context)
{
    Button::InitAfterAllGUILoaded(context);
    if (auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context))
        InitPopups(*shared);
    setVisible(true);
}

// Numbers start at 1 and gaps are reused: with "Playlist 1" and "Playlist 3" present the result is
// "Playlist 2". Without a store the first candidate is returned unchecked.
std::string NewPlaylistButton::MakeDefaultName() const
{
    const std::string word = mStore != nullptr ? mStore->GetPlaylistWord(false) : "Playlist";
    for (int n = 1;; ++n)
    {
        std::string name = word + " " + std::to_string(n);
        if (mStore == nullptr || !mStore->PlaylistExists(name))
            return name;
    }
}

void NewPlaylistButton::CreatePlaylistWithPresets(Presets presets)
{
    TextInputPopup* popup = GetTextInputPopup();
    if (mStore == nullptr || popup == nullptr)
        return;
    TextInputPopupPrompt prompt(*popup);
    prompt.SetTitle("New " + mStore->GetPlaylistWord(false), PlaylistComponent::kNewIcon);
    prompt.SetText(MakeDefaultName(), UserPresetsViewBase::kMaxNameLength, UserPresetsViewBase::kNameCharacters);
    // The answer comes after this method has returned, when the button may be gone, so the action
    // holds a SafePointer and owns the presets itself.
    juce::Component::SafePointer<NewPlaylistButton> self(this);
    // The action answers false only when the store refuses the playlist. A failed first song or an
    // exception shows a message but still answers true.
    prompt.SetConfirmAction([self, presets = std::move(presets)](const std::string& text) {
        NewPlaylistButton* button = self.getComponent();
        if (button == nullptr || button->mStore == nullptr)
            return true;
        try
        {
            std::vector<std::string> paths;
            for (const auto& preset : presets)
                paths.push_back(preset.second);
            std::string name = text;
            std::string error;
            if (!button->mStore->CreatePlaylist(name, error, true, paths))
            {
                button->ShowInfoMessage("Error", error);
                return false;
            }
            // Reached once the playlist exists. Only a playlist made without presets gets a song,
            // named by the store's word for a song followed by " 1".
            if (paths.empty() && !button->mStore->AddSong(name, button->mStore->GetSongWord(false) + " 1", error, true))
                button->ShowInfoMessage("Error", error);
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, std::string("[NewPlaylistButton] ") + e.what());
            button->ShowInfoMessage("Error", e.what());
        }
        return true;
    });
    prompt.ResetCancelAction();
    prompt.Show();
}

// Only the paths gathered here reach the store later; the records just travel with them.
void NewPlaylistButton::CreatePlaylistFromBrowserSelection()
{
    PresetBrowserController* browser = &RequireBrowserController(mPresetManager);
    Presets presets;
    const std::vector<int> rows = browser->GetBrowserView() != nullptr ? browser->GetBrowserView()->GetSelectedRows()
                                                                       : std::vector<int> {};
    // A single selected row counts like none: rows {4} use the current preset, rows {4, 7} use the
    // two files.
    if (rows.size() > 1)
        presets = ReadPresets(browser->GetModel().GetFilePathsAt(rows));
    else
    {
        const PresetData& current = mPresetManager->GetCurrentPreset();
        presets.emplace_back(current, browser->GetModel().GetPresetFilePath(current.mId));
    }
    CreatePlaylistWithPresets(std::move(presets));
}

void NewPlaylistButton::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    // An empty list is what asks for a playlist with one song.
    if (component == this)
        CreatePlaylistWithPresets({});
}

void NewPlaylistButton::ShowDragOver(bool over)
{
    mDragOver = over;
    if (over)
    {
        // itemDragMove calls this repeatedly, so the normal colour is saved only while unset.
        // Otherwise the second call would save the drag colour as the normal one.
        if (mNormalTextColour == juce::Colour(kUnsetColour))
            mNormalTextColour = TextElement().GetTextColour();
        if (mDragTextColour != juce::Colour(kUnsetColour))
            SetTextColour(mDragTextColour);
    }
    else if (mNormalTextColour != juce::Colour(kUnsetColour))
    {
        SetTextColour(mNormalTextColour);
        // Unset means nothing to restore, so a "DragEnded" that follows a drop changes no colour,
        // and the next drag saves the colour afresh.
        mNormalTextColour = juce::Colour(kUnsetColour);
    }
    repaint();
}

bool NewPlaylistButton::isInterestedInDragSource(const SourceDetails& details)
{
    // A source that is already gone gives a null pointer, and the cast then yields null, so the
    // drag is declined.
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()) != nullptr;
}

void NewPlaylistButton::itemDragEnter(const SourceDetails&)
{
    ShowDragOver(true);
}

void NewPlaylistButton::itemDragMove(const SourceDetails& details)
{
    // Sets mDragOver again on each move, since itemDropped acts only while it is true.
    ShowDragOver(true);
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::CopyingCursor);
}

// Clears the flag without calling ShowDragOver(false), so the saved normal colour survives and
// coming back over the button does not save the drag colour in its place.
void NewPlaylistButton::itemDragExit(const SourceDetails& details)
{
    if (juce::Component* source = details.sourceComponent.get())
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    // The look stays until "DragEnded" or a drop.
    mDragOver = false;
}

void NewPlaylistButton::itemDropped(const SourceDetails& details)
{
    juce::Component* source = details.sourceComponent.get();
    if (source != nullptr)
        source->setMouseCursor(juce::MouseCursor::NormalCursor);
    // The presets are taken from the source only when the drop really counts. A null source fails
    // the cast and is ignored.
    if (mDragOver)
        if (auto* presets = dynamic_cast<IPresetDragSource*>(source))
            CreatePlaylistWithPresets(presets->TakeDraggedPresets());
    ShowDragOver(false);
}
} // namespace JuceVelmoraLib
