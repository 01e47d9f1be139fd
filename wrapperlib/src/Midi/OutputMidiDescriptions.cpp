// Loading the controller descriptions into the output MIDI manager.
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "wrapperlib/src/Midi/ControllerDescriptionFile.h"

#include <algorithm>
#include <filesystem>
#include <set>

namespace WrapperLib
{
namespace
{
using Node = xml_tools::Node;
using Attribute = xml_tools::Attribute;

// The file first asked for is depth 0, so a chain may go 32 includes deep before CollectNames
// gives up.
constexpr int kMaxIncludeDepth = 32;

// Being noreturn, it lets callers use a pointer right after the check that failed on null, without
// a return of their own.
[[noreturn]] void Fail(const std::string& message)
{
    THROW_CEXCEPTION(message);
}

// Returns a reference because a missing child never gets back to the caller: it ends in an
// exception that names the node.
const Node& RequiredChild(const Node& root, const char* name)
{
    const Node* child = root.first_node(name);
    if (child == nullptr)
        Fail(std::string("Node (") + name + ") required not defined ");
    return *child;
}

// The attribute must not be null; callers check first or pick the one that is present.
std::string Text(const Attribute* attribute)
{
    return std::string(xml_tools::ValueOf(*attribute));
}

bool BoolOr(const Node& element, const char* name, bool fallback)
{
    const Attribute* attribute = element.first_attribute(name);
    return attribute != nullptr ? xml_tools::AttributeToBool(attribute, xml_tools::NameOf(element)) : fallback;
}

// A missing attribute gives 0, so the caller can't tell it from an explicit 0. The text is parsed
// into 64 bits and checked before the cast: 2147483648 is one too many for int32_t and throws
// instead of wrapping to a negative id.
int32_t PatchId(const Node& element, const char* name)
{
    const Attribute* attribute = element.first_attribute(name);
    if (attribute == nullptr)
        return 0;
    const int64_t value = ParseCInteger(Text(attribute));
    if (value < INT32_MIN || value > INT32_MAX)
        throw std::out_of_range(name);
    return static_cast<int32_t>(value);
}

// An attribute may be repeated on one element, and each occurrence adds an entry in document
// order. The order matters because ParseControllerNodes pairs input and output names by position.
std::vector<std::string> Texts(const Node& element, const char* name)
{
    std::vector<std::string> texts;
    for (const Attribute* a = element.first_attribute(name); a != nullptr; a = a->next_attribute(name))
        texts.push_back(Text(a));
    return texts;
}

// Different spellings of one path, through ".." or a symbolic link, must give the same key, or an
// include cycle could go unnoticed. If the path can't be resolved, it serves as its own key.
std::string CanonicalKey(const std::string& path)
{
    std::error_code error;
    const auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical.string();
}

// Gathers the names of one file and, by recursion, of the files it includes. inProgress holds just
// the files on the current include path: each normal return takes its key out again, so two files
// may include the same third one, while A including B including A fails. names is extended only at
// the end, once the whole file has been read.
void CollectNames(const std::string& mainFile, const std::string& path, bool includeDefault,
                  std::set<std::string>& inProgress, int depth, std::vector<std::string>& names)
{
    if (depth > kMaxIncludeDepth)
        Fail("Nesting too deep: " + path);
    const std::string key = CanonicalKey(path);
    if (!inProgress.insert(key).second)
        Fail("Include cycle: " + path);
    const auto document = ReadDescriptionFile(path);
    const Node* root = DescriptionRoot(document.get());
    // An unreadable file adds no names but doesn't stop the others from being read.
    if (root == nullptr)
    {
        CLOG("midi", LogLevel::Error, " Error on opening XML file : ", path);
        inProgress.erase(key);
        return;
    }
    // Without a controller node the file is skipped whole: its includes aren't followed and a
    // missing default controller isn't an error.
    if (root->first_node("controller") == nullptr)
    {
        CLOG("midi", LogLevel::Info, path, ": no MIDI controller.");
        inProgress.erase(key);
        return;
    }
    std::vector<std::string> own;
    const Node* defaultController = root->first_node("defaultcontroller");
    // Called only for its exception. includeDefault decides whether a missing default controller
    // is an error; when the node exists, its name is taken in either case.
    if (includeDefault && defaultController == nullptr)
        RequiredChild(*root, "defaultcontroller");
    if (defaultController != nullptr)
        own.push_back(xml_tools::GetRequiredAttribute(defaultController, "name"));
    for (const Node* c = root->first_node("controller"); c != nullptr; c = c->next_sibling("controller"))
        own.push_back(xml_tools::GetRequiredAttribute(c, "name"));
    for (const Node* include = root->first_node("include"); include != nullptr;
         include = include->next_sibling("include"))
    {
        const std::string text = xml_tools::GetRequiredAttribute(include, "controllers");
        const auto included = ResolveDescriptionInclude(mainFile, path, text);
        // An include that can't be resolved is passed over and the remaining ones are still read.
        if (!included)
            continue;
        std::vector<std::string> more;
        // Included files are read with includeDefault false, since only the top file must name a
        // default controller.
        CollectNames(mainFile, *included, false, inProgress, depth + 1, more);
        // A name this file already has keeps its place, so an included file can add names but not
        // repeat or reorder them.
        for (auto& name : more)
            if (std::find(own.begin(), own.end(), name) == own.end())
                own.push_back(std::move(name));
    }
    inProgress.erase(key);
    names.insert(names.end(), own.begin(), own.end());
}
} // namespace

std::vector<std::string> OutputMidiManager::ParseControllerNames(const std::string& path, bool includeDefault)
{
    // The shared file matters only when defaults are wanted, so its location isn't looked up
    // otherwise.
    return ParseControllerNames(path, includeDefault, includeDefault ? SharedControllersFile() : std::nullopt);
}

std::vector<std::string> OutputMidiManager::ParseControllerNames(const std::string& path, bool includeDefault,
                                                                 const std::optional<std::string>& sharedFile)
{
    std::set<std::string> inProgress;
    std::vector<std::string> names;
    CollectNames(path, path, includeDefault, inProgress, 0, names);
    std::error_code error;
    // Shared names are added only to a main file that gave some names itself. The error code
    // overload of exists keeps a file system problem from throwing; the shared file then counts as
    // absent.
    if (includeDefault && sharedFile && std::filesystem::exists(*sharedFile, error) && !names.empty())
    {
        std::vector<std::string> shared;
        // The shared file is passed as its own main file, so its includes are resolved from it.
        // The key set is empty again at this point and can be reused.
        CollectNames(*sharedFile, *sharedFile, false, inProgress, 0, shared);
        for (auto& name : shared)
            if (std::find(names.begin(), names.end(), name) == names.end())
                names.push_back(std::move(name));
    }
    return names;
}

std::vector<std::string> OutputMidiManager::ParseControllerNames(const std::string& path)
{
    // Here the shared file comes from the callback set on this object; without a callback there is
    // none.
    return ParseControllerNames(path, true, mSharedControllersFile ? mSharedControllersFile() : std::nullopt);
}

// Loads the descriptions, completes the one the controller names with its RPN values, and
// registers the parameter listeners last, when the controllers are in place. False means that the
// file held no usable configuration, and then no listeners are registered; parse errors come
// through as exceptions.
bool OutputMidiManager::LoadControllers(const std::string& path)
{
    // Without a controller, names can't be resolved and each becomes 0xFFFFFFFF.
    ParamNameResolver resolver = [this](const std::string& name) {
        return mController != nullptr ? mController->ResolveParamName(name) : 0xFFFFFFFFu;
    };
    if (!LoadMIDIControllersFile(path, resolver))
        return false;
    if (mController != nullptr)
    {
        // The last description named as the current controller-side configuration records its RPN values.
        const std::string fallback = mController->GetFallbackConfigName();
        // Points into mControllers, so nothing may be added to that vector until the RPN calls
        // below are done.
        ControllerDescription* target = nullptr;
        for (auto& description : mControllers)
            if (!fallback.empty() && description.mName == fallback)
                target = &description;
        if (target != nullptr)
        {
            AddRPNActions(*target, mController->GetFallbackRpnEntries(false), false);
            AddRPNActions(*target, mController->GetFallbackRpnEntries(true), true);
        }
    }
    RegisterParamListeners();
    return true;
}

bool OutputMidiManager::LoadMIDIControllersFile(const std::string& path, const ParamNameResolver& resolver)
{
    try
    {
        // The document owns the nodes, so it has to stay alive until parsing is finished.
        const auto document = ReadDescriptionFile(path);
        return LoadMIDIControllers(DescriptionRoot(document.get()), path, resolver);
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error, "Error when parsing xml file: ", e.what());
        // A failure can come after some controllers were already stored. Calling the loader with
        // no root clears them, so the object is left empty rather than half loaded; the original
        // exception then goes on to the caller.
        LoadMIDIControllers(nullptr, path, resolver);
        throw;
    }
}

