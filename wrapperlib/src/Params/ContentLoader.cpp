/*
 * Turns an instrument's description XML into parameter descriptors and processor entries. Load
 * hands the path to the base loader; ParseFile then calls ReadContent, which catches whatever
 * ReadDescription throws, runs the mandatory check and returns Loaded or Failed. ReadDescription
 * goes through the root in a fixed order: attributes, processors, constants, item lists, mapping
 * tables, then the two parameter sections, since later steps use what earlier ones left in
 * mConstants and the members. The element work is done by the callbacks in mReaders, which get the
 * loader, the shared Constants and a helper that appends descriptors to the current list.
 */
#include "wrapperlib/src/Params/ContentLoader.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "basictools/KnobMappingByName.h"
#include "wrapperlib/src/Params/BlockContext.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/VstParam.h"

#include <exception>
#include <utility>

namespace WrapperLib
{
namespace fs = std::filesystem;
using xml_tools::Node;

namespace
{
// Room set aside for parameters added after those of the file. ReadParameterLists uses these both
// to limit what a file may hold and to size the lists, so a reserved pass that adds more
// parameters needs a larger figure here.
constexpr size_t kReservedVstPrimary = 2174;
constexpr size_t kReservedVstSecondary = 94;
constexpr size_t kReservedInternal = 63;

struct ControllerBinding
{
    const char* name;
    uint32_t controller;
};

// Each pair is passed to RegisterMidiChannelParams for every instrument. Aftertouch (128) and
// pitch bend (129) lie just past the MIDI controller range of 0 to 127, as VST3 numbers them.
constexpr ControllerBinding kVst3Controllers[] = {
    {"VST3_PitchBend", 129},         {"VST3_AfterTouch", 128},        {"VST3_CtrlSustainOnOff", 64},
    {"VST3_CtrlSustenutoOnOff", 66}, {"VST3_CtrlSoftPedalOnOff", 67}, {"VST3_CtrlExpression", 11},
    {"VST3_CtrlModWheel", 1},        {"VST3_CtrlBreath", 2},          {"VST3_CtrlAllNotesOff", 123},
    {"VST3_CtrlAllSoundsOff", 120},  {"VST3_CtrlOmniModeOff", 124},   {"VST3_CtrlOmniModeOn", 125},
    {"VST3_CtrlPolyModeOnOff", 126}, {"VST3_CtrlPolyModeOn", 127},
};

// rapidxml can also return text and comment nodes as children, so the loops over children filter
// with this. Null counts as not an element, which lets callers test a failed lookup in the same
// call.
bool IsElement(const Node* node)
{
    return node && node->type() == rapidxml::node_element;
}

// Used for error messages only, so they show forward slashes whichever separator the path was
// built with.
std::string ToGeneric(const fs::path& path)
{
    std::string text = path.string();
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

// Accepts 0 to 127 inclusive: 127 passes, 128 and -1 throw. ReadRootAttributes relies on this
// before it narrows the parts to uint8_t.
void CheckVersionPart(int value, const char* part)
{
    if (value > 127)
        THROW_CEXCEPTION(std::string("Version ") + part + " should be inferior to 127");
    if (value < 0)
        THROW_CEXCEPTION(std::string("Version ") + part + " should not be negative");
}

[[noreturn]] void ThrowNoReader(std::string_view element)
{
    THROW_CEXCEPTION("[XML] No reader installed for element " + std::string(element));
}
} // namespace

// ---- IncludedFileScope ----

ContentLoader::IncludedFileScope::IncludedFileScope(Constants& constants, const fs::path& path)
    : mConstants(constants), mPrevious(constants.mCurrentFilePath)
{
    // mPrevious has already copied the old path in the initializer list; overwriting the path
    // before that copy would lose it. Relative file names now resolve against the folder of the
    // included file.
    mConstants.mCurrentFilePath = path;
    ++mConstants.mIncludeDepth;
}

// Runs on exceptions as well, so a failed include still leaves path and depth as they were. Scopes
// must end in reverse order of creation, which holding them as local variables ensures.
ContentLoader::IncludedFileScope::~IncludedFileScope()
{
    mConstants.mCurrentFilePath = std::move(mPrevious);
    --mConstants.mIncludeDepth;
}

// ---- ParametersParsingHelper ----

ContentLoader::ParametersParsingHelper::ParametersParsingHelper(InstrumentParamDesc& descriptor, bool vstList,
                                                                bool primary, bool allowAssignableInternal,
                                                                bool midiAssignableByDefault)
    : mDescriptor(&descriptor), mVstList(vstList), mPrimary(primary), mAllowAssignableInternal(allowAssignableInternal),
      mMidiAssignableByDefault(midiAssignableByDefault)
{
}

ContentLoader::ParametersParsingHelper::~ParametersParsingHelper() = default;

void ContentLoader::ParametersParsingHelper::OnParamTagRead(ParamDescriptor&, const xml_tools::Node&) {}

// Gives the descriptor its index, which is the size of the target list before the append. With 10
// VST parameters present the next index is 10; with 2 internal ones it is 2 with kInternalParamBit
// set, which tells the two lists apart. It must run right before the append, or the index would no
// longer match the position.
void ContentLoader::ParametersParsingHelper::PrepareInsert(ParamDescriptor& descriptor, uint32_t& index)
{
    if (descriptor.mDisplayName.empty())
        descriptor.mDisplayName = descriptor.mName;
    if (mVstList)
    {
        const bool automatable = (descriptor.mVstFlags & VstFlags::CanAutomate) != 0;
        if (!mAllPreviousAutomatable && automatable)
            THROW_CEXCEPTION("Parameter " + descriptor.mName +
                             " can't be automatable because the previous parameter  is non automatable.");
        // Stays false for the rest of the VST list, so automatable parameters form one unbroken
        // run at the front. The parameters of the reserved VST pass come under the same rule,
        // because they go through the same helper.
        if (!automatable)
            mAllPreviousAutomatable = false;
        index = static_cast<uint32_t>(mDescriptor->mVstParamDescriptors.size());
    }
    else
    {
        index = static_cast<uint32_t>(mDescriptor->mInternalParamDescriptors.size()) | kInternalParamBit;
    }
}

// PrepareInsert may throw, and it does so before the descriptor is moved, so a rejected parameter
// leaves the list unchanged. mVstList alone decides which list receives it.
void ContentLoader::ParametersParsingHelper::InsertDescriptor(ParamDescriptor&& descriptor)
{
    uint32_t index = 0;
    PrepareInsert(descriptor, index);
    auto& target = mVstList ? mDescriptor->mVstParamDescriptors : mDescriptor->mInternalParamDescriptors;
    mDescriptor->AddDescriptor(target, std::move(descriptor), index);
}

void ContentLoader::ParametersParsingHelper::InsertDescriptorCopy(const ParamDescriptor& descriptor)
{
    ParamDescriptor copy = descriptor;
    InsertDescriptor(std::move(copy));
}

// Has to be called right before the first helper is inserted: with 40 VST parameters present it
// records 40, the index the next insert receives.
void ContentLoader::ParametersParsingHelper::SetFirstMidiCcHelperIndex()
{
    mDescriptor->mFirstMIDIHelper = static_cast<uint32_t>(mDescriptor->mVstParamDescriptors.size());
}

// ---- ContentLoader ----

ContentLoader::ElementReaders& ContentLoader::DefaultElementReaders()
{
    // Built once, on the first call. Each loader copies the set in its constructor, so a change
    // made through the returned reference reaches only loaders created later; an existing one
    // needs SetElementReaders.
    static ElementReaders readers = [] {
        ElementReaders installed;
        InstallParamElementReaders(installed);
        InstallBlockElementReaders(installed);
        InstallReservedParameterReaders(installed);
        return installed;
    }();
    return readers;
}

ContentLoader::ContentLoader(int32_t instrumentId, bool primary, std::vector<std::string> midiControllerNames)
    : mInstrumentId(instrumentId), mPrimary(primary), mMidiControllerNames(std::move(midiControllerNames)),
      mReaders(DefaultElementReaders())
{
    // Readers get back to the loader through this pointer. The descriptor found here is only a
    // starting value: ReadDescription sets it again before the item lists, mapping tables and
    // parameters are read.
    mConstants.mOwner = this;
    mConstants.mDescriptor = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId);
}

ContentLoader::~ContentLoader() = default;

ContentLoader::LoadStatus ContentLoader::Load(const std::string& path, const std::string& hostName)
{
    // The cast only drops const so the string fits the loader's untyped argument. ParseFile turns
    // it back into a const pointer and never writes through it.
    return LoadXml(path, const_cast<std::string*>(&hostName));
}

ContentLoader::LoadStatus ContentLoader::ParseFile(void* argument)
{
    const std::string* hostName = static_cast<const std::string*>(argument);
    // A null argument is allowed and means an empty host name.
    return ReadContent(hostName ? *hostName : std::string());
}

// The default maps onto the range 0 to 1 and ignores the constants. An override should return a
// mapper that is already bound, as this one does.
MappingTools::PotardMapper ContentLoader::CreateMapping(const std::string& mappingName, Constants&)
{
    MappingTools::PotardMapper mapper(0.0f, 1.0f, MappingTools::CreatePotardMapping(mappingName));
    mapper.BindMapping();
    return mapper;
}

// Hook for derived loaders, called after the mapping tables are read and before any parameter is
// counted or read.
void ContentLoader::OnMappingTablesRead(Constants&) {}

// Hook for derived loaders. The map is passed by reference, so values changed here are the ones
// that item lists, mapping tables and parameters see afterwards.
void ContentLoader::OnConstantsRead(std::unordered_map<std::string, double>&) {}

// Override this to supply a derived helper, for example one that reacts in OnParamTagRead. One
// helper serves both parameter sections, so it must cope with mVstList changing midway.
std::unique_ptr<ContentLoader::ParametersParsingHelper>
ContentLoader::CreateParsingHelper(InstrumentParamDesc& descriptor, bool vstList, bool primary,
                                   bool allowAssignableInternal, bool midiAssignableByDefault)
{
    return std::make_unique<ParametersParsingHelper>(descriptor, vstList, primary, allowAssignableInternal,
                                                     midiAssignableByDefault);
}

ContentLoader::LoadStatus ContentLoader::ReadContent(const std::string& hostName)
{
    mHostName = hostName;
    mConstants.mCurrentFilePath = fs::path(mPath);
    Velmora::CTiming timing("Read Parameter XML " + LogShortName(mPath, "/\\"), LogLevel::Info, "timing");

    InstrumentParamDescArray* table = InstrumentParamDescArray::GetInstance();
    // Comes before the empty path test, so this call is made even for a loader that then returns
    // Failed.
    table->CreateInstrumentParamDesc(mInstrumentId);
    if (mPath.empty())
    {
        CLOG("description", LogLevel::Notice, "[XML] File not initialized, unlock and exit.");
        return Failed;
    }
    CLOG("description", LogLevel::Notice, "Parsing processor contents file ", mPath);

    bool failed = false;
    try
    {
        ReadDescription();
    }
    catch (const std::exception& e)
    {
        CLOG("description", LogLevel::Error, "[XML] Error on parse file ", mPath, " : ", e.what());
        failed = true;
    }
    catch (...)
    {
        CLOG("description", LogLevel::Error, "[XML] Error on parse file ", mPath);
        failed = true;
    }
    // The document is a local of ReadDescription and is gone by now, so the pointer would dangle.
    // The mandatory check below therefore sees a null root.
    mRoot = nullptr;

    // The check runs after a failed read too; what the read filled stays.
    CLOG("description", LogLevel::Info, "[XML] Check Internal Params Mandatory.");
    if (!CheckVelmoraMandatoryParameterDescriptors())
    {
        if (CLog::GetInstance()->IsEnabled("description", LogLevel::Notice))
            CLOG("description", LogLevel::Notice, "[XML] CheckVelmoraMandatoryParameterDescriptors failed, exit.",
                 mPath);
        failed = true;
    }

    // Frees the included documents after success and failure alike. Nothing may keep a node or a
    // string view into them past this point.
    mConstants.mIncludedFiles.clear();
    if (failed)
        return Failed;
    // Reached only when both the read and the mandatory check succeeded.
    ShareParamFacts(table->GetInstrumentParamDesc(mInstrumentId));
    return Loaded;
}

void ContentLoader::ReadDescription()
{
    // rapidxml nodes point into the parsed text instead of copying it, so the buffer must live as
    // long as the document is used. Both last until the end of this function, which covers every
    // reader called below.
    xml_tools::Document document;
    std::string buffer;
    // A file that can't be loaded and one without a rootnode element end in the same exception.
    const bool loaded = xml_tools::LoadXmlDocument(mPath, document, buffer);
    const Node* root = loaded ? document.first_node("rootnode") : nullptr;
    if (!IsElement(root))
        THROW_CEXCEPTION("Node (rootnode) required not defined ");
    mRoot = root;

    InstrumentParamDesc& descriptor = InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(mInstrumentId);
    ReadRootAttributes(*root, descriptor);
    ReadProcessors(*root);

    // Constants come before the lists because the conditions of if elements are evaluated against
    // them.
    if (!ParseConstants(*root, mConstants))
        THROW_CEXCEPTION("[Param XML] Couldn't parse constants node.");
    OnConstantsRead(mConstants.mNumericConstants);
    mConstants.mDescriptor = &descriptor;
    // The map holds plain pointers, so clearing it forgets the names but deletes no list.
    mConstants.mItemLists.clear();
    ReadItemLists(*root);
    ReadMappingTables(*root);
    OnMappingTablesRead(mConstants);
    ReadParameterLists(*root);
}

// The three optional flags keep their current member values when the attribute is absent: true for
// tonarium_params, false for allow-assignable-internal-param and true for
// midi-assignable-by-default. A missing instrument_version_generated becomes an empty string.
void ContentLoader::ReadRootAttributes(const Node& root, InstrumentParamDesc& descriptor)
{
    int major = 0;
    int minor = 0;
    int bugfix = 0;
    xml_tools::ReadVersionAttribute(&root, major, minor, bugfix);
    CheckVersionPart(major, "major");
    CheckVersionPart(minor, "minor");
    CheckVersionPart(bugfix, "bugfix");
    descriptor.mVersion = {static_cast<uint8_t>(major), static_cast<uint8_t>(minor), static_cast<uint8_t>(bugfix)};

    const xml_tools::Attribute* generated = root.first_attribute("instrument_version_generated");
    descriptor.mInstrumentVersionGenerated = generated ? std::string(xml_tools::ValueOf(*generated)) : std::string();

    if (const xml_tools::Attribute* a = root.first_attribute("tonarium_params"))
        mTonariumParams = xml_tools::AttributeToBool(a, "rootnode");
    if (const xml_tools::Attribute* a = root.first_attribute("allow-assignable-internal-param"))
        mAllowAssignableInternal = xml_tools::AttributeToBool(a, "rootnode");
    if (const xml_tools::Attribute* a = root.first_attribute("midi-assignable-by-default"))
        mMidiAssignableByDefault = xml_tools::AttributeToBool(a, "rootnode");
}

// Only a primary loader adds processors to the shared table, but every loader works out the main
// instance name. A lone processor element supplies that name directly, whatever its is_main says.
// With none or several, the name comes from the table, which a loader that isn't primary does not
// fill here.
void ContentLoader::ReadProcessors(const Node& root)
{
    const Node* first = root.first_node("processor");
    const Node* last = root.last_node("processor");
    // With no processor at all both pointers are null and equal, so the null test is needed to
    // tell none from one.
    const bool single = first != nullptr && first == last;
    if (mPrimary)
        for (const Node* p = first; p; p = p->next_sibling("processor"))
            ReadProcessor(*p, single);

    if (single)
    {
        mMainProcessorInstance = xml_tools::GetRequiredAttribute(first, "instance");
        return;
    }
    if (const ProcessorDescriptor* main = ProcessorDescriptors::GetInstance()->FindMainProcessor())
    {
        mMainProcessorInstance = main->mName;
        return;
    }
    // Not fatal: the read goes on with an empty main instance name.
    CLOG("description", LogLevel::Error, "ProcessorDescriptors: main processor not found.");
    mMainProcessorInstance.clear();
}

// Builds the library path from libpath64 and libname: "bin" and "synth" give "bin\synth.dll". The
// attribute libpath must be present too, though its value isn't used.
void ContentLoader::ReadProcessor(const Node& processor, bool single)
{
    const std::string instance = xml_tools::GetRequiredAttribute(&processor, "instance");
    const std::string libname = xml_tools::GetRequiredAttribute(&processor, "libname");
    xml_tools::GetRequiredAttribute(&processor, "libpath");
    const std::string libpath64 = xml_tools::GetRequiredAttribute(&processor, "libpath64");
    const std::string type = libpath64 + "\\" + libname + ".dll";

    // A lone processor is main by default; an explicit is_main attribute overrides that in either
    // direction.
    bool isMain = single;
    if (const xml_tools::Attribute* a = processor.first_attribute("is_main"))
        isMain = xml_tools::AttributeToBool(a, "processor");

    ProcessorDescriptors* table = ProcessorDescriptors::GetInstance();
    // The table is shared by the process, so a name also clashes with one added by an earlier
    // loader. A duplicate ends the whole read, while a refused AddDescriptor below is only logged.
    if (table->HasDescriptor(instance))
        THROW_CEXCEPTION("Duplicate processor name " + instance);
    if (!table->AddDescriptor(type, instance, isMain))
        CLOG("description", LogLevel::Error,
             "processor descriptor could not be added\n[LOG] ## instance_name = ", instance);
    CLOG("description", LogLevel::Info, "Processor : id=", instance, ", name=", type);
}

// Both sections must be present exactly once, even if empty. The order fixes the indices: the VST
// parameters of the file start at 0, the reserved VST ones follow, and the internal list is filled
// the same way after that.
void ContentLoader::ReadParameterLists(const Node& root)
{
    const Node* vst = root.first_node("vst");
    if (!vst)
        THROW_CEXCEPTION("Node (vst) required not defined ");
    if (vst->next_sibling("vst"))
        THROW_CEXCEPTION("Only one vst node is allowed");
    const Node* internal = root.first_node("internal");
    if (!internal)
        THROW_CEXCEPTION("Node (internal) required not defined ");
    if (internal->next_sibling("internal"))
        THROW_CEXCEPTION("Only one internal node is allowed");

    InstrumentParamDesc& descriptor = *mConstants.mDescriptor;
    std::unique_ptr<ParametersParsingHelper> helper = CreateParsingHelper(
        descriptor, true, mPrimary, mAllowAssignableInternal, mMidiAssignableByDefault);
    helper->mMainProcessorInstance = mMainProcessorInstance;

    const size_t vstCount = CountParams(*vst, mConstants);
    const size_t internalCount = CountParams(*internal, mConstants);
    // The larger VST reserve applies here whether or not the loader is primary, so a given file is
    // accepted or refused alike in both cases. Subtracting from the constant instead of adding to
    // the count keeps the sum from overflowing.
    if (vstCount > kMaxParamsPerList - kReservedVstPrimary || internalCount > kMaxParamsPerList - kReservedInternal)
        THROW_CEXCEPTION("Too many parameters: " + std::to_string(vstCount) + " vst and " +
                         std::to_string(internalCount) + " internal, at most " +
                         std::to_string(kMaxParamsPerList - kReservedVstPrimary) + " and " +
                         std::to_string(kMaxParamsPerList - kReservedInternal) + " are allowed");
    // For 100 VST and 10 internal parameters, a primary loader reserves 2274 and 73, any other
    // loader 194 and 73.
    descriptor.Reserve(vstCount + (mPrimary ? kReservedVstPrimary : kReservedVstSecondary),
                       internalCount + kReservedInternal);

    ReadParamList(*vst, mConstants, *helper);

    if (mPrimary && CLog::GetInstance()->IsEnabled("parameters", LogLevel::Info))
    {
        std::string list;
        // Stopping at the first parameter that can't be automated is enough, since PrepareInsert
        // lets no automatable one follow it.
        for (size_t i = 0; i < descriptor.mVstParamDescriptors.size(); ++i)
        {
            const ParamDescriptor& d = descriptor.mVstParamDescriptors[i];
            if ((d.mVstFlags & VstFlags::CanAutomate) == 0)
                break;
            list += std::to_string(i) + ": " + d.mDisplayName + "\n";
        }
        CLOG("parameters", LogLevel::Info, "VST Parameters:\n", list);
    }

    for (const ControllerBinding& binding : kVst3Controllers)
        descriptor.RegisterMidiChannelParams(binding.name, binding.controller);

    CLOG("description", LogLevel::Info, "[XML] Init Vst Reserved parameters.");
    InitVstReservedParameters(*helper, mPrimary);
    CLOG("description", LogLevel::Info, "[XML] Init Vst Reserved parameters done.");

    // The helper is reused for the internal section. From here InsertDescriptor appends to the
    // internal list and sets kInternalParamBit; changing mVstList before the reserved VST pass
    // would send those parameters to the wrong list.
    helper->mAllPreviousAutomatable = true;
    helper->mVstList = false;
    ReadParamList(*internal, mConstants, *helper);
    InitInternalReservedParameters(*helper);
}

// Dry run of ReadAndInsertParamsTags that inserts nothing. Two param elements plus an if holding
// three more give 5 when its condition is true and 2 when it is false. Unknown elements are
// skipped here; the real read is what rejects them.
size_t ContentLoader::CountParams(const Node& section, Constants& constants)
{
    size_t count = 0;
    for (const Node* child = section.first_node(); child; child = child->next_sibling())
    {
        if (!IsElement(child))
            continue;
        const std::string_view name = xml_tools::NameOf(*child);
        if (name == "param")
            ++count;
        else if (name == "if")
            count += CountIf(*child, constants);
        else if (name == "block" && mReaders.countBlock)
            count += mReaders.countBlock(*this, *child, constants);
        else if (name == "xmlfile_parameters" && mReaders.countXmlFileParameters)
            count += mReaders.countXmlFileParameters(*this, *child, constants);
    }
    return count;
}

size_t ContentLoader::CountIf(const Node& ifElement, Constants& constants)
{
    // The same condition is evaluated again during the read, so the count matches only if the
    // constants don't change in between.
    return EvaluateIfCondition(ifElement, constants) ? CountParams(ifElement, constants) : 0;
}

void ContentLoader::ReadParamList(const Node& section, Constants& constants, ParametersParsingHelper& helper)
{
    // The null block marks section level, where parameters get no naming context from a block.
    ReadAndInsertParamsTags(section, constants, helper, nullptr);
}

// Walks the children in document order, and that order decides the parameter indices. An element
// name that isn't listed here throws, so a new element needs a branch here and, if it yields
// parameters, one in CountParams.
void ContentLoader::ReadAndInsertParamsTags(const Node& parent, Constants& constants, ParametersParsingHelper& helper,
                                            const BlockContext* block)
{
    CLOG("description", LogLevel::Info, "ReadAndInsertParamsTags ", xml_tools::NameOf(parent),
         ", inBlockNodeName:", block ? block->mNamePrefix : std::string());
    for (const Node* child = parent.first_node(); child; child = child->next_sibling())
    {
        if (!IsElement(child))
            continue;
        const std::string_view name = xml_tools::NameOf(*child);
        // Points at the installed callback rather than copying it. Emptiness is tested after the
        // name is matched, so the error can name the element that lacks a reader.
        const ElementReaders::SectionReader* reader = nullptr;
        if (name == "param")
            reader = &mReaders.readParam;
        else if (name == "block")
            reader = &mReaders.readBlock;
        else if (name == "xmlfile_parameters")
            reader = &mReaders.readXmlFileParameters;
        else if (name == "if")
        {
            // An if element adds no naming level: its children get the same block and go through
            // the same checks, which lets conditions nest.
            ReadIfInParams(*child, constants, helper, block);
            continue;
        }
        else if (name == "constants" || name == "item_list" || name == "mapping-table")
            continue; // read only at the root of a file
        else
            THROW_CEXCEPTION("Node not enabled " + std::string(name) + " under parent " +
                             std::string(xml_tools::NameOf(parent)));
        if (!*reader)
            ThrowNoReader(name);
        (*reader)(*this, *child, constants, helper, block);
    }
}

void ContentLoader::ReadIfInParams(const Node& ifElement, Constants& constants, ParametersParsingHelper& helper,
                                   const BlockContext* block)
{
    if (EvaluateIfCondition(ifElement, constants))
        ReadAndInsertParamsTags(ifElement, constants, helper, block);
}

// The callback receives the if element itself and reads the items from its children; it isn't
// called when the condition is false.
void ContentLoader::ReadIfInItemList(const Node& ifElement, Constants& constants,
                                     const std::function<void(const Node&)>& readItems)
{
    if (EvaluateIfCondition(ifElement, constants))
        readItems(ifElement);
}

// Without a reader, a file that has no item_list at its root still passes; only one that needs the
// reader fails. ReadMappingTables follows the same rule.
void ContentLoader::ReadItemLists(const Node& root)
{
    if (mReaders.readItemLists)
        mReaders.readItemLists(*this, root, mConstants);
    else if (root.first_node("item_list"))
        ThrowNoReader("item_list");
}

void ContentLoader::ReadMappingTables(const Node& root)
{
    if (mReaders.readMappingTables)
        mReaders.readMappingTables(*this, root, mConstants);
    else if (root.first_node("mapping-table"))
        ThrowNoReader("mapping-table");
}

// No installed pass counts as success, as it does in the two functions below.
bool ContentLoader::InitVstReservedParameters(ParametersParsingHelper& helper, bool primary)
{
    return mReaders.initVstReservedParameters ? mReaders.initVstReservedParameters(*this, helper, primary) : true;
}

bool ContentLoader::InitInternalReservedParameters(ParametersParsingHelper& helper)
{
    return mReaders.initInternalReservedParameters ? mReaders.initInternalReservedParameters(*this, helper) : true;
}

// ReadContent calls this after a failed read too, so an installed check must cope with descriptors
// that are only partly filled.
bool ContentLoader::CheckVelmoraMandatoryParameterDescriptors()
{
    return mReaders.checkMandatoryParameters ? mReaders.checkMandatoryParameters(*this) : true;
}

// Finds and loads the file but doesn't make it current. The caller has to hold an
// IncludedFileScope with outPath while reading the content; otherwise nested names resolve against
// the wrong folder and the depth limit never counts that level.
const xml_tools::XmlDocument& ContentLoader::IncludeXmlFile(const Node& element, Constants& constants,
                                                            fs::path& outPath)
{
    std::string fileName = xml_tools::GetRequiredAttribute(&element, "filename");
    // Backslashes are path separators on Windows only, so they are changed for the name to work
    // elsewhere.
    for (char& c : fileName)
        if (c == '\\')
            c = '/';
    // From "a/b/main.xml", the name "..\c\x.xml" gives "a/b/../c/x.xml", which becomes "a/c/x.xml"
    // in canonical form when no links are involved.
    const fs::path path = constants.mCurrentFilePath.parent_path() / fs::path(fileName);
    // Cached documents would let a file include itself forever; this is what stops it. An include
    // is accepted at depth 31 and refused at 32.
    if (constants.mIncludeDepth >= kMaxIncludeDepth)
        THROW_CEXCEPTION("xml include depth exceeded: " + ToGeneric(path));
    std::error_code error;
    // The error_code overload doesn't throw, so a path that can't be examined is also reported as
    // not found.
    if (!fs::exists(path, error))
        THROW_CEXCEPTION("xml file '" + ToGeneric(path) + "' not found.");
    // Needs an existing file, hence the test before it. As the cache key it makes different
    // spellings of one path share a single document.
    const fs::path canonical = fs::canonical(path);

    auto found = constants.mIncludedFiles.find(canonical);
    if (found == constants.mIncludedFiles.end())
    {
        std::unique_ptr<xml_tools::XmlDocument> document;
        if (!xml_tools::LoadXmlFromFile(canonical, document) || !document)
            THROW_CEXCEPTION("Failed to parse xml file '" + ToGeneric(canonical) + "'");
        // The map owns the document through a pointer, so the returned reference stays valid while
        // more files are added, until ReadContent clears the map.
        found = constants.mIncludedFiles.emplace(canonical, std::move(document)).first;
    }
    // Checked on cached documents as well, so a file without a root element fails at every
    // include.
    if (!IsElement(found->second->mRoot))
        THROW_CEXCEPTION("xml file '" + ToGeneric(canonical) + "' has no root node.");
    outPath = canonical;
    return *found->second;
}
} // namespace WrapperLib
