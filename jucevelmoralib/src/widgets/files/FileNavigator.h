#pragma once

// The file navigator: picks one file, several files or a folder in the toolkit's own file browser through
// the dialog runner, publishes the choice through signals, writes the chosen path into its data parameter
// (256 bytes, cut at a character boundary) and starts the next dialog where the last choice was.
//
// The web view placeholder: looks for the runtime folder, shows "Loading..." on white and offers two URL
// signals; it creates no web view.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class FileNavigator : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    static constexpr std::size_t kPathBufferSize = 256;

    enum class Kind
    {
        File,
        MultiFile,
        Folder
    };

    // Without a parameter (paramId -1) nothing is ever written.
    FileNavigator(const std::string& name, const std::string& wildcard,
                  DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    ~FileNavigator() override;

    // The "file_navigator" element; sets "__PROGRAM_DATA__" among the build's text constants first.
    static FileNavigator* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                 DeclarativeUI::SShared& context);

    // Each opens its dialog and answers false at once: the choice arrives later, through ApplyChoice.
    virtual bool OpenFileBrowser(bool notify);
    virtual bool OpenMultiFileBrowser(bool notify);
    virtual bool OpenFolderBrowser(bool notify);

    // What a dialog of that kind chose (nothing when cancelled); answers whether the choice is valid.
    bool ApplyChoice(Kind kind, const std::vector<juce::File>& files, bool notify);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    // The path with '/' separators, as UTF-8.
    static std::string GenericPath(const juce::File& file);

    std::string mSelectorName;
    std::string mFileTitle = "Please select a file to load...";
    std::string mMultiFileTitle = "Please select one or multiple files to load...";
    std::string mFolderTitle = "Please select a folder to load...";
    juce::String mDefaultPath;
    juce::String mLastPath;
    std::string mWildcard;
    std::string mSelectedPath;
    bool mUseDefaultPath = false;

private:
    void Launch(Kind kind, bool notify);
    void WritePath(const std::string& path);

    juce::Component::SafePointer<DeclarativeUI::SmartComponent> mSelector;
    DeclarativeUI::Signal<void(const std::string&)> mFileChanged;
    DeclarativeUI::Signal<void(const std::string&)> mMultiFileChanged;
    DeclarativeUI::Signal<void(const std::string&)> mFolderChanged;
    DeclarativeUI::Signal<void()> mFileChangedVoid;
};

class WebBrowser : public DeclarativeUI::SmartComponent
{
public:
    explicit WebBrowser(const std::string& name);
    // The "webbrowser" element: the runtime folder is looked for under the ProgramData folder.
    static WebBrowser* Create(const std::string& name);

    std::string mWebViewFolder;

private:
    DeclarativeUI::Signal<void(const std::string&)> mNewUrl;
    DeclarativeUI::Signal<void(const std::string&)> mNewUrlFinished;
};
} // namespace JuceVelmoraLib