// Replaces the whole configuration: first the old state is dropped, then the main file, its
// includes and the shared file are read in that order, and finally a controller is selected. A
// false return leaves no controllers and no current name.
bool OutputMidiManager::LoadMIDIControllers(const xml_tools::Node* root, const std::string& path,
                                            const ParamNameResolver& resolver)
{
    mControllers.clear();
    ReplacePort(nullptr);
    mCurrentControllerName.clear();
    if (root == nullptr)
    {
        CLOG("midi", LogLevel::Error, " Error on opening XML file : ", path);
        return false;
    }
    if (root->first_node("controller") == nullptr)
    {
        CLOG("midi", LogLevel::Info, path, ": no output midi config.");
        return false;
    }
    const Node& defaultController = RequiredChild(*root, "defaultcontroller");
    const std::string defaultName = xml_tools::GetRequiredAttribute(&defaultController, "name");
    ParseStandaloneNode(root->first_node("standalone"), defaultController.first_attribute("standaloneopenallinputs"));

    ActionParseContext context;
    context.mResolver = resolver;
    // Item lists can be looked up only through a controller; without one the callback stays unset.
    if (mController != nullptr)
        context.mItems = [host = mController](ParamId id) { return host->GetParamItems(id); };
    ParseControllerNodes(path, *root, context);
    for (const Node* include = root->first_node("include"); include != nullptr;
         include = include->next_sibling("include"))
    {
        const std::string text = xml_tools::GetRequiredAttribute(include, "controllers");
        const auto included = ResolveDescriptionInclude(path, path, text);
        if (!included)
            continue;
        const auto document = ReadDescriptionFile(*included);
        // Unlike the main file, an unreadable included file only causes a warning, and loading
        // goes on.
        if (const Node* includedRoot = DescriptionRoot(document.get()))
            ParseControllerNodes(path, *includedRoot, context);
        else
            CLOG("midi", LogLevel::Warning, path, ": cannot read included file ", *included);
    }
    std::error_code error;
    // The shared descriptions come last in the list, so where names and ports are the same,
    // FindCurrentControllerForInput meets those of the main file and its includes first.
    if (const auto shared = mSharedControllersFile ? mSharedControllersFile() : std::nullopt;
        shared && std::filesystem::exists(*shared, error))
    {
        const auto document = ReadDescriptionFile(*shared);
        if (const Node* sharedRoot = DescriptionRoot(document.get()))
            ParseControllerNodes(path, *sharedRoot, context);
        else
            CLOG("midi", LogLevel::Warning, path, ": cannot read included file ", *shared);
    }
    // The default may be named without being described. An entry with just the name is added, so
    // that the selection below has something to find.
    if (std::none_of(mControllers.begin(), mControllers.end(),
                     [&](const ControllerDescription& d) { return d.mName == defaultName; }))
    {
        ControllerDescription added;
        added.mName = defaultName;
        mControllers.push_back(std::move(added));
    }
    // The controller stored in the "MidiController" slot takes precedence; the file's default is
    // used when nothing is stored or there is no controller object.
    const std::string stored = mController != nullptr ? mController->FindSlotValue("MidiController") : "";
    SelectControllerByName(stored.empty() ? defaultName : stored);
    return true;
}

