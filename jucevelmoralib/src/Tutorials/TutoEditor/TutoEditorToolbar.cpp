/*
 * Drives the editor's toolbar: button clicks and menu choices become calls on the controller, the
 * tutorial engine or the parser run. SetMode switches the bar between normal use, title entry and
 * delete confirmation, and hides the step editor and list outside normal use. Menu, folder chooser
 * and parser results come back through callbacks, so each of them has its own exception guard. New
 * and Duplicate share one path: the menu stores the choice in mDuplicate, SaveTitle passes it to
 * the controller, and Cancel resets it.
 */
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorToolbar.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorController.h"
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorWindow.h"
#include "jucevelmoralib/src/Tutorials/TutorialAction.h"
#include "jucevelmoralib/src/widgets/dialogs/VelmoraDialog.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "basictools/xml_tools.h"

namespace JuceVelmoraLib::TutoEditor
{
namespace
{
const juce::Colour kDarkBlue(0xFF00008B);
const juce::Colour kDarkCyan(0xFF008B8B);
const juce::Colour kGreen(0xFF008000);
} // namespace

// The menu, migration and save buttons are the ones given mLook, and the destructor has to detach
// it from those same three.
TutoEditorToolbar::TutoEditorToolbar(TutoEditorController& controller, ContentWindow* contentWindow)
    : mController(controller), mContentWindow(contentWindow)
{
    mMenu.setColour(juce::TextButton::buttonColourId, kDarkBlue);
    mMigration.setColour(juce::TextButton::buttonColourId, kDarkCyan);
    mSave.setColour(juce::TextButton::buttonColourId, kGreen);
    for (juce::TextButton* button : {&mMenu, &mMigration, &mSave})
        button->setLookAndFeel(&mLook);
    mNameLabel.setJustificationType(juce::Justification::centred);
    addAndMakeVisible(mMenu);
    addChildComponent(mMigration);
    // Shown in debug mode only. Creating, duplicating or loading a tutorial hides it, as does a
    // finished migration, and no later step in this class shows it again.
    mMigration.setVisible(controller.IsDebugMode());
    addAndMakeVisible(mNameLabel);
    // addChildComponent leaves these hidden until a mode change or a loaded tutorial shows them.
    for (juce::Component* child : std::initializer_list<juce::Component*> {
             &mSave, &mTitleLabel, &mTitleEditor, &mSaveTitle, &mCancel, &mNameExists, &mYes, &mNo, &mDeleteLabel})
        addChildComponent(child);
    for (juce::TextButton* button : {&mMenu, &mMigration, &mSave, &mSaveTitle, &mCancel, &mYes, &mNo})
        button->addListener(this);
}

TutoEditorToolbar::~TutoEditorToolbar()
{
    // Ends the parser run first, while the members its callbacks use still exist. The buttons then
    // drop mLook before it is destroyed with the other members.
    mParserRun.reset();
    for (juce::TextButton* button : {&mMenu, &mMigration, &mSave})
        button->setLookAndFeel(nullptr);
}

void TutoEditorToolbar::paint(juce::Graphics& g)
{
    g.fillAll(mBackground);
}

void TutoEditorToolbar::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The mode groups share the same space because one group shows at a time. With a width of
    // 1000, c is 200: the name label spans 200 to 800 in normal mode, while Yes spans 200 to 400
    // and No 400 to 600 in delete confirmation.
    const int c = w / 5;
    mMenu.setBounds(0, 0, c, h);
    mMigration.setBounds(c + 5, 0, c, h);
    mNameLabel.setBounds(c, 0, w - 2 * c, h);
    mSave.setBounds(w - c, 0, c, h);
    mTitleLabel.setBounds(10, 0, 200, h);
    mTitleEditor.setBounds(200, 0, 200, h);
    mSaveTitle.setBounds(400, 0, c, h);
    mCancel.setBounds(c + 400, 0, c, h);
    mNameExists.setBounds(10, 0, 200, h);
    mDeleteLabel.setBounds(10, 0, 200, h);
    mYes.setBounds(200, 0, c, h);
    mNo.setBounds(c + 200, 0, c, h);
}

