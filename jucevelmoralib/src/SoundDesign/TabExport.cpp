/*
 * Shows the export and import buttons and turns clicks into controller tasks on the worker thread.
 * Exports with a fixed destination start at once; the others first ask for a path, and the factory
 * import for an origin before that, through the GUI services' modal runner. Answers come back in
 * callbacks that check whether the page still exists. Import paths and names are written to the
 * controller inside the task itself, so a start that is refused leaves the values of a running
 * import alone.
 */
#include "jucevelmoralib/src/SoundDesign/TabExport.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"

namespace JuceVelmoraLib::SoundDesignManager
{

// Without a controller the page still builds, with no folder after the label's prefix, and its
// buttons do nothing.
TabExport::TabExport(SoundDesignerModeController* controller) : mController(controller)
{
    mActionsLabel.setText("Actions on presets selected in the result list:", juce::dontSendNotification);
    const std::string folder = mController != nullptr ? mController->ExportFolder() : std::string();
    mFolderLabel.setText(juce::String::fromUTF8(("Export Folder: " + folder).c_str()), juce::dontSendNotification);
    mFolderLabel.setJustificationType(juce::Justification::centred);
    for (juce::TextButton* button : {&mExportCsv, &mExportComments, &mExportArtists, &mSpellIssues, &mImportFactory,
                                     &mImportDefault, &mImportComments, &mExportParams, &mExportDiff, &mSelectFolder})
        AddButton(*button);
    mActionsLabel.setLookAndFeel(&mLookAndFeel);
    addAndMakeVisible(mActionsLabel);
    addAndMakeVisible(mFolderLabel);
}

TabExport::~TabExport()
{
    // The children must let go of mLookAndFeel before it is destroyed with the page. Going through
    // the child list also covers children added later; for the folder label, which never got it,
    // null changes nothing.
    for (juce::Component* child : getChildren())
        child->setLookAndFeel(nullptr);
}

// Buttons have to be added through here: this registers the page as listener, without which a
// click never reaches buttonClicked.
void TabExport::AddButton(juce::TextButton& button)
{
    addAndMakeVisible(button);
    button.addListener(this);
    button.setColour(juce::TextButton::buttonColourId, juce::Colour(0xFF47464D));
    button.setColour(juce::TextButton::textColourOffId, juce::Colour(0xFFFFFFFF));
    button.setLookAndFeel(&mLookAndFeel);
}

void TabExport::paint(juce::Graphics& g)
{
    g.fillAll(mBackgroundColour);
}

void TabExport::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The grid has columns of a sixth of the width and rows of a sixteenth of the height. At 720 x
    // 960 a cell is 120 x 60, so the CSV button sits at x 240, y 60, and the actions label spans y
    // 255 to 285, just above its buttons at 300.
    const int b = h / 16;
    const int c = w / 6;
    mFolderLabel.setBounds(0, 0, w / 2, h / 32);
    mSelectFolder.setBounds(w / 2, 0, w / 2, h / 32);
    mExportCsv.setBounds(2 * c, b, c, b);
    mExportComments.setBounds(3 * c, b, c, b);
    mExportArtists.setBounds(4 * c, b, c, b);
    mSpellIssues.setBounds(5 * c, b, c, b);
    mImportDefault.setBounds(0, 3 * b, c, b);
    mImportFactory.setBounds(c, 3 * b, c, b);
    mImportComments.setBounds(3 * c, 3 * b, c, b);
    mActionsLabel.setBounds(0, 5 * b - (3 * b) / 4, w / 2, b / 2);
    mExportParams.setBounds(0, 5 * b, c, b);
    mExportDiff.setBounds(c, 5 * b, c, b);
}

void TabExport::Start(std::function<void(SoundDesignerModeController&)> task)
{
    if (mController == nullptr)
        return;
    // The task captures the controller and not the page, so the worker never touches a component.
    // The window's destructor joins the worker through StopTask before the controller goes, which
    // keeps this pointer valid.
    SoundDesignerModeController* controller = mController;
    controller->StartTask([controller, task = std::move(task)] { task(*controller); }, true);
}

// Calls onChosen with the first chosen file, and not at all when the dialog is cancelled or no
// runner is installed. Because the page is checked just before that call, handlers passed in may
// capture a plain this.
void TabExport::ChooseFile(const std::string& title, const juce::File& start, const std::string& pattern, int flags,
                           std::function<void(const std::string&)> onChosen)
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    juce::Component::SafePointer<TabExport> self(this);
    runner->ChooseFiles({title, start, pattern, flags}, [self, onChosen](const std::vector<juce::File>& files) {
        if (self == nullptr || files.empty() || files.front().getFullPathName().isEmpty())
            return;
        // Keeps exceptions from the handler out of the runner's callback. What a task throws later
        // on the worker thread does not pass through here.
        try
        {
            onChosen(files.front().getFullPathName().toStdString());
        }
        catch (const std::exception& error)
        {
            CLOG("gui", LogLevel::Error, "Export page: ", error.what());
        }
    });
}

