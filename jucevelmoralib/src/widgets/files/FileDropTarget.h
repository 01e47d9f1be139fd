#pragma once

// An area that files and folders dragged from the desktop can be dropped on: it accepts them by kind, count
// and a wildcard or regular expression over the whole path, shows that it is a target while an accepted drag
// hovers (a drag colour and text, or a prepared overlay), and reports a drop through four signals.

#include "jucevelmoralib/src/DeclarativeUI/MouseGroup.h"

#include <cstdint>
#include <optional>
#include <regex>
#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class OpenGLRenderedSmartComponent;

struct FileDropTargetAttributes
{
    bool mAcceptFile = true;
    bool mAcceptFolder = false;
    bool mAcceptMultiple = false;
    bool mUseBgColour = false;
    bool mUseOpenGLOverlay = false;
    std::regex mPattern;
    bool mHasPattern = false;
    juce::Colour mDragColour {0x00FFFFFFu};
    std::string mDragText;

    // Throws CException when both a wildcard and a regular expression are given, and the regular-expression
    // library's error for one that does not compile.
    static FileDropTargetAttributes Read(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);
    // ";" separates alternatives, "*" is any text, "?" any character; every other special character is literal.
    static std::string WildcardToRegex(const std::string& wildcard);
};

class FileDropTarget : public DeclarativeUI::SmartComponentOver,
                       public FileDropTargetAttributes,
                       public juce::FileDragAndDropTarget
{
public:
    FileDropTarget(const std::string& name, FileDropTargetAttributes attributes);
    ~FileDropTarget() override;

    static FileDropTarget* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // Whether one path passes the kind and pattern tests.
    bool AcceptsPath(const std::string& path) const;
    OpenGLRenderedSmartComponent* GetOverlay() const { return mOverlay; }

private:
    juce::Colour mSavedColour;
    std::string mSavedText;
    OpenGLRenderedSmartComponent* mOverlay = nullptr;
    DeclarativeUI::Signal<void(const std::string&)> mFileDropped;
    DeclarativeUI::Signal<void(const std::string&, std::int32_t, std::int32_t)> mFileDroppedCoords;
    DeclarativeUI::Signal<void()> mFileDroppedVoid;
    DeclarativeUI::Signal<void(const std::string&)> mMultipleFilesDropped;
};
} // namespace JuceVelmoraLib