void TutoEditorToolbar::ShowChildren(const std::vector<juce::Component*>& children, bool visible)
{
    for (juce::Component* child : children)
        if (child != nullptr)
            child->setVisible(visible);
}

// Shows the group that matches the mode and hides the other two. mMigration and mNameExists belong
// to no group, so callers must set their visibility themselves.
void TutoEditorToolbar::SetMode(int mode)
{
    ShowChildren({&mMenu, &mNameLabel, &mSave}, mode == kModeNormal);
    ShowChildren({&mTitleLabel, &mTitleEditor, &mSaveTitle, &mCancel}, mode == kModeTitleEntry);
    ShowChildren({&mYes, &mNo, &mDeleteLabel}, mode == kModeDeleteConfirmation);
    if (mContentWindow != nullptr)
        ShowChildren(
            {&mContentWindow->GetStepEditor(), &mContentWindow->GetListViewport(), &mContentWindow->GetListContainer()},
            mode == kModeNormal);
}

void TutoEditorToolbar::buttonClicked(juce::Button* button)
{
    GuardedEditorCall("TutoEditorToolbar::buttonClicked", [&] {
        if (button == &mMenu)
            ShowMenu();
        else if (button == &mSave)
            mController.SaveTuto();
        else if (button == &mSaveTitle)
            SaveTitle();
        else if (button == &mCancel)
            Cancel();
        else if (button == &mMigration)
            Migrate();
        else if (button == &mYes)
        {
            // The label is cleared and the normal mode restored only once the deletion has
            // returned. If it throws a standard exception, the guard logs it and the confirmation
            // stays on screen.
            mController.DeleteTuto();
            mNameLabel.setText({}, juce::dontSendNotification);
            SetMode(kModeNormal);
        }
        else if (button == &mNo)
            SetMode(kModeNormal);
    });
}

void TutoEditorToolbar::ShowMenu()
{
    std::vector<std::string> names;
    if (TutorialAction* engine = mController.GetTutoAction())
        names = engine->GetTutoNames();
    juce::PopupMenu load;
    // The id carries the position in names, so the third tutorial gets kMenuFirstTutorial + 2, and
    // OnMenuResult subtracts the base again.
    for (size_t i = 0; i < names.size(); ++i)
        load.addItem(kMenuFirstTutorial + static_cast<int>(i), juce::String::fromUTF8(names[i].c_str()));
    juce::PopupMenu menu;
    menu.addItem(kMenuNew, "New");
    menu.addItem(kMenuDuplicate, "Duplicate");
    menu.addSubMenu("Load", load);
    menu.addSeparator();
    menu.addItem(kMenuParse, "Parse Google Docs");
    menu.addSeparator();
    menu.addItem(kMenuDelete, "Delete");
    menu.addItem(kMenuExport, "Export");
    menu.addItem(kMenuExportAll, "Export All");
    menu.addSeparator();
    menu.addItem(kMenuRun, "Run Tuto");
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    // The callback captures its own copy of names, so an id still selects the entry the user saw
    // even if the engine's list changes while the menu is open.
    runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(&mMenu).withMinimumWidth(mMenu.getWidth()),
                     DeclarativeUI::WhileAlive(this, [names](TutoEditorToolbar& self, int id) {
                         GuardedEditorCall("TutoEditorToolbar::Menu", [&] { self.OnMenuResult(id, names); });
                     }));
}

