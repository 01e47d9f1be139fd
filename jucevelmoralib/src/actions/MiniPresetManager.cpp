/*
 * Builds a manager from an XML element, then copies values between its bound parameters and small
 * preset files. The four slots and a change of the load parameter are the ways in: loading runs
 * from Load through LoadStep and LoadFile to ReadAndNotifyValue, while saving runs from
 * SaveInternal through IsSaveAllowed to GetValueText. The two value methods are counterparts, and
 * undo uses the same texts as the file, so a change to one format must be made in both. Shared
 * state is small: the last path, the paths held at construction and a token that tells recorded
 * undo steps whether the manager still exists. Failures travel as result codes up to the slot or
 * load step, which shows them in a popup.
 */
#include "jucevelmoralib/src/actions/MiniPresetManager.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/DeclarativeUI/UIBuilderUtils.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/XmlPrinter.h"
#include "basictools/stlutils.h"
#include "basictools/xml_tools.h"
#include "generated/ProductInfo.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Base64Encoder.h>
#include <Poco/Exception.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;
using namespace DeclarativeUI;

namespace
{
constexpr const char* kCategory = "MiniPresetManager";

// Uses the stored length, since a rapidxml name need not end in a zero byte.
std::string ElementName(const Node* node)
{
    return std::string(node->name(), node->name_size());
}

// Null means the attribute is absent, which callers treat differently from an empty value. The
// text belongs to the XML document and must not outlive it.
const char* AttributeText(const Node* node, const char* name)
{
    const auto* attribute = node->first_attribute(name);
    return attribute == nullptr ? nullptr : attribute->value();
}

// Paths are compared and joined with forward slashes, so text such as "kits\a.xml" has to become
// "kits/a.xml" before it meets mLastLoadedPath or a folder prefix.
std::string Slashes(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

constexpr std::uintmax_t kMaxFileSize = 1024 * 1024;

// Whether the path names a regular file of at most 1 MiB. Opened without blocking, so that a FIFO or a device
// answers at once instead of holding the GUI thread.
bool IsReadableSmallFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {};
    // The checks ask the open descriptor rather than the path, so they describe the very file that
    // was opened. A directory can be opened for reading too, and S_ISREG is what turns it down. A
    // file of exactly 1048576 bytes still passes.
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    static_cast<std::uintmax_t>(info.st_size) <= kMaxFileSize;
    ::close(fd);
    return ok;
}

// The folder joined with the relative text when the result stays inside the folder and no part of it below
// the folder is a symbolic link; empty otherwise.
std::string ConfinedPath(const std::string& folder, const std::string& relative)
{
    namespace fs = std::filesystem;
    // Without a folder there is nothing to stay inside, so every text is refused.
    if (folder.empty())
        return {};
    std::error_code error;
    const fs::path base = fs::path(folder).lexically_normal();
    // Dropping the root makes "/a.wav" count as "a.wav" below the folder; joining an absolute path
    // with the / operator would otherwise replace the folder altogether.
    fs::path rel = fs::path(relative).relative_path();
    const fs::path joined = (base / rel).lexically_normal();
    // Works on the text alone, after "." and ".." are folded. With folder "/s", "x/../a.wav"
    // becomes "/s/a.wav" and leaves "a.wav", while "../a.wav" becomes "/a.wav" and leaves
    // "../a.wav", whose first part gives it away.
    const fs::path inside = joined.lexically_relative(base);
    if (inside.empty() || *inside.begin() == "..")
        return {};
    // Walks down one part at a time, because a link in the middle of the path leads elsewhere just
    // as one at the end does. The folder itself is not tested, so it may be a link.
    fs::path walk = base;
    for (const fs::path& part : inside)
    {
        if (part == ".")
            continue;
        walk /= part;
        // A part that does not exist is no link, so a path to a missing file passes here and fails
        // later, when it is opened. The error_code form keeps file system errors from throwing.
        if (fs::is_symlink(fs::symlink_status(walk, error)))
            return {};
    }
    return joined.string();
}

// At most max bytes, cut before an incomplete UTF-8 sequence.
void CutUtf8(std::string& text, std::size_t max)
{
    if (text.size() <= max)
        return;
    // Example: "aé" is the bytes 61 C3 A9. With a limit of 2, the byte at index 2 is a
    // continuation, so lead steps back to C3 at index 1; its sequence needs two bytes and would
    // end at 3, so the cut moves to 1 and "a" remains.
    std::size_t end = max;
    // Step back over continuation bytes to the lead byte of the sequence that crosses the limit.
    std::size_t lead = end;
    while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0u) == 0x80u)
        --lead;
    // When lead did not move, the byte at the limit starts a new character, and cutting right
    // before it splits nothing.
    if (lead < end)
    {
        const auto c = static_cast<unsigned char>(text[lead]);
        // The lead byte tells the length of its sequence: F0 and above four bytes, E0 three, C0
        // two.
        const std::size_t length = c >= 0xF0u ? 4 : c >= 0xE0u ? 3 : c >= 0xC0u ? 2 : 1;
        if (lead + length > end)
            end = lead;
    }
    text.resize(end);
}