void TabExport::buttonClicked(juce::Button* button)
{
    if (mController == nullptr)
        return;
    const int openFile = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    const juce::File here = juce::File::getCurrentWorkingDirectory();
    if (button == &mExportCsv)
        Start([](SoundDesignerModeController& c) { c.ExportPackToCsv(); });
    else if (button == &mExportComments)
        Start([](SoundDesignerModeController& c) { c.ExportComments(); });
    else if (button == &mExportArtists)
        Start([](SoundDesignerModeController& c) { c.ExportArtists(); });
    else if (button == &mSpellIssues)
        Start([](SoundDesignerModeController& c) { c.ExportSpellIssues(); });
    else if (button == &mImportDefault)
        ChooseFile("Choose a exported file...", here, "*", openFile, [this](const std::string& path) {
            Start([path](SoundDesignerModeController& c) {
                c.mImportFilePath = path;
                c.ImportAsDefaultBank();
            });
        });
    else if (button == &mImportComments)
        ChooseFile("Choose the comments file...", here, "*", openFile, [this](const std::string& path) {
            Start([path](SoundDesignerModeController& c) {
                c.mImportFilePath = path;
                c.ImportComments();
            });
        });
    else if (button == &mImportFactory)
    {
        DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
        if (runner == nullptr)
            return;
        // The catalogue's category for this id decides which origins are offered: four when it is
        // 9, otherwise two. The chosen text becomes mImportName, the name of the bank the presets
        // go into, so changing a menu text changes where they land.
        const bool effect = PresetCatalog::GetCategory(87) == 9;
        const std::vector<std::string> origins = effect ? std::vector<std::string> {"Factory", "Mono", "Stereo",
                                                                                    "MonoToStereo"}
                                                        : std::vector<std::string> {"Factory", "Vintage Factory"};
        juce::PopupMenu menu;
        // Item ids start at 1 because a popup menu reports 0 when it is dismissed. "Vintage
        // Factory" at index 1 gets id 2, and a result of 2 is turned back into index 1 below.
        for (size_t i = 0; i < origins.size(); ++i)
            menu.addItem(static_cast<int>(i + 1), origins[i]);
        juce::Component::SafePointer<TabExport> self(this);
        // The callback can run after buttonClicked has returned, so it holds copies and a safe
        // pointer. openFile needs no capture because it is a const int with a constant
        // initialiser, used by value; computing it at run time would require adding it to both
        // capture lists.
        runner->ShowMenu(menu, juce::PopupMenu::Options().withTargetComponent(&mImportFactory),
                         [self, origins, here](int result) {
                             if (self == nullptr || result < 1 || result > static_cast<int>(origins.size()))
                                 return;
                             const std::string origin = origins[static_cast<size_t>(result - 1)];
                             self->ChooseFile("Choose an exported file...", here, "*", openFile,
                                              [self, origin](const std::string& path) {
                                                  if (self == nullptr)
                                                      return;
                                                  self->Start([path, origin](SoundDesignerModeController& c) {
                                                      c.mImportFilePath = path;
                                                      c.mImportName = origin;
                                                      c.ImportAsFactoryBank();
                                                  });
                                              });
                         });
    }
    else if (button == &mSelectFolder)
        ChooseFile("Choose a directory...", here, "*",
                   juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                   [this](const std::string& folder) {
                       // Touches the label and controller directly, without a task, since this
                       // handler runs on the GUI side.
                       mFolderLabel.setText(juce::String::fromUTF8(("Export path: " + folder).c_str()),
                                            juce::dontSendNotification);
                       mController->SetExportFolder(folder);
                   });
    else if (button == &mExportParams || button == &mExportDiff)
    {
        // One branch serves both buttons: diff picks the suggested file name and is passed on as
        // the comparison flag, which keeps just the differing values.
        const bool diff = button == &mExportDiff;
        // The folder is asked for anew on each click, so the dialog opens at the current setting
        // and not at the one read when the page was built.
        const juce::File start = juce::File(juce::String::fromUTF8(mController->ExportFolder().c_str()))
                                     .getChildFile(diff ? "presets_diff.csv" : "presets.csv");
        ChooseFile("Export params to...", start, "*.csv",
                   juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                       juce::FileBrowserComponent::warnAboutOverwriting,
                   [this, diff](const std::string& path) {
                       // The path travels as an argument, leaving mImportFilePath to the imports.
                       Start([path, diff](SoundDesignerModeController& c) { c.ExportPresetsCsv(path, diff); });
                   });
    }
}
} // namespace JuceVelmoraLib::SoundDesignManager
