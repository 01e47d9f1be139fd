// The `param` element of the instrument description: attributes to one parameter descriptor.
#include "basictools/ArithmeticExpression.h"
#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/stlutils.h"
#include "jucevelmoralib/src/Utils/NumberText.h"
#include "wrapperlib/src/Params/BlockContext.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ParseBoolWithConstants.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace WrapperLib
{
using xml_tools::Attribute;
using xml_tools::Node;

namespace
{
// Attribute indexes of the `param` element.
enum ParamAttribute : int
{
    // Each value is the position of its text in kAttributeNames, so a new attribute has to be
    // inserted at the same place in both lists.
    kName,
    kDisplayName,
    kShortDisplayName,
    kGroupName,
    kParentGroupName,
    kTextDesc,
    kProcessorInstance,
    kProcessorParamName,
    kUnit,
    kResetable,
    kResetValNorm,
    kDefaultValNorm,
    kDefaultValNormEval,
    kDefaultValMapped,
    kDefaultItem,
    kMidiAssignable,
    kMidiPrefixName,
    kMappable,
    kMappingParam,
    kNbMapping,
    kMappedSlot,
    kMapAssignable,
    kIsMappingParam,
    // The six values from here to kIsMappingMaxValueParam must stay adjacent and in this order:
    // ReadMappingRoles loops over them and derives each role's bit from its distance to this one.
    kIsMappingAmountParam,
    kIsMappingAmountEnvParam,
    kIsMappingBaseValueParam,
    kIsMappingTotalValueParam,
    kIsMappingMinValueParam,
    kIsMappingMaxValueParam,
    kMappableParam,
    kMappingIndex,
    kIsMacroNameParam,
    kIgnoreOnLoad,
    kResetOnLoad,
    kNotSetModified,
    kSendAtEndLoading,
    kSingleId,
    kEngineListener,
    kCanLoseMessageFromProcessor,
    kStream,
    kOptimizeSave,
    kOptimizeLoad,
    kOptimizeSaveLoad,
    kHideOnMono,
    kDataSize,
    kVariableSize,
    kDataInitVal,
    kDataInitType,
    kVstNoFlag,
    kBypass,
    kAutomatable,
    kMidiCc,
    kIsMeterValue,
    kIsProgramChange,
    kSavedInState,
    kSavedInPreset,
    kSavedInPrefFile,
    kSavedInPresetIfUserChangeMacro,
    kTransmittedToProcessor,
    kUpdatePresetChangeFromEngine,
    kHistoryIgnoreFromUI,
    kHistoryIgnoreFromProcessor,
    kIsFileIndexer,
    kIndexerMaxPathsCount,
    kIsAudioSampleObject,
    kDefaultSamplePath,
    kIsAudioSamplePath,
    kRpnScaleFactor,
    kRealtimeMidi,
    kMapping,
    kMappingMin,
    kMappingMax,
    kMappingPrecision,
    kMappingPrecisionFinetune,
    kMappingFlipped,
    kMappingTable,
    kParamTransferTarget,
    kPreprocessor,
    kSharedByPreAndProcessor,
    kSendToPreproDuringTransition,
    kTriggerTransition,
    kHostOrder,
    kHostAutomation,
    // Stays last, since it sizes the name array, the hash chains and the remembered attributes.
    kAttributeCount
};

// One text for each enumerator, in the same order. A surplus text would not compile, but a missing
// one would leave a null pointer at the end, which the table constructor would then turn into a
// string_view.
constexpr std::array<const char*, kAttributeCount> kAttributeNames = {
    "name",
    "display_name",
    "short_display_name",
    "group_name",
    "parent_group_name",
    "text_desc",
    "processor_instance",
    "processor_paramname",
    "unit",
    "resetable",
    "resetvalnorm",
    "defaultvalnorm",
    "defaultvalnormeval",
    "defaultvalmapped",
    "default_item",
    "midiassignable",
    "midiprefixname",
    "mappable",
    "mapping_param",
    "nb_mapping",
    "mapped_slot",
    "map_assignable",
    "is_mapping_param",
    "is_mapping_amount_param",
    "is_mapping_amount_env_param",
    "is_mapping_basevalue_param",
    "is_mapping_totalvalue_param",
    "is_mapping_minvalue_param",
    "is_mapping_maxvalue_param",
    "mappable_param",
    "mapping_index",
    "is_macro_name_param",
    "ignoreonload",
    "resetonload",
    "notsetmodified",
    "sendatendloading",
    "singleid",
    "enginelistener",
    "can-lose-message-from-processor",
    "stream",
    "optimizesave",
    "optimizeload",
    "optimizesaveload",
    "hide-on-mono",
    "datasize",
    "variablesize",
    "datainitval",
    "datainittype",
    "vstnoflag",
    "bypass",
    "automatable",
    "midicc",
    "ismetervalue",
    "isprogramchange",
    "savedinstate",
    "savedinpreset",
    "savedinpreffile",
    "savedinpresetifuserchangemacro",
    "transmittedtoprocessor",
    "updatepresetchangefromengine",
    "historyignorefromUI",
    "historyignorefromprocessor",
    "is_file_indexer",
    "indexer_max_paths_count",
    "is_audio_sample_object",
    "default_sample_path",
    "is_audio_sample_path",
    "rpnscalefactor",
    "realtimemidi",
    "mapping",
    "mapping-min",
    "mapping-max",
    "mapping-precision",
    "mapping-precision-finetune",
    "mapping-flipped",
    "mapping-table",
    "param-transfer-target",
    "preprocessor",
    "shared_by_pre_and_processor",
    "send_to_prepro_during_transition",
    "trigger_transition",
    "host_order",
    "host_automation",
};

// The attribute names in a small chained hash table on their first and last characters and length: a name read is
// compared with the one or two that share its slot.
class AttributeTable
{
public:
    AttributeTable()
    {
        // The chains hold int8_t values with -1 as their end mark, so 127 is the highest index
        // they can store.
        static_assert(kAttributeCount < 128, "indexes fit the chains");
        mHead.fill(-1);
        // Each entry is pushed at the head of its chain. Going from the last index to the first
        // leaves the lowest index at the front of each chain.
        for (int i = kAttributeCount - 1; i >= 0; --i)
        {
            const auto index = static_cast<size_t>(i);
            mNames[index] = kAttributeNames[index];
            const size_t slot = Slot(mNames[index]);
            mNext[index] = mHead[slot];
            mHead[slot] = static_cast<int8_t>(i);
        }
    }

    // The attribute's index, or -1 for a name the element does not know.
    int Find(std::string_view name) const
    {
        // Slot reads the first and last character, which an empty view does not have.
        if (name.empty())
            return -1;
        // A shared slot proves nothing about the name, so the full text is compared at each link
        // until the chain ends at -1.
        for (int i = mHead[Slot(name)]; i >= 0; i = mNext[static_cast<size_t>(i)])
            if (name == mNames[static_cast<size_t>(i)])
                return i;
        return -1;
    }

private:
    static size_t Slot(std::string_view name)
    {
        // The casts keep characters above 127 from becoming negative, and the mask keeps the slot
        // inside the 256 heads. For "name": 110 * 31 + 101 * 7 + 4 = 4121, and 4121 & 255 = 25.
        return (static_cast<unsigned char>(name.front()) * 31u + static_cast<unsigned char>(name.back()) * 7u +
                name.size()) &
               0xFFu;
    }

    // The views point at the string literals of kAttributeNames, which live as long as the
    // program.
    std::array<std::string_view, kAttributeCount> mNames {};
    // Zero is a valid index, so the constructor has to fill the heads with -1 before it links
    // anything.
    std::array<int8_t, 256> mHead {};
    std::array<int8_t, kAttributeCount> mNext {};
};

const AttributeTable& Attributes()
{
    // Built once, on the first call, and shared by all elements read afterwards. Initialisation of
    // a local static is thread-safe, and the table is not changed after it.
    static const AttributeTable table;
    return table;
}

std::string Name(int index)
{
    // Returns a std::string rather than the literal, so that messages can be joined with + on
    // either side.
    return kAttributeNames[static_cast<size_t>(index)];
}

// Target of mNodeName until ReadNames has formed the parameter's name, so that the pointer can be
// dereferenced from the start.
const std::string kNoName;

// The remembered attributes of one element and the conversions the steps use.
class ParamAttributes
{
public:
    // Walks the element's attributes once and keeps a pointer for each known name. Unknown names
    // are dropped silently and a repeated name keeps its last occurrence. The pointers lead into
    // the XML document, which must outlive this object.
    ParamAttributes(const Node& element, ContentLoader::Constants& constants) : mConstants(constants)
    {
        const AttributeTable& table = Attributes();
        for (const Attribute* a = element.first_attribute(); a; a = a->next_attribute())
            if (const int index = table.Find(xml_tools::NameOf(*a)); index >= 0)
                mAttributes[static_cast<size_t>(index)] = a;
    }

    // Null for an absent attribute. Raw, Float, BlockIndexed and the indexed Expression
    // dereference the result without a test, so they need a preceding Has or Required.
    const Attribute* Get(int index) const { return mAttributes[static_cast<size_t>(index)]; }
    bool Has(int index) const { return Get(index) != nullptr; }
    std::string Raw(int index) const { return std::string(xml_tools::ValueOf(*Get(index))); }
    // The message carries no parameter name, because the first call, for the name attribute
    // itself, comes before that name is known.
    std::string Required(int index) const
    {
        if (!Has(index))
            THROW_CEXCEPTION("Attribute (" + Name(index) + ") required not defined");
        return Raw(index);
    }
    bool Bool(int index) const { return xml_tools::AttributeToBool(Get(index), *mNodeName); }
    // Unlike Bool, it hands over the numeric constants, so that the flag can be tied to a constant
    // of the description.
    bool ConstantBool(int index) const
    {
        return xml_tools::AttributeToBool(Get(index), *mNodeName, mConstants.mNumericConstants);
    }
    // Evaluates the attribute's text as it stands. A text with block indexes goes through
    // BlockIndexed first and then to the overload below, as for mapping_index.
    double Expression(int index) const { return Expression(Raw(index)); }
    double Expression(const std::string& text) const
    {
        return ArithmeticExpression::Evaluate(text, mConstants.mNumericConstants);
    }
    // Reads a number, not an expression: the numeric constants are not consulted. Attributes that
    // need arithmetic go through Expression instead.
    float Float(int index) const { return static_cast<float>(JuceVelmoraLib::ReadLeadingDouble(Raw(index).c_str())); }
    std::string BlockIndexed(int index, int offset = 0) const
    {
        // Most texts name no block index: they are copied once.
        const std::string_view raw = xml_tools::ValueOf(*Get(index));
        // Only a text containing the marker is resolved. The resolution looks into *mNodeName, so
        // it can succeed only after ReadNames has set that pointer.
        if (raw.find("IDX_") == std::string_view::npos)
            return std::string(raw);
        return ContentLoader::ResolveBlockIndices(std::string(raw), *mNodeName, offset);
    }

    // The full parameter name, once known (the descriptor's own): the node of boolean messages and the base of
    // block indexes.
    const std::string* mNodeName = &kNoName;

private:
    ContentLoader::Constants& mConstants;
    std::array<const Attribute*, kAttributeCount> mAttributes {};
};

void SetBit(uint32_t& bits, uint32_t mask, bool on)
{
    // Clears as well as sets, so an attribute with the value 0 can take back a flag that a default
    // or an earlier step has set.
    if (on)
        bits |= mask;
    else
        bits &= ~mask;
}

std::string JoinPrefix(const std::string& prefix, const std::string& value, bool separator)
{
    // Either side may be empty without leaving a stray underscore. "osc1" and "gain" give
    // "osc1_gain" with the separator and "osc1gain" without it; an empty prefix gives just "gain".
    if (prefix.empty())
        return value;
    if (value.empty())
        return prefix;
    return prefix + (separator ? "_" : "") + value;
}

// Steps 11 and 12: data parameters. True when the parameter holds bytes.
bool ReadParamData(const ParamAttributes& attributes, ParamDescriptor& d, bool vstList)
{
    const std::string& name = d.mName;
    // The string type is decided first because its length comes from the text; a datasize next to
    // it is not read.
    const bool isString = attributes.Has(kDataInitType) && attributes.Raw(kDataInitType) == "string";
    if (isString)
    {
        // Data parameters are refused in the host list for both forms, strings here and sized
        // buffers below.
        if (vstList)
            THROW_CEXCEPTION("Param Data not allowed in vst params " + name);
        if (!attributes.Has(kDataInitVal))
            THROW_CEXCEPTION(name + ": datainittype string requires datainitval.");
        const std::string text = attributes.Raw(kDataInitVal);
        // The size is that of the text, so no terminating zero is stored.
        d.mDefaultValue = ParamValue(text.data(), text.size());
    }
    else if (attributes.Has(kDataSize))
    {
        if (vstList)
            THROW_CEXCEPTION("Param Data not allowed in vst params " + name);
        // Truncated before the range tests: 2.5 gives 2 bytes, and -0.5 becomes zero and passes as
        // an empty buffer.
        const double sizeValue = std::trunc(attributes.Expression(kDataSize));
        if (sizeValue < 0.0)
            THROW_CEXCEPTION(name + ": datasize must not be negative.");
        // The negated comparison also catches NaN, which passes the test for negative values.
        // After it the cast to int32_t is in range.
        if (!(sizeValue <= static_cast<double>(std::numeric_limits<int32_t>::max())))
            THROW_CEXCEPTION(name + ": datasize too large.");
        const int32_t size = static_cast<int32_t>(sizeValue);
        // Starts as zeros and stays so when there is no datainitval.
        std::vector<uint8_t> buffer(static_cast<size_t>(size), 0);
        if (attributes.Has(kDataInitVal))
        {
            const std::string type = attributes.Has(kDataInitType) ? attributes.Raw(kDataInitType) : "float";
            const std::string value = attributes.Raw(kDataInitVal);
            if (type == "float")
            {
                // The loop below writes four bytes at a time. A size of 6 would make its second
                // round write bytes 4 to 7, past the end of the buffer.
                if (size % 4 != 0)
                    THROW_CEXCEPTION(name + ": When using datainitval, the datasize should be a multiple of " + "4");
                const float v = static_cast<float>(JuceVelmoraLib::ReadLeadingDouble(value.c_str()));
                // Repeats the one value over the whole buffer: a datasize of 16 holds it four
                // times. The copy goes through memcpy because the buffer is made of bytes.
                for (int32_t i = 0; i < size; i += 4)
                    std::memcpy(buffer.data() + i, &v, sizeof v);
            }
            else if (type == "byte")
            {
                // A single number fills the whole buffer. The range is tested before the cast,
                // which would otherwise wrap 256 to 0.
                const int v = std::atoi(value.c_str());
                if (v < 0 || v > 255)
                    THROW_CEXCEPTION(name + ": byte datainitval must be between 0 and 255.");
                std::fill(buffer.begin(), buffer.end(), static_cast<uint8_t>(v));
            }
            else if (type == "bytes")
            {
                std::vector<std::string> pieces;
                stlutils::Split(value, pieces, ",", false);
                // The list has to match the size exactly: datasize 3 accepts "1,2,3" but not
                // "1,2". The equality also keeps buffer[i] within bounds.
                if (pieces.size() != static_cast<size_t>(size))
                    THROW_CEXCEPTION(name +
                                     ": you need to provide as many values as there are bytes in the data. "
                                     "Expected `" +
                                     std::to_string(size) + "` but found `" + std::to_string(pieces.size()) + "`");
                for (size_t i = 0; i < pieces.size(); ++i)
                {
                    const int v = std::atoi(pieces[i].c_str());
                    if (v < 0 || v > 255)
                        THROW_CEXCEPTION(name + ": bytes datainitval must be between 0 and 255.");
                    buffer[i] = static_cast<uint8_t>(v);
                }
            }
            else
            {
                THROW_CEXCEPTION(name + ": unknown value `" + type + "` for attribute `" + "datainittype" + "`");
            }
        }
        // Replaces the float default by bytes. ReadDefaults runs later and would put a float back
        // if the element also has a default value attribute.
        d.mDefaultValue = ParamValue(buffer.data(), buffer.size());
    }
    else
    {
        // Neither a string nor a size: an ordinary parameter, for which the caller goes on to look
        // for item children.
        return false;
    }

    // Reached by data parameters only. The transmission must already be known, so ReadTransmission
    // has to run before this step.
    if (attributes.Has(kVariableSize) && attributes.Bool(kVariableSize))
    {
        if (d.mTransmission != Transmission::NotTransmitted)
            THROW_CEXCEPTION(name + ": variablesize param MUST have transmittedtoprocessor=\"0\"");
        d.mFlags |= ParamFlags::VariableSize;
    }
    return true;
}

// One of the roles of indexes 23 to 28 (MappingRole::MappingAmount to MappingRole::MappingMaxValue).
void ReadMappingRole(const ParamAttributes& attributes, int role, ParamDescriptor& d, uint32_t bit)
{
    // An absent role demands nothing. Once the attribute is there, mappable_param and
    // mapping_index are required too, even if its value turns the role off.
    if (!attributes.Has(role))
        return;
    const bool on = attributes.Bool(role);
    d.mMappingRoles.Set(1u << bit, on);
    // Relies on ReadMappingRoles having settled the MappingParam bit before it loops over these
    // roles.
    if (on && (d.mMappingRoles & MappingRole::MappingParam) != 0)
        THROW_CEXCEPTION("Param " + d.mName + " can't have " + Name(kIsMappingParam) + " and " + Name(role) +
                         " at the same time.");
    // Called for its exception; the text is then fetched through BlockIndexed, which must not meet
    // an absent attribute.
    attributes.Required(kMappableParam);
    d.mMappableParamName = attributes.BlockIndexed(kMappableParam);
    attributes.Required(kMappingIndex);
    // Block indexes are replaced first and the result is then evaluated. For a parameter
    // Slot3_Gain, "IDX_Slot - 1" becomes "3 - 1" and gives 2.
    d.mMappingIndex = static_cast<int32_t>(attributes.Expression(attributes.BlockIndexed(kMappingIndex)));
}

// Step 16: macro and hardware-mapping roles.
void ReadMappingRoles(const ParamAttributes& attributes, ParamDescriptor& d)
{
    // The related attributes mapping_param, nb_mapping, mapped_slot and map_assignable are looked
    // at only when mappable itself is present.
    if (attributes.Has(kMappable))
    {
        d.mMappingRoles.Set(MappingRole::Mappable, attributes.Bool(kMappable));
        attributes.Required(kMappingParam);
        d.mMappingParamName = attributes.BlockIndexed(kMappingParam);
        if (attributes.Has(kNbMapping))
        {
            const double count = attributes.Expression(kNbMapping);
            // Zero, negative and NaN counts all become 0, which avoids converting a negative
            // double to an unsigned type. A fraction is cut off, so 2.7 gives 2.
            d.mMappingCount = count > 0.0 ? static_cast<uint64_t>(count) : 0;
        }
        else
        {
            d.mMappingCount = 1;
        }
        // Without the attribute the slot is -1. std::stoi throws its own exception when the
        // resolved text does not begin with a number.
        d.mMappedSlot = attributes.Has(kMappedSlot) ? std::stoi(attributes.BlockIndexed(kMappedSlot)) : -1;
        d.mMappingRoles.Set(MappingRole::MapAssignable,
                            attributes.Has(kMapAssignable) ? attributes.Bool(kMapAssignable) : true);
    }

    if (attributes.Has(kIsMappingParam))
    {
        const bool on = attributes.Bool(kIsMappingParam);
        d.mMappingRoles.Set(MappingRole::MappingParam, on);
        if (on)
        {
            // Sets the two save flags before ReadPersistence runs, so explicit attributes of the
            // element can still change them.
            d.mFlags |= ParamFlags::SavedInState | ParamFlags::SavedInPreset;
            const int32_t none = -1;
            // The default is the four bytes of the integer -1 rather than a float, replacing
            // whatever ReadParamData stored. The byte form also matters to the IsFloat test for
            // macro names below.
            d.mDefaultValue = ParamValue(&none, sizeof none);
        }
        attributes.Required(kMappableParam);
        d.mMappableParamName = attributes.BlockIndexed(kMappableParam);
    }

    // The bit follows from the position: is_mapping_amount_param gives 0 + 3 = 3, and
    // is_mapping_maxvalue_param, five places on, gives 8. Reordering the enumerators or the
    // MappingRole bits would silently set the wrong roles.
    for (int role = kIsMappingAmountParam; role <= kIsMappingMaxValueParam; ++role)
        ReadMappingRole(attributes, role, d, static_cast<uint32_t>(role - kIsMappingAmountParam + 3));

    if (attributes.Has(kIsMacroNameParam))
    {
        d.mMappingRoles.Set(MappingRole::MacroName, attributes.Bool(kIsMacroNameParam));
        // Comes after the mapping roles because it compares with their final bits.
        if ((d.mMappingRoles & MappingRole::MacroName) != 0 &&
            (d.mMappingRoles & (MappingRole::MappingParam | MappingRole::MappingAmount)) != 0)
            THROW_CEXCEPTION("Param " + d.mName + " can't have " + "is_macro_name_param" + " and " +
                             "is_mapping_param" + " or " + "is_mapping_amount_param" + " at the same time.");
        // Depends on ReadParamData having stored the bytes already. The test applies whenever the
        // attribute is present, whatever its value.
        if (d.mDefaultValue.IsFloat())
            THROW_CEXCEPTION(std::string("Parameter with ") + "is_macro_name_param" + " must be a data parameter. " +
                             "(requires attribute " + "datasize" + ")");
    }
}

bool HasItemChildren(const Node& element)
{
    // Either kind of child is enough to make ReadFreshParamTag call ReadParamItems.
    return element.first_node("item") != nullptr || element.first_node("item_list") != nullptr;
}

bool IsStudioOne(const std::string& hostName)
{
    // Searching backwards from position 0 tests for a prefix, so a host name that continues after
    // "Studio One" matches too.
    return hostName.rfind("Studio One", 0) == 0;
}

// Names and texts; the full name becomes the node of the attributes' messages.
void ReadNames(ParamAttributes& attributes, const BlockContext& context, ParamDescriptor& d)
{
    // The name is needed first: later messages, block indexes and the processor name are all built
    // on it.
    const std::string rawName = attributes.Required(kName);
    d.mName = JoinPrefix(context.mNamePrefix, rawName, context.mSeparator);
    // Points at the descriptor's own string, so the descriptor must stay in place and keep its
    // name while the attributes are in use. From here on BlockIndexed works: with the name
    // osc1_gain, "Osc IDX_osc Gain" becomes "Osc 1 Gain".
    attributes.mNodeName = &d.mName;

    // Falls back to the name without its block prefix, since the display prefix is added
    // separately just below.
    std::string displayName = attributes.Has(kDisplayName) ? attributes.BlockIndexed(kDisplayName) : rawName;
    // Joined with a blank, unlike the underscore of the technical names. An empty display name
    // leaves the prefix alone, without a trailing blank.
    if (!context.mDisplayNamePrefix.empty())
        displayName = displayName.empty() ? context.mDisplayNamePrefix : context.mDisplayNamePrefix + " " + displayName;
    d.mDisplayName = std::move(displayName);
    if (attributes.Has(kShortDisplayName))
        d.mShortDisplayName = attributes.BlockIndexed(kShortDisplayName);
    if (attributes.Has(kParentGroupName))
        d.mParentGroupName = attributes.Raw(kParentGroupName);
    if (attributes.Has(kGroupName))
        d.mGroupName = attributes.Raw(kGroupName);
    // The block's group defaults fill in for an attribute that is absent and equally for one that
    // is present but empty.
    if (d.mParentGroupName.empty())
        d.mParentGroupName = context.mParentGroupDefault;
    if (d.mGroupName.empty())
        d.mGroupName = context.mGroupDefault;
    if (attributes.Has(kTextDesc))
        d.mTextDescription = attributes.Raw(kTextDesc);
}

// The processor instance the parameter belongs to.
void ReadProcessorInstance(const ParamAttributes& attributes, const std::string& mainProcessorInstance,
                           ParamDescriptor& d)
{
    std::string processorName;
    // The element's own attribute wins over the main instance. With neither, the parameter would
    // belong nowhere, so reading stops.
    if (attributes.Has(kProcessorInstance))
        processorName = attributes.Raw(kProcessorInstance);
    else if (!mainProcessorInstance.empty())
        processorName = mainProcessorInstance;
    else
        THROW_CEXCEPTION("Attribute (" + Name(kProcessorInstance) + ") required not defined");
    const ProcessorDescriptor& processor = ProcessorDescriptors::GetInstance()->GetDescriptorByName(processorName);
    // An empty name in the returned descriptor is how a failed lookup shows; without the test its
    // id would be stored as if it were valid.
    if (processor.mName.empty())
        THROW_CEXCEPTION("Processor name not defined " + processorName);
    d.mProcessorInstance = processor.mId;
}

// Whether and under which name the engine receives the parameter.
void ReadTransmission(const ParamAttributes& attributes, const BlockContext& context, ParamDescriptor& d)
{
    // For an untransmitted parameter, processor_paramname and updatepresetchangefromengine are not
    // read, and the engine name stays as the fresh descriptor has it.
    if (attributes.Has(kTransmittedToProcessor) && !attributes.Bool(kTransmittedToProcessor))
    {
        d.mTransmission = Transmission::NotTransmitted;
    }
    else
    {
        // Without a name for the engine the full parameter name serves, block prefix included.
        if (!attributes.Has(kProcessorParamName))
            d.mProcessorParamName = d.mName;
        else
        {
            const std::string value = attributes.Raw(kProcessorParamName);
            // The processor prefix has priority, then the block's name prefix, unless the block
            // asks for none. For the value "gain", a processor prefix "voice" gives "voice_gain";
            // without one, a name prefix "osc1" gives "osc1_gain", or plain "gain" under
            // mNoPrefix. The first two assume the separator is on.
            if (!context.mProcessorNamePrefix.empty())
                d.mProcessorParamName = JoinPrefix(context.mProcessorNamePrefix, value, context.mSeparator);
            else if (!context.mNoPrefix)
                d.mProcessorParamName = JoinPrefix(context.mNamePrefix, value, context.mSeparator);
            else
                d.mProcessorParamName = value;
        }
        if (attributes.Has(kUpdatePresetChangeFromEngine))
            d.mUpdatePresetChangeFromEngine = attributes.Bool(kUpdatePresetChangeFromEngine);
    }
}

// Routing to the pre-processor and the slot transitions.
void ReadPreProcessorRouting(const ParamAttributes& attributes, ParamDescriptor& d)
{
    const std::string& name = d.mName;
    // Taken once from what ReadTransmission decided; the steps below may change mTransmission but
    // do not turn it into NotTransmitted.
    const bool notTransmitted = d.mTransmission == Transmission::NotTransmitted;
    if (attributes.Has(kPreprocessor))
    {
        // The mere presence of the attribute is refused on an untransmitted parameter, so
        // preprocessor="0" throws as well.
        if (notTransmitted)
            THROW_CEXCEPTION(name + ": `preprocessor` param MUST have transmittedtoprocessor=\"1\"");
        if (attributes.Bool(kPreprocessor))
            d.mTransmission = Transmission::ToPreProcessor;
    }
    if (attributes.Has(kSharedByPreAndProcessor))
    {
        if (notTransmitted)
            THROW_CEXCEPTION(name + ": `shared_by_pre_and_processor` param MUST have transmittedtoprocessor=\"1\"");
        if (attributes.Bool(kSharedByPreAndProcessor))
        {
            // Works because the preprocessor attribute has been applied just above; in the other
            // order Shared would be overwritten without a message.
            if (d.mTransmission == Transmission::ToPreProcessor)
                THROW_CEXCEPTION(name + ": `shared_by_pre_and_processor=\"1\"` and `processor=\"1\"` are exclusive");
            d.mTransmission = Transmission::Shared;
        }
    }
    if (attributes.Has(kSendToPreproDuringTransition))
    {
        // Needs the final route, hence its place after both routing attributes. The route is
        // demanded even when the value is 0.
        if (d.mTransmission != Transmission::ToPreProcessor && d.mTransmission != Transmission::Shared)
            THROW_CEXCEPTION(name +
                             ": `send_to_prepro_during_transition=\"1\"` requires to have `preprocessor=\"1\"` or "
                             "`shared_by_pre_and_processor=\"1\"`");
        d.mSendToPreProDuringTransition = attributes.Bool(kSendToPreproDuringTransition);
    }
    if (attributes.Has(kTriggerTransition))
    {
        // Any of the transmitted routes will do here, including the plain one to the processor.
        if (d.mTransmission == Transmission::NotTransmitted)
            THROW_CEXCEPTION(name + ": `trigger_transition=\"1\"` requires to be sent to processor or preprocessor");
        d.mTriggerTransition = attributes.Bool(kTriggerTransition);
    }
}

// Single id, host order and host automation (the last two for host parameters only).
void ReadHostFacts(const ParamAttributes& attributes, bool vstList, ParamDescriptor& d)
{
    const std::string& name = d.mName;
    // The offset of -1 turns a block number counted from 1 into an id counted from 0: "IDX_osc" on
    // osc1_gain gives 0.
    if (attributes.Has(kSingleId))
        d.mSingleId = std::stoi(attributes.BlockIndexed(kSingleId, -1));
    if (attributes.Has(kHostOrder))
    {
        if (!vstList)
            THROW_CEXCEPTION("Internal parameter " + name + " can't have a host order.");
        const double order = attributes.Expression(kHostOrder);
        // Written as a negation so that NaN is refused too. Fractions are cut off afterwards: 12.9
        // is stored as 12.
        if (!(order >= 0.0 && order < 1e6))
            THROW_CEXCEPTION(name + ": `host_order` must be a number from 0 to 999999");
        d.mHostOrder = static_cast<int32_t>(order);
    }
    if (attributes.Has(kHostAutomation))
    {
        // Presence alone is an error for an internal parameter, whichever value the flag has.
        if (!vstList)
            THROW_CEXCEPTION("Internal parameter " + name + " can't have a host automation flag.");
        d.mHostAutomation = attributes.Bool(kHostAutomation);
    }
}

// MIDI assignment: host parameters, and internal ones where the list allows it.
void ReadMidiAssignment(const ParamAttributes& attributes, bool vstList, bool allowAssignableInternal,
                        bool midiAssignableByDefault, ParamDescriptor& d)
{
    const std::string& name = d.mName;
    if (vstList || allowAssignableInternal)
    {
        // The element's own attribute overrides the default handed in by the caller.
        const bool assignable = attributes.Has(kMidiAssignable) ? attributes.Bool(kMidiAssignable)
                                                                : midiAssignableByDefault;
        SetBit(d.mFlags, ParamFlags::MidiAssignable, assignable);
    }
    else
    {
        // Where assignment is not allowed, even midiassignable="0" is refused; leaving the
        // attribute out is the one accepted form.
        if (attributes.Has(kMidiAssignable))
            THROW_CEXCEPTION("An internal parameter cannot be midiassignable : " + name);
        d.mFlags &= ~ParamFlags::MidiAssignable;
    }
    if (attributes.Has(kMidiPrefixName))
        d.mMidiPrefixName = attributes.Raw(kMidiPrefixName);
}

// Default and reset values.
void ReadDefaults(const ParamAttributes& attributes, ParamDescriptor& d)
{
    const std::string& name = d.mName;
    // Together with the next test, it lets at most one of the three default attributes through, so
    // the order of the branches below does not matter.
    if (attributes.Has(kDefaultValNorm) && attributes.Has(kDefaultValNormEval))
        THROW_CEXCEPTION("Param " + name + ": can't have both defaultvalnorm and defaultvalnormeval.");
    if (attributes.Has(kDefaultValMapped) && (attributes.Has(kDefaultValNorm) || attributes.Has(kDefaultValNormEval)))
        THROW_CEXCEPTION("Param " + name + ": can't have both defaultvalnorm and defaultvalmapped.");
    // Stays empty when no default attribute is given, which preserves the bytes stored by
    // ReadParamData or ReadMappingRoles. A mapped default is converted with d.mMapping, so
    // ReadParamMapping has to run before this function.
    std::optional<float> defaultValue;
    if (attributes.Has(kDefaultValNorm))
        defaultValue = attributes.Float(kDefaultValNorm);
    else if (attributes.Has(kDefaultValNormEval))
        defaultValue = static_cast<float>(attributes.Expression(kDefaultValNormEval));
    else if (attributes.Has(kDefaultValMapped))
        defaultValue = d.mMapping.ValueToNormalized(attributes.Float(kDefaultValMapped));
    // The reset value follows the default unless resetvalnorm overrides it below. A defaultvalnorm
    // of 0.5 resets to 0.5; with resetvalnorm="0" added, the default stays 0.5 and the reset value
    // is 0.
    if (defaultValue)
    {
        d.mDefaultValue = ParamValue(*defaultValue);
        d.mResetValue = *defaultValue;
    }
    if (attributes.Has(kResetable))
        d.mResetable = attributes.Bool(kResetable);
    if (attributes.Has(kResetValNorm))
        d.mResetValue = attributes.Float(kResetValNorm);
}

// The VST flags, exclusive of one another; internal parameters have none.
void ReadVstFlags(const ParamAttributes& attributes, bool vstList, const std::string& hostName, ParamDescriptor& d)
{
    const std::string& name = d.mName;
    int flagCount = 0;
    // Counts presence, not value, for these five: vstnoflag and bypass together are refused before
    // their values are looked at.
    for (int flag : {kVstNoFlag, kBypass, kMidiCc, kIsMeterValue, kIsProgramChange})
        flagCount += attributes.Has(flag) ? 1 : 0;
    // automatable takes part in the count only with the value 1, so automatable="0" may stand
    // beside one of the others.
    if (attributes.Has(kAutomatable) && std::atoi(attributes.Raw(kAutomatable).c_str()) == 1)
        ++flagCount;
    if (flagCount > 1)
        THROW_CEXCEPTION("Attributes " + Name(kVstNoFlag) + ", " + Name(kBypass) + ", " + Name(kAutomatable) + ", " +
                         Name(kMidiCc) + ", and " + Name(kIsProgramChange) + " are exclusive.");
    if (!vstList)
    {
        if (flagCount > 0)
            THROW_CEXCEPTION("Internal parameter " + name + " can't have vst flags.");
        d.mVstFlags = 0;
    }
    if (attributes.Has(kVstNoFlag))
    {
        // Only "1" is accepted, because leaving the attribute out already says the opposite.
        if (attributes.Raw(kVstNoFlag) != "1")
            THROW_CEXCEPTION("Useless parameters vstnoflag");
        d.mVstFlags = 0;
    }
    if (attributes.Has(kBypass))
    {
        if (attributes.Raw(kBypass) != "1")
            THROW_CEXCEPTION("Useless parameters bypass");
        // A bypass parameter can also be automated, so it gets both flags.
        d.mVstFlags = VstFlags::Bypass | VstFlags::CanAutomate;
    }
    if (attributes.Has(kAutomatable))
    {
        // A value other than 0 changes nothing and is merely logged. The value 0 removes just the
        // CanAutomate bit in Studio One, whereas in other hosts the flags are replaced by
        // ReadOnly.
        const int automatable = static_cast<int>(attributes.Expression(kAutomatable));
        if (automatable != 0)
            CLOG("description", LogLevel::Notice, "Useless parameters CanAutomate for param ", name);
        else if (IsStudioOne(hostName))
            d.mVstFlags &= ~VstFlags::CanAutomate;
        else
            d.mVstFlags = VstFlags::ReadOnly;
    }
    if (attributes.Has(kMidiCc))
    {
        // Just "0" is refused here; other texts count as on.
        if (attributes.Raw(kMidiCc) == "0")
            THROW_CEXCEPTION("Useless parameters IsMidiCCHelper");
        d.mVstFlags = VstFlags::MidiCcHelper;
    }
    if (attributes.Has(kIsMeterValue))
    {
        if (attributes.Raw(kIsMeterValue) == "0")
            THROW_CEXCEPTION("Useless parameters metervalue");
        d.mVstFlags = VstFlags::ReadOnly | VstFlags::MeterValue;
        // A meter value is kept out of state and preset. ReadPersistence runs later, so an
        // explicit savedinstate or savedinpreset can still turn saving on again.
        d.mFlags |= ParamFlags::NotSetModified;
        d.mFlags &= ~(ParamFlags::SavedInState | ParamFlags::SavedInPreset);
    }
    // Unlike the flags above, a value of 0 is allowed and leaves the flags untouched.
    if (attributes.Has(kIsProgramChange) && attributes.Bool(kIsProgramChange))
        d.mVstFlags = VstFlags::ProgramChange;

    if (attributes.Has(kUnit))
    {
        const std::string_view unit = xml_tools::ValueOf(*attributes.Get(kUnit));
        // The word noUnit removes the unit; an absent attribute leaves the descriptor's unit
        // alone.
        if (unit == "noUnit")
            d.mUnit.clear();
        else
            d.mUnit.assign(unit);
    }
}

// Where the value is saved and how its changes count.
void ReadPersistence(const ParamAttributes& attributes, ParamDescriptor& d)
{
    // The steps go from the general attributes to the specific ones, and later ones win. With
    // savedinpreffile="1" the state flag is cleared, but savedinstate="1" on the same element sets
    // it again further down.
    if (attributes.Has(kSavedInPrefFile))
    {
        if (attributes.ConstantBool(kSavedInPrefFile))
        {
            d.mFlags |= ParamFlags::SavedInPrefFile | ParamFlags::NotSetModified;
            d.mFlags &= ~(ParamFlags::SavedInState | ParamFlags::SavedInPreset);
        }
        else
        {
            // Takes back this one bit only; the state and preset flags and NotSetModified are not
            // touched.
            d.mFlags &= ~ParamFlags::SavedInPrefFile;
        }
    }
    if (attributes.Has(kNotSetModified))
    {
        if (attributes.ConstantBool(kNotSetModified))
        {
            d.mFlags |= ParamFlags::NotSetModified;
            d.mFlags &= ~(ParamFlags::SavedInState | ParamFlags::SavedInPreset);
        }
        else
        {
            d.mFlags &= ~ParamFlags::NotSetModified;
        }
    }
    // Flags that map one attribute to one bit and may be tied to numeric constants. They follow
    // the two blocks above so that an explicit value overrides what those blocks imply.
    const std::pair<int, uint32_t> constantFlags[] = {
        {kSavedInState, ParamFlags::SavedInState},
        {kSavedInPreset, ParamFlags::SavedInPreset},
        {kSavedInPresetIfUserChangeMacro, ParamFlags::SavedInPresetIfUserChangeMacro},
        {kHistoryIgnoreFromUI, ParamFlags::HistoryIgnoreFromUI},
        {kHistoryIgnoreFromProcessor, ParamFlags::HistoryIgnoreFromProcessor},
    };
    for (const auto& [index, mask] : constantFlags)
        if (attributes.Has(index))
            SetBit(d.mFlags, mask, attributes.ConstantBool(index));
    // This bit has to be final before ReadSaveLoadOptions, which checks it against the optimised
    // loading.
    if (attributes.Has(kIgnoreOnLoad))
        SetBit(d.mFlags, ParamFlags::IgnoreOnLoad, attributes.Bool(kIgnoreOnLoad));
    if (attributes.Has(kResetOnLoad))
        SetBit(d.mFlags, ParamFlags::ResetOnLoad, attributes.Bool(kResetOnLoad));

    if (attributes.Has(kEngineListener))
        d.mEngineListener = attributes.Bool(kEngineListener);
    if (attributes.Has(kCanLoseMessageFromProcessor))
        d.mCanLoseMessageFromProcessor = attributes.Bool(kCanLoseMessageFromProcessor);
}

// Optimised save and load, stream values and the mono hiding.
void ReadSaveLoadOptions(const ParamAttributes& attributes, ParamDescriptor& d)
{
    const std::string& name = d.mName;
    // Tests the flag rather than the attribute, so ignoreonload="0" raises no conflict.
    // ReadPersistence must have run before.
    const bool ignoredOnLoad = (d.mFlags & ParamFlags::IgnoreOnLoad) != 0;
    // Worded only when it is thrown.
    const auto loadConflict = [&name] {
        return name + ": Can't have " + Name(kOptimizeLoad) + " and " + Name(kIgnoreOnLoad) + " on a parameter.";
    };
    // The combined attribute excludes the two single ones by presence, so there is no question of
    // which value wins.
    if (attributes.Has(kOptimizeSaveLoad))
    {
        if (attributes.Has(kOptimizeSave))
            THROW_CEXCEPTION(name + ": Can't have " + Name(kOptimizeSave) + " if " + Name(kOptimizeSaveLoad) +
                             " is present.");
        if (attributes.Has(kOptimizeLoad))
            THROW_CEXCEPTION(name + ": Can't have " + Name(kOptimizeLoad) + " if " + Name(kOptimizeSaveLoad) +
                             " is present.");
        if (ignoredOnLoad)
            THROW_CEXCEPTION(loadConflict());
        // The mask holds both bits, so one value switches saving and loading together.
        SetBit(d.mFlags, ParamFlags::OptimizeSave | ParamFlags::OptimizeLoad, attributes.Bool(kOptimizeSaveLoad));
    }
    else
    {
        if (attributes.Has(kOptimizeSave))
            SetBit(d.mFlags, ParamFlags::OptimizeSave, attributes.Bool(kOptimizeSave));
        if (attributes.Has(kOptimizeLoad))
        {
            // The conflict depends on optimizeload being present, not on its value:
            // optimizeload="0" on a parameter ignored on load throws as well.
            if (ignoredOnLoad)
                THROW_CEXCEPTION(loadConflict());
            SetBit(d.mFlags, ParamFlags::OptimizeLoad, attributes.Bool(kOptimizeLoad));
        }
    }

    if (attributes.Has(kStream))
    {
        d.mIsStream = true;
        // std::stoi throws its own exception when the text does not begin with a number. The flags
        // cleared below were decided in ReadPersistence, so this step has to follow it to override
        // explicit save attributes.
        d.mStreamSize = std::stoi(attributes.Raw(kStream));
        // A stream's value is a key of this process's stream registry: never saved, never restored.
        d.mFlags &= ~(ParamFlags::SavedInState | ParamFlags::SavedInPreset | ParamFlags::SavedInPrefFile |
                      ParamFlags::SavedInPresetIfUserChangeMacro);
    }
    if (attributes.Has(kHideOnMono))
        SetBit(d.mFlags, ParamFlags::HideOnMono, attributes.Bool(kHideOnMono));
}

// Audio sample objects and paths, the RPN scale and the MIDI flags.
void ReadSampleAndMidiOptions(const ParamAttributes& attributes, ParamDescriptor& d)
{
    const std::string& name = d.mName;
    if (attributes.Has(kIsAudioSampleObject) && attributes.Bool(kIsAudioSampleObject))
    {
        // The serialized sample has no fixed length, so the variable size flag is set here without
        // a variablesize attribute.
        d.mFlags |= ParamFlags::AudioSampleObject | ParamFlags::VariableSize;
        // The same rule as for other parameters of variable size, repeated because ReadParamData
        // does not see the flag set here.
        if (d.mTransmission != Transmission::NotTransmitted)
            THROW_CEXCEPTION(name +
                             ": audio sample object param MUST have processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\"");
        const bool hasPath = attributes.Has(kDefaultSamplePath);
        const ContentLoader::AudioSampleSerializer& serializer = ContentLoader::GetAudioSampleSerializer();
        // The serializer has to be installed through GetAudioSampleSerializer before the first
        // sample object is read; an empty one cannot be called.
        if (!serializer)
            THROW_CEXCEPTION(name + ": audio sample objects are not available.");
        // With a path the second argument is 0; without one the serializer gets an empty path and
        // -1.
        const std::string bytes = serializer(hasPath ? attributes.Raw(kDefaultSamplePath) : std::string(),
                                             hasPath ? 0 : -1);
        // Runs after ReadDefaults and so replaces a default or data buffer given by other
        // attributes.
        d.mDefaultValue = ParamValue(bytes.data(), bytes.size());
    }
    else if (attributes.Has(kIsAudioSamplePath) && attributes.Bool(kIsAudioSamplePath))
    {
        // Checked in this branch only, where the element is a path and not a sample object.
        if (attributes.Has(kDefaultSamplePath))
            THROW_CEXCEPTION(name +
                             ": default_sample_path must be on the audio_sample_object, not on the audio_sample_path.");
        d.mFlags |= ParamFlags::AudioSamplePath;
        // The default of a path parameter is a fixed block of 260 zero bytes, which likewise
        // replaces earlier defaults.
        const std::vector<uint8_t> zeros(260, 0);
        d.mDefaultValue = ParamValue(zeros.data(), zeros.size());
    }

    if (attributes.Has(kRpnScaleFactor))
    {
        const float factor = attributes.Float(kRpnScaleFactor);
        // A factor of zero is ignored and the descriptor keeps the factor it has.
        if (factor != 0.0f)
            d.mRpnScaleFactor = factor;
    }
    if (attributes.Has(kRealtimeMidi))
        SetBit(d.mFlags, ParamFlags::RealtimeMidi, attributes.ConstantBool(kRealtimeMidi));
    if (attributes.Has(kParamTransferTarget))
        SetBit(d.mFlags, ParamFlags::ParamTransferTarget, attributes.ConstantBool(kParamTransferTarget));
}

// The value-mapping attributes of the element.
ContentLoader::MappingAttributes MappingAttributesOf(const Node& element, const ParamAttributes& attributes)
{
    // Reuses the pointers gathered by ParamAttributes instead of walking the element again, as
    // ReadMappingAttributes does for <mapping> children. Absent attributes stay null, which
    // MakeMappingFromAttributes expects.
    ContentLoader::MappingAttributes mapping;
    mapping.mElementName = std::string(xml_tools::NameOf(element));
    mapping.mMapping = attributes.Get(kMapping);
    mapping.mMin = attributes.Get(kMappingMin);
    mapping.mMax = attributes.Get(kMappingMax);
    mapping.mPrecision = attributes.Get(kMappingPrecision);
    mapping.mPrecisionFineTune = attributes.Get(kMappingPrecisionFinetune);
    mapping.mFlipped = attributes.Get(kMappingFlipped);
    mapping.mTable = attributes.Get(kMappingTable);
    return mapping;
}
} // namespace

ContentLoader::AudioSampleSerializer& ContentLoader::GetAudioSampleSerializer()
{
    // One instance for the whole process, returned by reference so that the program can assign it.
    // It is empty until then, and no lock guards a later assignment.
    static AudioSampleSerializer serializer;
    return serializer;
}

// Entry for callers that pass a descriptor used before. The reset matters because the steps leave
// fields alone when their attribute is absent, so values of the previous parameter would otherwise
// survive.
void ContentLoader::ReadParamTag(ParamDescriptor& descriptor, const Node& element, Constants& constants, bool vstList,
                                 const std::string& hostName, const BlockContext* block,
                                 const std::string& mainProcessorInstance, bool allowAssignableInternal,
                                 bool midiAssignableByDefault)
{
    descriptor = ParamDescriptor();
    ReadFreshParamTag(descriptor, element, constants, vstList, hostName, block, mainProcessorInstance,
                      allowAssignableInternal, midiAssignableByDefault);
}

// Expects a default-constructed descriptor and fills it in a fixed order, since most steps read
// what earlier ones wrote. An exception leaves the descriptor partly filled.
void ContentLoader::ReadFreshParamTag(ParamDescriptor& d, const Node& element, Constants& constants, bool vstList,
                                      const std::string& hostName, const BlockContext* block,
                                      const std::string& mainProcessorInstance, bool allowAssignableInternal,
                                      bool midiAssignableByDefault)
{
    // A parameter outside a block passes null and gets the context of the top level.
    const BlockContext& context = block ? *block : BlockContext::Top();
    ParamAttributes attributes(element, constants);

    ReadNames(attributes, context, d);
    ReadProcessorInstance(attributes, mainProcessorInstance, d);
    ReadTransmission(attributes, context, d);
    ReadPreProcessorRouting(attributes, d);
    // Item children are read for ordinary parameters only; when the parameter holds bytes they are
    // skipped without a message.
    if (!ReadParamData(attributes, d, vstList) && HasItemChildren(element))
        ReadParamItems(element, constants, d);
    ReadHostFacts(attributes, vstList, d);
    ReadMidiAssignment(attributes, vstList, allowAssignableInternal, midiAssignableByDefault, d);
    ReadMappingRoles(attributes, d);
    // Has to precede ReadDefaults, which converts defaultvalmapped with the mapping found here.
    ReadParamMapping(element, MappingAttributesOf(element, attributes), d, constants);
    ReadDefaults(attributes, d);
    ReadVstFlags(attributes, vstList, hostName, d);
    // Follows the VST flags so that explicit save attributes override those implied by a meter
    // value, and precedes the options below, which depend on its IgnoreOnLoad bit.
    ReadPersistence(attributes, d);
    ReadSaveLoadOptions(attributes, d);
    ReadSampleAndMidiOptions(attributes, d);
}

void ContentLoader::MakeProgramChangeDescriptor(ParamDescriptor& descriptor, InstrumentParamDesc& list, int n)
{
    // Builds the descriptor from scratch, without an XML element, so nothing of its former content
    // remains.
    descriptor = ParamDescriptor();
    descriptor.mDefaultValue = ParamValue(0.0f);
    descriptor.mVstFlags = VstFlags::ProgramChange;
    descriptor.mTransmission = Transmission::NotTransmitted;
    // Assigned, not added: the flags a fresh descriptor starts with are replaced, leaving
    // IgnoreOnLoad alone.
    descriptor.mFlags = ParamFlags::IgnoreOnLoad;
    descriptor.mIsDiscrete = true;
    // The list creates the item list for this descriptor, and the returned reference is filled in
    // place with the 128 texts "0" to "127".
    ItemList& items = list.NewItemListFor(descriptor);
    items.mTexts.reserve(128);
    for (int i = 0; i < 128; ++i)
        items.mTexts.push_back(std::to_string(i));
    // For n = 3 both names become "VST_ProgramChange_3", so n has to differ between descriptors
    // for the names to be distinct.
    descriptor.mDisplayName = "VST_ProgramChange_" + std::to_string(n);
    descriptor.mName = descriptor.mDisplayName;
}

// Replaces each "IDX_" plus block name by the number that follows this block name in the full
// parameter name, with the offset added. "IDX_osc" for osc2_gain gives "2", or "1" with an offset
// of -1. A text without the marker comes back unchanged.
std::string ContentLoader::ResolveBlockIndices(const std::string& text, const std::string& fullName, int offset)
{
    static constexpr std::string_view kMarker = "IDX_";
    std::string work = text;
    size_t p = work.find(kMarker);
    while (p != std::string::npos)
    {
        const size_t start = p + kMarker.size();
        const size_t next = work.find(kMarker, start);
        // The block name ends at the next marker, at an underscore or blank, or at the end of the
        // text, whichever is first. A search that finds nothing returns npos, the largest value,
        // so the size of the text then decides.
        const size_t stop = std::min({next, work.find_first_of("_ ", start), work.size()});
        const std::string block = work.substr(start, stop - start);
        if (block.empty())
            THROW_CEXCEPTION("Empty block name in '" + text + "' for parameter " + fullName);

        // Looks for an occurrence followed by a digit or by the end of the name. In oscmix_osc2
        // the block osc is passed over at position 0, where an m follows, and accepted at position
        // 7.
        size_t at = fullName.find(block);
        while (at != std::string::npos)
        {
            const size_t after = at + block.size();
            if (after == fullName.size() || std::isdigit(static_cast<unsigned char>(fullName[after])))
                break;
            at = fullName.find(block, after);
        }
        // Distinct from the error below: here the block does not occur in a usable place, whereas
        // a block at the very end of the name is found but has no digits.
        if (at == std::string::npos)
            THROW_CEXCEPTION("Couldn't find idx in block " + block + " for parameter " + fullName);
        // Takes the whole run of digits, so osc12 yields 12 and not 1.
        size_t digitsEnd = at + block.size();
        while (digitsEnd < fullName.size() && std::isdigit(static_cast<unsigned char>(fullName[digitsEnd])))
            ++digitsEnd;
        const std::string digits = fullName.substr(at + block.size(), digitsEnd - at - block.size());
        int32_t index = 0;
        try
        {
            if (digits.empty())
                throw std::invalid_argument("empty");
            index = std::stoi(digits);
        }
        catch (const std::logic_error&)
        {
            // Catches the empty case thrown above as well as a number too large for int, since
            // std::out_of_range is a logic_error too, and words both with the parameter's name.
            THROW_CEXCEPTION("Bad block index for parameter " + fullName + ": " + digits);
        }
        // Added in 64 bits, so an index at the limit of int32_t cannot overflow with the offset.
        const std::string replacement = std::to_string(static_cast<int64_t>(index) + offset);
        work.replace(p, kMarker.size() + block.size(), replacement);
        if (next == std::string::npos)
            break;
        // The replacement has shifted the rest of the text, so the position found before it is
        // corrected. In "IDX_osc_IDX_lfo" the second marker is at 8; with "osc" replaced by "2" it
        // moves to 8 - 7 + 1 = 2, as in "2_IDX_lfo". Digits just inserted are not searched again.
        p = next - (kMarker.size() + block.size()) + replacement.size();
    }
    return work;
}

void ContentLoader::InstallParamElementReaders(ElementReaders& readers)
{
    // Installs the functions through which the element reader reaches this code. The helper
    // supplies the settings of the list being read, and the loader supplies the host name.
    readers.readParam = [](ContentLoader& loader, const Node& element, Constants& constants,
                           ParametersParsingHelper& helper, const BlockContext* block) {
        // New for each element, so the variant without a reset can be called directly.
        ParamDescriptor descriptor;
        ReadFreshParamTag(descriptor, element, constants, helper.mVstList, loader.GetHostName(), block,
                          helper.mMainProcessorInstance, helper.mAllowAssignableInternal,
                          helper.mMidiAssignableByDefault);
        // Logged only; the parameter is still inserted like the others.
        if (descriptor.mName == "PluginEnabled")
            CLOG("description", LogLevel::Warning,
                 "Deprecated mandatory parameter PluginEnabled found in xml parameters file, consider removing it.");
        // Has to come before the insertion, which moves the descriptor's content away.
        helper.OnParamTagRead(descriptor, element);
        helper.InsertDescriptor(std::move(descriptor));
    };
    readers.readItemLists = [](ContentLoader&, const Node& root, Constants& constants) {
        ReadItemLists(root, constants, false);
    };
    // The loader argument is unused because the tables go into the descriptor set reached through
    // constants.
    readers.readMappingTables = [](ContentLoader&, const Node& root, Constants& constants) {
        ReadMappingTables(root, constants);
    };
}
} // namespace WrapperLib