// "%f" without the locale: six decimals.
// Standard Base64 on one line.
std::string EncodeBase64(const void* data, std::size_t length)
{
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    // A line length of 0 turns off the line breaks the encoder would insert, which keeps the text
    // in one attribute value.
    encoder.rdbuf()->setLineLength(0);
    encoder.write(static_cast<const char*>(data), static_cast<std::streamsize>(length));
    // The last one or two bytes and their padding are written only on close, so this must come
    // before the text is taken.
    encoder.close();
    return out.str();
}

// False for text that is not Base64.
bool DecodeBase64(const std::string& text, std::string& bytes)
{
    try
    {
        std::istringstream in(text);
        Poco::Base64Decoder decoder(in);
        // Stream buffer iterators take every decoded byte, white space included. They also bypass
        // the istream read functions, which would swallow the decoder's exception and merely set a
        // state bit, so bad input reaches the catch below.
        bytes.assign(std::istreambuf_iterator<char>(decoder), std::istreambuf_iterator<char>());
        return !decoder.bad();
    }
    catch (const Poco::Exception&)
    {
        return false;
    }
}

std::string FixedSix(double value)
{
    char buffer[64];
    // to_chars ignores the locale, so the decimal mark is a point on every system and from_chars
    // can read it back: 0.5 gives "0.500000". The largest float needs 39 digits before the point,
    // which fits the buffer; a double too long for it falls back to zero.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.000000");
}

// Resets "preset-loading" on every way out.
struct PresetLoadingGuard
{
    explicit PresetLoadingGuard(MiniPresetManager& manager, std::function<void(float)> set) : mSet(std::move(set))
    {
        mSet(1.0f);
    }
    ~PresetLoadingGuard()
    {
        // A destructor that throws ends the program, so a failure to lower the flag is logged
        // instead.
        try
        {
            mSet(0.0f);
        }
        catch (const std::exception& e)
        {
            CLOG_AT(kCategory, LogLevel::Error, e.what());
        }
    }
    std::function<void(float)> mSet;
};
} // namespace

std::int32_t MiniPresetManager::ResolveParam(const std::string& parameterName, const std::string& action,
                                             SShared& context)
{
    // -1 also stands for "not configured" in the id fields, so an unknown name has to throw here
    // rather than pass as a parameter left out on purpose.
    const std::int32_t id = ResolveParamId(action, context, parameterName, false);
    if (id == -1)
        THROW_CEXCEPTION("[MiniPresetManager] Unknown parameter " + parameterName + " [" + action + "]");
    return id;
}

std::unique_ptr<MiniPresetManager> MiniPresetManager::Create(const Node* element, const std::string& name,
                                                             SShared& context)
{
    // An attribute that is missing, or empty once its constants are substituted, gives -1 and
    // switches the feature off. A name that is present but unknown throws.
    const auto read = [&](const char* attribute) {
        const char* text = AttributeText(element, attribute);
        const std::string value = text == nullptr ? std::string() : context.SubstituteConstants(text);
        return value.empty() ? -1 : ResolveParam(value, name, context);
    };
    const std::int32_t load = read("load");
    const std::int32_t presetLoading = read("preset-loading");
    std::vector<MiniPresetParam> params;
    std::vector<std::int32_t> ids;
    // Runs before construction because the base class takes the full id list in its constructor.
    CreateImpl(load, presetLoading, params, ids, element, name, context);
    auto manager = std::make_unique<MiniPresetManager>(name, load, presetLoading, std::move(params),
                                                       context.mParamControllerGenerator, ids, context.mRootComponent);
    if (!context.mSamplesFolder.empty())
        manager->mSamplesFolder = context.mSamplesFolder;
    const auto flag = [&](const char* attribute, bool& target) {
        target = XMLUtils::GetOptionalBoolAttribute(attribute, element, nullptr, target, context.mDoubleConstants);
    };
    flag("dont-reload", manager->mDontReload);
    flag("undo-redo-transaction", manager->mUndoRedoTransaction);
    flag("reversed-undo", manager->mReversedUndo);
    return manager;
}

