#pragma once

// A non-visual action ("file-path-formatter"): publishes the parts of a file path (the whole path, the file
// name with and without extension, the containing folder's name) as text signals. The path comes from a bound
// data parameter, which it follows, or, without one, from its "FormatFilePath" slot.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class FilePathFormatter : public DeclarativeUI::Signals,
                          public DeclarativeUI::Slots,
                          public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::IViewControlled
{
public:
    static std::unique_ptr<FilePathFormatter> Create(const rapidxml::xml_node<char>* element,
                                                     const std::string& actionName, DeclarativeUI::SShared& context);

    // Without a generator and id -1: no parameter, the slot is offered instead.
    FilePathFormatter(const std::string& actionName, DeclarativeUI::IParameterControllerGenerator* generator,
                      std::int32_t paramId);

    void onAllGUILoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // Emits the four parts of the path; a file-system failure emits them as for an empty path, with a log line.
    void Format(const std::string& utf8Path);

    using DeclarativeUI::IViewControlled::CreateSignal;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSignal(const std::string&) override { return false; }
    bool CreateSlot(const std::string&) override { return false; }

    std::string mEmptyFileName;
    std::string mEmptyFolderName;
    bool mCheckExistence = true;

private:
    void FormatBoundParameter();
    void Emit(const std::string& path, const std::string& nameWithExtension, const std::string& name,
              const std::string& folder);

    DeclarativeUI::Signal<void(const std::string&)> mFilePath;
    DeclarativeUI::Signal<void(const std::string&)> mFileNameWithExt;
    DeclarativeUI::Signal<void(const std::string&)> mFileName;
    DeclarativeUI::Signal<void(const std::string&)> mParentFolderName;
};
} // namespace JuceVelmoraLib