void TutoEditorToolbar::OnMenuResult(int id, const std::vector<std::string>& names)
{
    switch (id)
    {
    // A popup menu reports 0 when it is dismissed without a choice.
    case 0: return;
    case kMenuNew:
    case kMenuDuplicate:
        mMigration.setVisible(false);
        SetMode(kModeTitleEntry);
        mDuplicate = id == kMenuDuplicate;
        return;
    case kMenuDelete: SetMode(kModeDeleteConfirmation); return;
    case kMenuExport:
    case kMenuExportAll: ChooseExportFolder(id == kMenuExportAll); return;
    case kMenuRun:
        if (mController.IsLoaded())
        {
            // Saving comes before the reload and restart, so that the run is asked for after the
            // current edits have been handed to the file.
            mController.SaveTuto();
            if (TutorialAction* engine = mController.GetTutoAction())
            {
                if (mController.GetRegistry() != nullptr)
                    engine->ReloadTutorials(*mController.GetRegistry());
                engine->CloseTuto();
                engine->LoadTuto(mController.GetTutorialIndex());
            }
        }
        return;
    case kMenuParse: OpenParseDialog(); return;
    default: break;
    }
    // An id below the first tutorial gives a negative index. That, or an index past the end of
    // names, falls through to the error log.
    const int i = id - kMenuFirstTutorial;
    if (i >= 0 && static_cast<size_t>(i) < names.size())
    {
        mController.LoadTutoFromName(names[static_cast<size_t>(i)]);
        mNameLabel.setText(juce::String::fromUTF8(names[static_cast<size_t>(i)].c_str()), juce::dontSendNotification);
        mSave.setVisible(true);
        mMigration.setVisible(false);
        return;
    }
    CLOG("TutoEditor", LogLevel::Error, "[ButtonClicked] id ", id, " not found");
}

void TutoEditorToolbar::ChooseExportFolder(bool all)
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    DeclarativeUI::FileChooserRequest request;
    request.mTitle = all ? "Export all tutorials into: " : "Export current tutorial into: ";
    request.mStart = juce::File::getCurrentWorkingDirectory();
    request.mPattern = "*";
    // Without the canSelectFiles flag, the chooser accepts folders only.
    request.mFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    runner->ChooseFiles(
        request, DeclarativeUI::WhileAlive(this, [all](TutoEditorToolbar& self, const std::vector<juce::File>& files) {
            // A cancelled chooser yields no file or an empty path, and nothing is exported.
            if (files.empty() || files.front().getFullPathName().isEmpty())
                return;
            const std::string folder = files.front().getFullPathName().toStdString();
            GuardedEditorCall("TutoEditorToolbar::Export", [&] { self.mController.ExportTutos(folder, all); });
        }));
}

void TutoEditorToolbar::SaveTitle()
{
    const std::string name = mTitleEditor.getText().toStdString();
    // An empty name passes this test and is refused by CreateTuto below, whereas ".intro" stops
    // here. The message put in the field contains "!", which is not an allowed character, so
    // saving it unchanged is refused again.
    if (!HasOnlyAllowedNameCharacters(name) || (!name.empty() && name.front() == '.'))
    {
        mTitleEditor.setText("Wrong character in tutorial name !", false);
        return;
    }
    if (!mController.CreateTuto(name, mDuplicate))
    {
        // The controller also refuses names that cannot be file names (an empty one): that is no clash.
        if (!IsAcceptableTutoName(name))
            mTitleEditor.setText("Wrong character in tutorial name !", false);
        else
            mNameExists.setVisible(true);
        return;
    }
    mNameLabel.setText(mTitleEditor.getText(), juce::dontSendNotification);
    // Cancel also serves as the reset after success: it clears mDuplicate, returns to normal mode
    // and hides the name clash label.
    Cancel();
}

void TutoEditorToolbar::Cancel()
{
    mDuplicate = false;
    SetMode(kModeNormal);
    mNameExists.setVisible(false);
}

void TutoEditorToolbar::OpenParseDialog()
{
    // Drops the run of an earlier dialog, so that the next Parse press builds a new one with the
    // paths and time limit set at that moment.
    mParserRun.reset();
    auto dialog = std::make_unique<VelmoraDialog>("TEST", 500, 150, this, true);
    mParseDialog = std::move(dialog);
    VelmoraDialog& parse = *mParseDialog;
    parse.mWindowTitle = "Parse Tutorials from Google Docs";
    parse.SetMessage("WARNING ! Parsing tutorials from Google Docs will erase the current ones, hence deleting zones "
                     "and linked presets. A backup will be created in the tutorial root folder.",
                     -1);
    parse.AddTextEditor("tuto_id", "Tuto ID", "Tuto ID", 75, 150, [](VelmoraDialog*) { return true; });
    const juce::Component::SafePointer<TutoEditorToolbar> self(this);
    parse.AddButton("Parse", [self](VelmoraDialog* dialog) {
        bool close = false;
        if (self != nullptr)
            GuardedEditorCall("TutoEditorToolbar::ParseTutorials", [&] { close = self->ParseTutorials(dialog); });
        return close;
    });
    parse.OpenTempDialog({});
}