void MiniPresetManager::CreateImpl(std::int32_t loadParam, std::int32_t presetLoadingParam,
                                   std::vector<MiniPresetParam>& params, std::vector<std::int32_t>& paramIds,
                                   const Node* element, const std::string& name, SShared& context)
{
    // Conditions that enclose the element being visited, outermost first. Each param copies the
    // whole stack, so a param inside condition B inside condition A carries both.
    std::vector<SaveCondition> open;
    std::function<void(const Node*)> walk = [&](const Node* parent) {
        UIBuilderUtils::BuildArrayNode(
            parent, context,
            [&](const Node* child) {
                const std::string tag = ElementName(child);
                if (tag == "param")
                {
                    const char* key = AttributeText(child, "key");
                    const char* paramName = AttributeText(child, "name");
                    if (key == nullptr)
                        THROW_CEXCEPTION("Attribute (key) required not defined");
                    if (paramName == nullptr)
                        THROW_CEXCEPTION("Attribute (name) required not defined");
                    // Constants are substituted before the duplicate test, so two different
                    // spellings that expand to the same key are caught. Keys must be unique
                    // because FindParam returns the first match.
                    const std::string k = context.SubstituteConstants(key);
                    if (std::any_of(params.begin(), params.end(), [&](const MiniPresetParam& p) { return p.key == k; }))
                        THROW_CEXCEPTION("[MiniPresetManager] Key: " + k + " already found. [" + name + "]");
                    params.push_back({k, ResolveParam(context.SubstituteConstants(paramName), name, context), open});
                }
                else if (tag == "condition")
                {
                    const char* paramName = AttributeText(child, "param");
                    if (paramName == nullptr)
                        THROW_CEXCEPTION("Attribute (param) required not defined");
                    SaveCondition condition;
                    const std::string conditionName = context.SubstituteConstants(paramName);
                    condition.paramId = ResolveParam(conditionName, name, context);
                    // Numbering must run without gaps. "value", "value2" and "value4" give two
                    // values, since the search ends at the missing "value3". With "value" present
                    // the count goes on from 2, without it from 1.
                    int next = 1;
                    if (const char* first = AttributeText(child, "value"))
                    {
                        condition.values.push_back(context.SubstituteConstants(first));
                        next = 2;
                    }
                    for (;; ++next)
                    {
                        const std::string attribute = "value" + std::to_string(next);
                        const char* value = AttributeText(child, attribute.c_str());
                        if (value == nullptr)
                            break;
                        condition.values.push_back(context.SubstituteConstants(value));
                    }
                    if (condition.values.empty())
                        THROW_CEXCEPTION(
                            "[MiniPresetManager] Condition values are undefined. Make sure to define them "
                            "as value=\"MyFirstValue\" (or value1=\"MyFirstValue\") value2=\"MySecondValue\" etc.");
                    // A temporary controller supplies the item names, so a misspelt value fails
                    // while the GUI is built instead of silently keeping its params out of saved
                    // files. Without a generator this check is left out.
                    if (context.mParamControllerGenerator != nullptr)
                    {
                        std::unique_ptr<IParameterController> controller =
                            context.mParamControllerGenerator->CreateParamController(condition.paramId, nullptr,
                                                                                     nullptr);
                        if (controller == nullptr || !controller->IsDiscrete())
                            THROW_CEXCEPTION("[MiniPresetManager] Condition parameter must be discrete: " +
                                             conditionName + " [" + name + "]");
                        const std::vector<std::string> items = controller->GetItems();
                        for (const std::string& value : condition.values)
                            if (std::find(items.begin(), items.end(), value) == items.end())
                                THROW_CEXCEPTION("[MiniPresetManager] Condition value " + value +
                                                 " not valid for parameter " + conditionName + " [" + name + "]");
                    }
                    // Push, recurse and pop must stay together: the condition applies to the
                    // children of this element and not to the siblings that follow. Elements with
                    // other tags are ignored along with their content.
                    open.push_back(condition);
                    walk(child);
                    open.pop_back();
                }
            },
            0);
    };
    walk(element);
    // Condition parameters are bound too, since IsSaveAllowed reads their controllers. With load
    // 7, param 3 under a condition on 5 and param 9 under the same condition, the list is 7, 3, 5,
    // 9, 5.
    paramIds.clear();
    if (loadParam != -1)
        paramIds.push_back(loadParam);
    if (presetLoadingParam != -1)
        paramIds.push_back(presetLoadingParam);
    for (const MiniPresetParam& p : params)
    {
        paramIds.push_back(p.paramId);
        for (const SaveCondition& c : p.conditions)
            paramIds.push_back(c.paramId);
    }
    // unique removes only neighbours that are equal, hence the sort first. The list 7, 3, 5, 9, 5
    // ends as 3, 5, 7, 9, so each parameter is bound once.
    std::sort(paramIds.begin(), paramIds.end());
    paramIds.erase(std::unique(paramIds.begin(), paramIds.end()), paramIds.end());
}