// Appends one description per controller node of the given root. path serves the error messages
// only; the loader passes the main file even for included roots.
void OutputMidiManager::ParseControllerNodes(const std::string& path, const xml_tools::Node& root,
                                             const ActionParseContext& context)
{
    for (const Node* element = root.first_node("controller"); element != nullptr;
         element = element->next_sibling("controller"))
    {
        ControllerDescription description;
        description.mName = xml_tools::GetRequiredAttribute(element, "name");
        const std::string prefix = path + ": " + description.mName;
        if (element->first_attribute("outputname") != nullptr)
            Fail(prefix + " : outputname is not supported on the main <controller> node. Please use one <device> node "
                          "per inputname/outputname pair.");
        description.mSubstringMatch = BoolOr(*element, "substr", false);
        description.mPatchIdSetValues = PatchId(*element, "patchid_setvalues");
        description.mPatchIdGlobal = PatchId(*element, "patchid_global");
        description.mOutputPortNames = Texts(*element, "midiname");
        description.mInputPortNames = Texts(*element, "inputname");
        // Inputs and outputs are paired by index. Two midiname attributes and no inputname give
        // two ports with the same name both ways; two midiname and one inputname can't be paired
        // and fail.
        if (description.mInputPortNames.empty())
            description.mInputPortNames = description.mOutputPortNames;
        if (description.mInputPortNames.size() != description.mOutputPortNames.size())
            Fail(prefix + " : there must be as much midi input names as output names.(or don't give any input name to "
                          "use the same as output).");
        const std::string deviceRule =
            " : In device nodes, you must give both outputname and inputname, or just midiname by itself.";
        for (const Node* device = element->first_node("device"); device != nullptr;
             device = device->next_sibling("device"))
        {
            const Attribute* output = device->first_attribute("outputname");
            const Attribute* midi = device->first_attribute("midiname");
            const Attribute* input = device->first_attribute("inputname");
            // The comparison is true when both attributes are present and also when neither is, so
            // exactly one of them must be given.
            if ((output != nullptr) == (midi != nullptr))
                Fail(prefix + deviceRule);
            const std::string outputName = Text(output != nullptr ? output : midi);
            if (outputName.empty())
                Fail(prefix + " : output name required in device node.");
            // midiname names both directions and excludes inputname, while outputname covers only
            // one and needs inputname beside it. Each device thus adds one name to both lists,
            // which keeps them the same length.
            if ((midi != nullptr && input != nullptr) || (output != nullptr && input == nullptr))
                Fail(prefix + deviceRule);
            const std::string inputName = input != nullptr ? Text(input) : outputName;
            description.mOutputPortNames.push_back(outputName);
            description.mInputPortNames.push_back(inputName);
            // The names have already been added here, but that does no harm: description is local
            // and is discarded when the exception leaves.
            if ((output && output->next_attribute("outputname")) || (midi && midi->next_attribute("midiname")) ||
                (input && input->next_attribute("inputname")))
                Fail(prefix + " : device node can have only 1 input name and 1 output name.");
        }
        if (description.mOutputPortNames.empty())
            Fail(prefix + " : You must give at least 1 output name (the prefered way is to have a <device> node for "
                          "each outputname + inputname).");
        description.mOpenOutput = BoolOr(*element, "openoutput", true);
        description.mSynth = BoolOr(*element, "synth", false);
        description.mSleepBetweenMessages = BoolOr(*element, "sleep_between_messages", true);
        // Without the attribute the description keeps its initial forwarding mode. An unknown word
        // is an error, so a typing mistake doesn't silently select a mode.
        if (const Attribute* forward = element->first_attribute("midiforward"))
        {
            const std::string text = Text(forward);
            if (text == "0")
                description.mMidiForward = 0;
            else if (text == "1" || text == "all")
                description.mMidiForward = 1;
            else if (text == "parts")
                description.mMidiForward = 2;
            else
                Fail(path + ": midiforward: expected (0/1/all/parts), got '" + text + "'.");
        }
        // The description is moved into the list before its actions are read, so they must go to
        // the stored element, not to the emptied local one. If an action throws, the incomplete
        // entry is removed by LoadMIDIControllersFile, which clears the list.
        mControllers.push_back(std::move(description));
        ParseControllerActions(*element, mControllers.back(), context);
    }
}

