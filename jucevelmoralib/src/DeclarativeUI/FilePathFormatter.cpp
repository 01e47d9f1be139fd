/*
 * Splits a file path into full path, file name, name without extension and parent folder name, and
 * sends each as a signal. The path comes either from one bound data parameter or, when none is
 * bound, from the "FormatFilePath" slot; both ways meet in Format, which normalises it and
 * substitutes the configured texts for empty parts. A bound formatter first sends when the GUI has
 * loaded and again on each model update.
 */
#include "jucevelmoralib/src/DeclarativeUI/FilePathFormatter.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <filesystem>

namespace JuceVelmoraLib
{
using namespace DeclarativeUI;

namespace
{
// -1 stands for no parameter and gives an empty list, which leaves the formatter without
// controllers.
std::vector<std::int32_t> IdList(std::int32_t paramId)
{
    return paramId == -1 ? std::vector<std::int32_t> {} : std::vector<std::int32_t> {paramId};
}

std::string Slashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}
} // namespace

std::unique_ptr<FilePathFormatter> FilePathFormatter::Create(const rapidxml::xml_node<char>* element,
                                                             const std::string& actionName, SShared& context)
{
    std::unique_ptr<FilePathFormatter> formatter;
    if (element->first_attribute("param") != nullptr)
    {
        const ParamAttribute param = GetParamAttribute(element, actionName, "param", context);
        formatter = std::make_unique<FilePathFormatter>(actionName, context.mParamControllerGenerator, param.mId);
    }
    else
        formatter = std::make_unique<FilePathFormatter>(actionName, nullptr, -1);
    // Set after construction, which is early enough because the constructor itself formats
    // nothing.
    formatter->mEmptyFileName = XMLUtils::GetOptionalStringAttribute(context, "empty-path-file-name", element, nullptr,
                                                                     "");
    formatter->mEmptyFolderName = XMLUtils::GetOptionalStringAttribute(context, "empty-path-parent-folder-name",
                                                                       element, nullptr, "");
    formatter->mCheckExistence = XMLUtils::GetOptionalBoolAttribute("check-if-path-exists", element, nullptr, true,
                                                                    context.mDoubleConstants);
    return formatter;
}

FilePathFormatter::FilePathFormatter(const std::string& actionName, IParameterControllerGenerator* generator,
                                     std::int32_t paramId)
    : ISmartComponentListener(actionName), IViewControlled(generator, IdList(paramId), nullptr)
{
    // The slot exists only without a bound parameter, so a formatter has a single source of paths.
    // A bound parameter must hold data, as its bytes are read as text.
    if (HasControllers())
    {
        IParameterController& controller = GetParamController(-1);
        if (!controller.HasDataDefault())
            THROW_CEXCEPTION("[FilePathFormatter] Parameter " + controller.GetName() + " is not a data.");
    }
    else
        RegisterSlot<void(const std::string&)>("FormatFilePath", [this](const std::string& path) { Format(path); });
    RegisterSignal<void(const std::string&)>("FilePath", &mFilePath);
    RegisterSignal<void(const std::string&)>("FileNameWithExt", &mFileNameWithExt);
    RegisterSignal<void(const std::string&)>("FileName", &mFileName);
    RegisterSignal<void(const std::string&)>("ParentFolderName", &mParentFolderName);
}

void FilePathFormatter::onAllGUILoaded()
{
    if (HasControllers())
        FormatBoundParameter();
}

// The id can be ignored, since at most one parameter is bound.
void FilePathFormatter::UpdateViewFromModel(std::int32_t)
{
    FormatBoundParameter();
}

void FilePathFormatter::FormatBoundParameter()
{
    if (!HasControllers())
        return;
    std::size_t length = 0;
    const void* data = GetParamController(-1).GetData(length);
    std::string text = data != nullptr ? std::string(static_cast<const char*>(data), length) : std::string();
    // Data values are zero-padded to their size.
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    Format(text);
}

void FilePathFormatter::Format(const std::string& utf8Path)
{
    namespace fs = std::filesystem;
    fs::path path;
    try
    {
        // Resolves links and ".." in the part that exists and keeps the rest, so a missing file
        // does not throw by itself. Other file system errors do, and end as an empty path.
        path = fs::weakly_canonical(fs::path(utf8Path));
        if (mCheckExistence && !fs::exists(path))
            path.clear();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "[FilePathFormatter] ", GetListenerName(), ": ", e.what());
        path.clear();
    }
    // For "/music/kits/song.wav" the name is "song.wav", the stem "song" and the folder "kits".
    // Only the last extension is cut, so "a.tar.gz" gives "a.tar". A cleared path still sends all
    // four signals, so receivers do not keep the previous file's texts.
    const fs::path name = path.filename();
    const fs::path folder = path.parent_path();
    Emit(Slashes(path.string()), name.empty() ? mEmptyFileName : Slashes(name.string()),
         name.empty() ? mEmptyFileName : name.stem().string(),
         folder.empty() ? mEmptyFolderName : folder.filename().string());
}

void FilePathFormatter::Emit(const std::string& path, const std::string& nameWithExtension, const std::string& name,
                             const std::string& folder)
{
    mFilePath(path);
    mFileNameWithExt(nameWithExtension);
    mFileName(name);
    mParentFolderName(folder);
}
} // namespace JuceVelmoraLib