MiniPresetManager::MiniPresetManager(const std::string& name, std::int32_t loadParam, std::int32_t presetLoadingParam,
                                     std::vector<MiniPresetParam> params, IParameterControllerGenerator* generator,
                                     const std::vector<std::int32_t>& paramIds, SmartComponent* root)
    : IViewControlled(generator, paramIds, nullptr), ISmartComponentListener(name), mLoadParam(loadParam),
      mPresetLoadingParam(presetLoadingParam), mParams(std::move(params)),
      mResourcesFolder(Velmora::Resources::GetInstance()->GetResourcesFolder()), mRootComponent(root)
{
    // The base class has received the ids by now, so the controller can be asked for.
    if (mLoadParam != -1)
    {
        if (!IsDataParameter(GetParamController(mLoadParam)))
            THROW_CEXCEPTION("[MiniPresetManager] Load param should be a data representing a file path. [" + name +
                             "]");
        KeepBuiltPath(mLoadParam);
    }
    RegisterSlot<void(const std::string&)>("LoadPreset",
                                           [this](const std::string& t) { Load(t, MiniPresetLocation::Absolute); });
    RegisterSlot<void(const std::string&)>(
        "LoadPresetFromSampleFolder", [this](const std::string& t) { Load(t, MiniPresetLocation::SamplesFolder); });
    RegisterSlot<void(const std::string&)>("LoadPresetFromResourcesFolder", [this](const std::string& t) {
        Load(t, MiniPresetLocation::ResourcesFolder);
    });
    // Load reports its own failures, but SaveInternal only returns a code, so this slot has to
    // show it.
    RegisterSlot<void(const std::string&)>("SavePreset", [this](const std::string& path) {
        const MiniPresetResult code = SaveInternal(path);
        if (code != kOk)
            ShowError(code, path);
    });
}

MiniPresetManager::~MiniPresetManager()
{
    // Expires the weak pointers held by recorded undo steps, which from here on return without
    // touching this object.
    mAlive.reset();
    DisconnectAll();
}

void MiniPresetManager::UpdateViewFromModel(std::int32_t paramId)
{
    try
    {
        // The manager is bound to many parameters but reacts to one. The test against -1 is needed
        // because an unset mLoadParam holds -1 as well. Exceptions end here in the log and do not
        // reach whoever sent the notice.
        if (paramId != -1 && paramId == mLoadParam)
            OnLoadParamChanged(paramId);
    }
    catch (const std::exception& e)
    {
        CLOG_AT(kCategory, LogLevel::Error, GetListenerName(), ": ", e.what());
    }
}

bool MiniPresetManager::IsPresetLoading()
{
    // The first entry that has a controller answers for all of them; with none, nothing counts as
    // loading.
    const auto& entries = GetEntries();
    for (const auto& entry : entries)
        if (entry.mController != nullptr)
            return entry.mController->IsControllerBusy();
    return false;
}