// Everything is reset first, so options of a previously loaded file don't linger when this one has
// no standalone node. Then the default controller's flag is applied, and the standalone node can
// override it.
void OutputMidiManager::ParseStandaloneNode(const xml_tools::Node* standalone,
                                            const xml_tools::Attribute* openAllInputs)
{
    mStandaloneOpenAllInputs = false;
    mStandaloneOpenAllOutputs = false;
    mStandaloneMidiOutputEnabled = false;
    mStandaloneMidiInputs.clear();
    mStandaloneMidiOutputs.clear();
    mStandaloneExcludedMidiInputs.clear();
    mStandaloneExcludedMidiOutputs.clear();
    if (openAllInputs != nullptr)
        mStandaloneOpenAllInputs = xml_tools::AttributeToBool(openAllInputs, "defaultcontroller");
    if (standalone == nullptr)
        return;
    const Attribute* enable = standalone->first_attribute("enablemidioutput");
    if (enable != nullptr)
        mStandaloneMidiOutputEnabled = xml_tools::AttributeToBool(enable, "standalone");
    const Attribute* allPorts = standalone->first_attribute("openallports");
    const Attribute* allInputs = standalone->first_attribute("openallinputs");
    const Attribute* allOutputs = standalone->first_attribute("openalloutputs");
    if (allPorts == nullptr)
    {
        if (allInputs != nullptr)
            mStandaloneOpenAllInputs = xml_tools::AttributeToBool(allInputs, "standalone");
        if (allOutputs != nullptr)
            mStandaloneOpenAllOutputs = xml_tools::AttributeToBool(allOutputs, "standalone");
        // Opening all outputs makes sense only with MIDI output on, so it switches the output on
        // by itself. An explicit enablemidioutput="0" contradicts that and is refused.
        if (mStandaloneOpenAllOutputs)
        {
            if (enable != nullptr && !mStandaloneMidiOutputEnabled)
                Fail("<standalone> node : openalloutputs=\"1\" and enablemidioutput=\"0\" are incompatible.");
            mStandaloneMidiOutputEnabled = true;
        }
    }
    else
    {
        // openallports already decides both directions, so a separate setting for either one would
        // be ambiguous.
        if (allInputs != nullptr || allOutputs != nullptr)
            Fail("<standalone> node : Can't use both openallports and (openallinputs or openalloutputs)");
        mStandaloneOpenAllInputs = mStandaloneOpenAllOutputs = xml_tools::AttributeToBool(allPorts, "standalone");
    }
    // An absent attribute leaves its list empty, as the reset above made it.
    const auto list = [&](const char* name, std::vector<std::string>& out) {
        if (const Attribute* attribute = standalone->first_attribute(name))
            out = stlutils::Split(Text(attribute), ",", false);
    };
    list("excludedmidioutputs", mStandaloneExcludedMidiOutputs);
    list("excludedmidiinputs", mStandaloneExcludedMidiInputs);
    list("midioutputs", mStandaloneMidiOutputs);
    list("midiinputs", mStandaloneMidiInputs);
}

// Several descriptions may carry the current name, so the search goes on to the next one when a
// port doesn't match. The result points into mControllers and holds only until the next load; null
// means that the port doesn't belong to the current controller.
const ControllerDescription* OutputMidiManager::FindCurrentControllerForInput(const std::string& port) const
{
    for (const auto& description : mControllers)
    {
        if (description.mName != mCurrentControllerName)
            continue;
        for (const auto& input : description.mInputPortNames)
            if (description.mSubstringMatch ? port.find(input) != std::string::npos : port == input)
                return &description;
    }
    return nullptr;
}
} // namespace WrapperLib