// Starts the parser for the typed id and returns false in every case. The result callback hides
// the dialog instead, once tutorials were produced, so a refusal or failure message stays
// readable.
bool TutoEditorToolbar::ParseTutorials(VelmoraDialog* dialog)
{
    if (dialog == nullptr)
        return false;
    dialog->CollectValues();
    const std::string id = dialog->GetAttributeValue("tuto_id");
    // Repeated presses in one dialog reuse the same run object.
    if (!mParserRun)
    {
        const TutoParserPaths paths = mParserPaths ? *mParserPaths : TutoParserPaths::Default();
        const juce::Component::SafePointer<TutoEditorToolbar> self(this);
        mParserRun = std::make_unique<TutoParserRun>(
            paths,
            [self] {
                if (self != nullptr)
                    self->mController.BackupTutorials();
            },
            mParserTimeLimit);
    }
    const juce::Component::SafePointer<VelmoraDialog> target(dialog);
    const juce::Component::SafePointer<TutoEditorToolbar> self(this);
    TutoParserRun::Result refusal;
    // The toolbar or the dialog may be gone when the result arrives, so the callback checks both
    // pointers. Without a dialog, the save and reload still take place.
    const bool started = mParserRun->Start(
        id,
        [self, target](const TutoParserRun::Result& result) {
            if (self == nullptr)
                return;
            GuardedEditorCall("TutoEditorToolbar::ParseTutorials", [&] {
                if (target != nullptr)
                    target->SetMessage(result.message, -1);
                if (!result.produced)
                    return;
                self->mController.SaveTuto();
                if (TutorialAction* engine = self->mController.GetTutoAction();
                    engine != nullptr && self->mController.GetRegistry() != nullptr)
                    engine->ReloadTutorials(*self->mController.GetRegistry());
                if (target != nullptr)
                    target->Hide();
            });
        },
        refusal);
    if (!started)
        dialog->SetMessage(refusal.message, -1);
    return false;
}

// Rewrites the zones of each listed tutorial in its file text. The engine and the controller must
// stay on the same step, because zones are attached to parents for the current step before the
// matching part of the text is rewritten.
void TutoEditorToolbar::Migrate()
{
    TutorialAction* engine = mController.GetTutoAction();
    if (engine == nullptr)
        return;
    for (const std::string& name : engine->GetTutoNames())
    {
        CLOG("gui", LogLevel::Info, "Migration", "Start migrating tuto: ", name);
        engine->LoadTuto(engine->GetTutoIdFromName(name));
        mController.LoadTutoFromName(name);
        std::string text = xml_tools::ReadWholeFile(mController.GetTutorialPath());
        if (text.empty())
        {
            CLOG("gui", LogLevel::Warning, "Migration", "Can not read tuto file: ", mController.GetTutorialPath());
            continue;
        }
        // The first step is handled here from offset 0, which is why the loop below starts at 1.
        mController.AttachZonesToParents();
        mController.RewriteZoneElements(text, 0);
        size_t p = 0;
        const size_t steps = mController.Steps().size();
        for (size_t i = 1; i < steps; ++i)
        {
            engine->ChangeStep(1);
            mController.SelectStep(static_cast<int>(i));
            p = text.find("</screen>", p);
            mController.AttachZonesToParents();
            if (p == std::string::npos)
                break;
            // Skips the 9 characters of "</screen>", so the rewrite starts in the next step's
            // text. With three steps the loop passes two closing tags. If a tag is missing the
            // loop ends early, and what was rewritten so far is still written.
            p += 9;
            mController.RewriteZoneElements(text, p);
        }
        engine->CloseTuto();
        // A failed write is logged and the migration goes on with the next tutorial.
        if (!WriteFileAtomically(mController.GetTutorialPath(), text))
            CLOG("TutoEditor", LogLevel::Error, "[Migration] failed on ", mController.GetTutorialPath());
    }
    CLOG("gui", LogLevel::Info, "Migration", "End migration of all tuto");
    mMigration.setVisible(false);
}
} // namespace JuceVelmoraLib::TutoEditor