void MiniPresetManager::KeepBuiltPath(std::int32_t paramId)
{
    mBuiltPaths[paramId] = GetParamController(paramId).GetDataAsText();
}

bool MiniPresetManager::HoldsBuiltPath(std::int32_t paramId)
{
    // An entry exists only until the first notice for its parameter, because OnLoadParamChanged
    // erases it. After that the answer is false even when the path is the same again.
    const auto found = mBuiltPaths.find(paramId);
    return found != mBuiltPaths.end() && found->second == GetParamController(paramId).GetDataAsText();
}

void MiniPresetManager::OnLoadParamChanged(std::int32_t paramId)
{
    const std::string text = GetParamController(paramId).GetDataAsText();
    // The first notice of the path the parameter held when this GUI was built tells no change: the plug-in holds
    // that file's values already, or the edits made since, which a load would overwrite.
    const bool built = HoldsBuiltPath(paramId);
    // Erased after the comparison, which needs the entry, and also when the path differs, so that
    // only the first notice gets special treatment. Built with "/a.xml", a first notice of
    // "/a.xml" loads nothing, and a second one does load.
    mBuiltPaths.erase(paramId);
    if (built || IsPresetLoading())
    {
        // The path is still remembered, in the slash form LoadFile compares with, so that the
        // dont-reload option knows it.
        mLastLoadedPath = Slashes(text);
        return;
    }
    Load(text, MiniPresetLocation::Absolute);
}

void MiniPresetManager::SetPresetLoading(float value)
{
    if (mPresetLoadingParam != -1)
        SetValueOf(mPresetLoadingParam, value, true);
}

void MiniPresetManager::LoadStep(const std::string& path)
{
    // The guard lives to the end of the function, so the flag is still raised while an error is
    // shown and is lowered even if something throws.
    const PresetLoadingGuard guard(*this, [this](float v) { SetPresetLoading(v); });
    const MiniPresetResult code = LoadFile(path);
    if (code != kOk)
        ShowError(code, path);
}

void MiniPresetManager::Load(const std::string& text, MiniPresetLocation location)
{
    // Clearing the path parameter loads nothing and leaves the values as they are.
    if (text.empty())
        return;
    std::string path = text;
    if (location != MiniPresetLocation::Absolute)
    {
        // The folder forms must name a file inside their folder.
        const std::string& folder = location == MiniPresetLocation::SamplesFolder ? mSamplesFolder : mResourcesFolder;
        path = ConfinedPath(folder, Slashes(text));
        if (path.empty())
        {
            CLOG_AT(kCategory, LogLevel::Error, " refused a preset outside its folder: ", text);
            ShowError(kFileNotOpened, text);
            return;
        }
    }
    // Undo needs both the option and an undo system. If either is missing, the file is loaded
    // directly and nothing is recorded.
    IUndoSystem* undo = GetGenerator() != nullptr ? GetGenerator()->GetUndoSystem() : nullptr;
    if (!mUndoRedoTransaction || undo == nullptr)
    {
        LoadStep(path);
        return;
    }
    // Must be taken before the load overwrites the values. The save conditions are judged at this
    // moment, so parameters they exclude now are not restored by undo.
    std::vector<std::pair<std::string, std::string>> snapshot = UndoSnapshot();
    // Values a, b, c are then put back as c, b, a, which undoes the order in which they were
    // collected. It matters where setting one parameter affects another.
    if (mReversedUndo)
        std::reverse(snapshot.begin(), snapshot.end());
    const juce::Component::SafePointer<SmartComponent> root(mRootComponent);
    const std::weak_ptr<int> alive = mAlive;
    // One lambda loads the file, the other restores the snapshot. Path and snapshot are captured
    // by value because they are used long after this call has returned; the token is checked
    // before any use of this.
    undo->AddLambdaChange(
        [this, alive, path] {
            // A manager gone with its GUI passes its step over: a refusal would hold the history's walk.
            if (alive.expired())
                return true;
            LoadStep(path);
            return true;
        },
        [this, alive, snapshot] {
            if (alive.expired())
                return true;
            const PresetLoadingGuard guard(*this, [this](float v) { SetPresetLoading(v); });
            // Restoring goes through the same reader as the file. The first value that fails is
            // reported and ends the loop, leaving the rest of the snapshot unapplied.
            for (const auto& [key, value] : snapshot)
                if (const MiniPresetResult code = ReadAndNotifyValue(key, value); code != kOk)
                {
                    ShowError(code, "");
                    break;
                }
            return true;
        },
        "Load " + std::filesystem::path(Slashes(path)).filename().string());
    // The load about to run is already described by the step added above, so the undo system is
    // disabled while it sets the parameters. The former state is put back on both ways out, and
    // not simply set to true, as it may have been off before.
    const bool wasEnabled = undo->IsEnabled();
    undo->SetEnabled(false);
    try
    {
        LoadStep(path);
    }
    catch (...)
    {
        undo->SetEnabled(wasEnabled);
        throw;
    }
    undo->SetEnabled(wasEnabled);
}

bool MiniPresetManager::IsDataParameter(const IParameterController& controller)
{
    return controller.HasDataDefault();
}

std::vector<std::pair<std::string, std::string>> MiniPresetManager::UndoSnapshot()
{
    std::vector<std::pair<std::string, std::string>> snapshot;
    for (const MiniPresetParam& p : mParams)
        if (IsSaveAllowed(p))
            snapshot.emplace_back(p.key, GetValueText(GetParamController(p.paramId)));
    return snapshot;
}

MiniPresetManager::MiniPresetResult MiniPresetManager::LoadFile(std::string path)
{
    // The path is brought to the slash form first, so that the same file written with backslashes
    // is recognised as already loaded.
    path = Slashes(path);
    if (path == mLastLoadedPath && mDontReload)
        return kOk;
    mLastLoadedPath = path;
    try
    {
        // Document and buffer must outlive every use of root: rapidxml nodes live in the document
        // and point into the parsed text.
        xml_tools::Document document;
        std::string buffer;
        const Node* root = nullptr;
        if (!IsReadableSmallFile(path))
        {
            CLOG_AT(kCategory, LogLevel::Error, " not a regular file of at most 1 MiB: ", path);
            return kFileNotOpened;
        }
        try
        {
            root = xml_tools::LoadRootNode(path, document, buffer);
        }
        catch (const std::exception&)
        {
            // A parse failure ends up with the same code as a file that cannot be opened. The
            // outer catch covers the later stages and reports corrupted content.
            root = nullptr;
        }
        if (root == nullptr)
            return kFileNotOpened;
        // Happens only once the file has been parsed, so an unreadable file leaves the current
        // values alone. Parameters the file does not mention end at their default, except those
        // that cannot be reset.
        if (mResetBeforeLoad)
            for (const MiniPresetParam& p : mParams)
            {
                IParameterController& controller = GetParamController(p.paramId);
                if (!controller.IsResetable())
                    continue;
                if (IsDataParameter(controller))
                    SetDataOf(p.paramId, "", 0, false);
                else
                    SetValueOf(p.paramId, controller.GetDefaultValue(), false);
            }
        // The file is expanded in a context of its own, not in the one the GUI was built from.
        SShared fresh;
        MiniPresetResult result = kOk;
        UIBuilderUtils::BuildArrayNode(
            root, fresh,
            [&](const Node* child) {
                // Skips elements such as the version node that SaveInternal writes.
                if (ElementName(child) != "param")
                    return;
                const char* key = AttributeText(child, "key");
                const char* value = AttributeText(child, "value");
                result = key == nullptr || value == nullptr
                             ? kContentCorrupted
                             : ReadAndNotifyValue(key, value, AttributeText(child, "normalized"));
            },
            0);
        return result;
    }
    catch (const std::exception& e)
    {
        CLOG_AT(kCategory, LogLevel::Error, " cannot read ", path, ": ", e.what());
        return kContentCorrupted;
    }
}

// The result points into mParams and holds only while that vector is unchanged. Null means the key
// is not managed here.
const MiniPresetManager::MiniPresetParam* MiniPresetManager::FindParam(const std::string& key) const
{
    for (const MiniPresetParam& p : mParams)
        if (p.key == key)
            return &p;
    return nullptr;
}

MiniPresetManager::MiniPresetResult
MiniPresetManager::ReadAndNotifyValue(const std::string& key, const std::string& text, const char* normalized)
{
    const MiniPresetParam* param = FindParam(key);
    // An unknown key is no error, so a file with keys this manager does not have still loads the
    // others.
    if (param == nullptr)
        return kOk;
    IParameterController& controller = GetParamController(param->paramId);
    const bool data = IsDataParameter(controller);
    if (data && controller.IsAudioSamplePath())
    {
        std::string path = Slashes(text);
        // An empty text stands for no sample and is stored as empty, without the folder in front.
        if (!path.empty())
        {
            // A sample must stay inside the samples folder.
            if (ConfinedPath(mSamplesFolder, path).empty())
            {
                CLOG_AT(kCategory, LogLevel::Error, " sample path outside the samples folder for key ", key, ": ",
                        path);
                return kContentCorrupted;
            }
            path = mSamplesFolder + path;
        }
        CutUtf8(path, 256);
        SetDataOf(param->paramId, path.data(), path.size(), false);
        return kOk;
    }
    if (data)
    {
        std::string bytes;
        if (!DecodeBase64(text, bytes))
        {
            CLOG_AT(kCategory, LogLevel::Error, " cannot decode data for key ", key);
            return kContentCorrupted;
        }
        // A positive size is exact: with 8, five decoded bytes get three zero bytes appended and
        // ten are cut to eight. With 0 the decoded length is kept.
        const std::size_t size = controller.GetMaxDataSize();
        if (size > 0)
            bytes.resize(size, '\0');
        SetDataOf(param->paramId, bytes.data(), bytes.size(), false);
        return kOk;
    }
    if (controller.IsDiscrete())
    {
        const std::vector<std::string> items = controller.GetItems();
        const auto found = std::find(items.begin(), items.end(), text);
        const int n = static_cast<int>(items.size());
        // Items are spread evenly over 0 to 1: the fourth of five has index 3 and gives 3 / 4 =
        // 0.75. The test for more than one item avoids dividing by zero. A name that cannot be
        // placed leaves 0, the first item.
        float value = 0.0f;
        if (found != items.end() && n > 1)
            value = static_cast<float>(found - items.begin()) / static_cast<float>(n - 1);
        // Files written before the value had item names hold a number: their normalised value still reads them.
        else if (found == items.end() && n > 1 && normalized != nullptr && stlutils::IsNumber(normalized))
        {
            const std::string number(normalized);
            double written = 0.0;
            std::from_chars(number.data(), number.data() + number.size(), written);
            // Snaps to the nearest item: 0.6 with five items is 2.4 steps, rounded to 2, giving
            // 0.5. A number outside 0 to 1 leaves the first item.
            if (std::isfinite(written) && written >= 0.0 && written <= 1.0)
                value = static_cast<float>(std::lround(written * (n - 1))) / static_cast<float>(n - 1);
        }
        SetValueOf(param->paramId, value, false);
        return kOk;
    }
    if (!stlutils::IsNumber(text))
    {
        CLOG_AT(kCategory, LogLevel::Error, " cannot decode float value for key ", key);
        return kContentCorrupted;
    }
    // The text is the plain value, not the normalised one, and from_chars reads it with a decimal
    // point whatever the locale.
    double plain = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), plain);
    const float normalised = controller.GetMapper().ValueToNormalized(static_cast<float>(plain));
    // The finite test has to precede the clamp, because NaN fails every comparison and would come
    // out of clamp as NaN. A result of 1.2 is set as 1.0.
    SetValueOf(param->paramId, std::isfinite(normalised) ? std::clamp(normalised, 0.0f, 1.0f) : 0.0f, false);
    return kOk;
}

std::string MiniPresetManager::GetValueText(IParameterController& controller) const
{
    std::size_t length = 0;
    const void* data = IsDataParameter(controller) ? controller.GetData(length) : nullptr;
    if (data != nullptr && controller.IsAudioSamplePath())
    {
        // The folder is cut off so that the preset still works where the samples folder lies
        // elsewhere: with folder "/s/", "/s/kick.wav" is written as "kick.wav".
        std::string text = controller.GetDataAsText();
        if (!mSamplesFolder.empty() && text.rfind(mSamplesFolder, 0) == 0)
            text = text.substr(mSamplesFolder.size());
        return text;
    }
    if (data != nullptr)
        return EncodeBase64(data, length);
    if (controller.IsDiscrete())
    {
        const std::vector<std::string> items = controller.GetItems();
        const int index = controller.GetItemIndex();
        // An index outside the list gives an empty text rather than reading past the end.
        return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)]
                                                                       : std::string();
    }
    // Writes the mapped value, which ReadAndNotifyValue turns back with the same mapper.
    return FixedSix(controller.GetMapper().NormalizedToMapped(controller.GetValue()));
}

bool MiniPresetManager::IsSaveAllowed(const MiniPresetParam& param)
{
    // All conditions must hold, and each holds when the current item is any one of its values. A
    // parameter without conditions is always saved.
    for (const SaveCondition& condition : param.conditions)
    {
        IParameterController& controller = GetParamController(condition.paramId);
        const std::vector<std::string> items = controller.GetItems();
        const int index = controller.GetItemIndex();
        const std::string current = index >= 0 && static_cast<size_t>(index) < items.size()
                                        ? items[static_cast<size_t>(index)]
                                        : "";
        if (std::find(condition.values.begin(), condition.values.end(), current) == condition.values.end())
            return false;
    }
    return true;
}

MiniPresetManager::MiniPresetResult MiniPresetManager::SaveInternal(const std::string& path)
{
    // The nodes are allocated in this document, so it has to live until the file has been written.
    xml_tools::Document document;
    Node* root = xml_tools::CreateRootNode(&document);
    if (root == nullptr)
    {
        CLOG_AT(kCategory, LogLevel::Error, " Error on creating XML document.");
        return kContentNotCreated;
    }
    Node* version = xml_tools::AppendNode(document, "instrument_version", root);
    xml_tools::AppendAttribute(document, version, "value", ProductInfo::kVersion);
    for (const MiniPresetParam& p : mParams)
    {
        if (!IsSaveAllowed(p))
            continue;
        IParameterController& controller = GetParamController(p.paramId);
        Node* element = xml_tools::AppendNode(document, "param", root);
        xml_tools::AppendAttribute(document, element, "key", p.key);
        xml_tools::AppendAttribute(document, element, "value", GetValueText(controller));
        // The normalised value lets a discrete parameter be read later even if its text is no
        // longer an item name. Data parameters have no such number.
        if (!IsDataParameter(controller))
            xml_tools::AppendAttribute(document, element, "normalized", FixedSix(controller.GetValue()));
    }
    const std::string target = Slashes(path);
    const std::filesystem::path folder = std::filesystem::path(target).parent_path();
    std::error_code error;
    // A target without a folder part needs no folder. A failure to create one is not reported
    // here; it shows up as a failed save just below.
    if (!folder.empty() && !std::filesystem::exists(folder, error))
        std::filesystem::create_directories(folder, error);
    bool saved = false;
    // An exception and a false result mean the same to the caller: kFileNotWritten.
    try
    {
        saved = xml_tools::SaveXmlFile(target, &document);
    }
    catch (const std::exception&)
    {
        saved = false;
    }
    if (!saved)
    {
        CLOG_AT(kCategory, LogLevel::Error, " Failed to save preset ", target);
        return kFileNotWritten;
    }
    return kOk;
}

std::string MiniPresetManager::ErrorText(int code, const std::string& path)
{
    switch (code)
    {
    case kFileNotFound: return "An error occured when loading file " + path + ". File not found.";
    case kFileNotOpened: return "An error occured when loading file " + path + ". File could not be opened.";
    case kContentCorrupted: return "An error occured when loading file " + path + ". File content is corrupted.";
    case kContentNotCreated:
        return "An error occured when saving file " + path + ". File content could not be created.";
    case kFileNotWritten: return "An error occured when saving file " + path + ". File could not be written on disk.";
    // Covers kOk, and ShowError takes the empty text as a sign to show nothing.
    default: return {};
    }
}

void MiniPresetManager::ShowError(int code, const std::string& path)
{
    const std::string text = ErrorText(code, path);
    if (text.empty())
        return;
    // Looked up at the first error and then kept. If the root has no such child, the pointer stays
    // null, this message is dropped and the next error searches again.
    if (mMessagePopup == nullptr && mRootComponent != nullptr)
        mMessagePopup = dynamic_cast<MessagePopup*>(mRootComponent->FindChild("MessagePopup", true));
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(IMessagePopup::kKindError);
    mMessagePopup->SetMessage(text);
    mMessagePopup->FitToMessage(text);
    mMessagePopup->Show();
}
} // namespace JuceVelmoraLib
