#pragma once
// The instrument description reader: fills the instrument's parameter descriptors and the processor table
// from the description XML, once per process and path.
#include "basictools/MultiThreadLoader.h"
#include "basictools/PotardMapper.h"
#include "basictools/StringConstants.h"
#include "basictools/xml_tools.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace WrapperLib
{
// The naming context that parameter blocks hand to the parameters inside them (null at section level).
struct BlockContext;

class ContentLoader : public Velmora::MultiThreadLoader
{
public:
    // Included files nest at most this deep.
    static constexpr int kMaxIncludeDepth = 32;
    // Blocks nest at most this deep.
    static constexpr int kMaxBlockDepth = 32;
    // A parameter list holds at most this many parameters: their ids must stay inside the slot's range.
    static constexpr size_t kMaxParamsPerList = kParamSlotStride;
    // An item list (a numeric run, or a list built from items, runs and other lists) holds at most this many.
    static constexpr uint64_t kMaxListItems = 1000000;

    // The shared state of every reading pass.
    struct Constants
    {
        std::unordered_map<std::string, ItemList*> mItemLists;
        std::unordered_map<std::string, double> mNumericConstants;
        stlutils::StringConstantMap mStringConstants;
        std::map<std::filesystem::path, std::unique_ptr<xml_tools::XmlDocument>> mIncludedFiles;
        // The file whose elements are being read.
        std::filesystem::path mCurrentFilePath;
        InstrumentParamDesc* mDescriptor = nullptr;
        ContentLoader* mOwner = nullptr;
        // How many included files are being read now.
        int mIncludeDepth = 0;
        // How many blocks are being expanded or counted now.
        int mBlockDepth = 0;
    };

    // Makes an included file the current file while it is read; restores the previous one on exit.
    class IncludedFileScope
    {
    public:
        IncludedFileScope(Constants& constants, const std::filesystem::path& path);
        ~IncludedFileScope();
        IncludedFileScope(const IncludedFileScope&) = delete;
        IncludedFileScope& operator=(const IncludedFileScope&) = delete;

    private:
        Constants& mConstants;
        std::filesystem::path mPrevious;
    };

    // Handed to the parameter readers of one read: inserts descriptors into the current list.
    class ParametersParsingHelper
    {
    public:
        ParametersParsingHelper(InstrumentParamDesc& descriptor, bool vstList, bool primary,
                                bool allowAssignableInternal, bool midiAssignableByDefault);
        virtual ~ParametersParsingHelper();
        // Called for every parameter read from a `param` element, before it is inserted.
        virtual void OnParamTagRead(ParamDescriptor& descriptor, const xml_tools::Node& element);

        // Appends to the VST list (automatable ones first) or the internal list; an empty display name
        // takes the name.
        void InsertDescriptor(ParamDescriptor&& descriptor);
        void InsertDescriptorCopy(const ParamDescriptor& descriptor);
        // The next VST index becomes the first MIDI CC helper.
        void SetFirstMidiCcHelperIndex();

        InstrumentParamDesc* mDescriptor;
        bool mVstList;
        bool mAllPreviousAutomatable = true;
        bool mPrimary;
        bool mAllowAssignableInternal;
        bool mMidiAssignableByDefault;
        std::string mMainProcessorInstance;

    private:
        void PrepareInsert(ParamDescriptor& descriptor, uint32_t& index);
    };

    // The readers of the elements inside the parameter sections and at the root. A missing reader for an
    // element the file holds fails the read; the reserved-parameter passes and the mandatory check are
    // skipped when none is installed.
    struct ElementReaders
    {
        using SectionReader = std::function<void(ContentLoader&, const xml_tools::Node&, Constants&,
                                                 ParametersParsingHelper&, const BlockContext*)>;
        using SectionCounter = std::function<size_t(ContentLoader&, const xml_tools::Node&, Constants&)>;
        using RootReader = std::function<void(ContentLoader&, const xml_tools::Node&, Constants&)>;

        // One `param` element: reads it into a descriptor and inserts it through the helper.
        SectionReader readParam;
        SectionReader readBlock;
        SectionReader readXmlFileParameters;
        // Parameters a `block` or `xmlfile_parameters` element will produce (0 when not installed).
        SectionCounter countBlock;
        SectionCounter countXmlFileParameters;
        // The root's `item_list` and `mapping-table` elements.
        RootReader readItemLists;
        RootReader readMappingTables;
        std::function<bool(ContentLoader&, ParametersParsingHelper&, bool primary)> initVstReservedParameters;
        std::function<bool(ContentLoader&, ParametersParsingHelper&)> initInternalReservedParameters;
        std::function<bool(ContentLoader&)> checkMandatoryParameters;
    };

    // The readers new loaders start with.
    static ElementReaders& DefaultElementReaders();

    ContentLoader(int32_t instrumentId, bool primary, std::vector<std::string> midiControllerNames);
    ~ContentLoader() override;

    // Runs the read once per path and process; argument of LoadXml: a `const std::string*` host name.
    LoadStatus Load(const std::string& path, const std::string& hostName);
    virtual LoadStatus ReadContent(const std::string& hostName);
    virtual MappingTools::PotardMapper CreateMapping(const std::string& mappingName, Constants& constants);
    virtual void OnMappingTablesRead(Constants& constants);
    virtual void OnConstantsRead(std::unordered_map<std::string, double>& numericConstants);
    virtual std::unique_ptr<ParametersParsingHelper> CreateParsingHelper(InstrumentParamDesc& descriptor, bool vstList,
                                                                         bool primary, bool allowAssignableInternal,
                                                                         bool midiAssignableByDefault);

    // The file named by the element's "filename" (relative to the current file's folder), loaded once per
    // read; outPath receives its canonical path. Nesting deeper than kMaxIncludeDepth throws CException.
    static const xml_tools::XmlDocument& IncludeXmlFile(const xml_tools::Node& element, Constants& constants,
                                                        std::filesystem::path& outPath);
    // The first `constants` child of the element; false after an unsupported child.
    static bool ParseConstants(const xml_tools::Node& element, Constants& constants);
    // The condition of an `if` element: true for 1, false for 0; anything else throws.
    static bool EvaluateIfCondition(const xml_tools::Node& ifElement, const Constants& constants);

    void ReadProcessor(const xml_tools::Node& processor, bool single);
    void ReadParameterLists(const xml_tools::Node& root);
    size_t CountParams(const xml_tools::Node& section, Constants& constants);
    size_t CountIf(const xml_tools::Node& ifElement, Constants& constants);
    void ReadParamList(const xml_tools::Node& section, Constants& constants, ParametersParsingHelper& helper);
    void ReadAndInsertParamsTags(const xml_tools::Node& parent, Constants& constants, ParametersParsingHelper& helper,
                                 const BlockContext* block);
    void ReadIfInParams(const xml_tools::Node& ifElement, Constants& constants, ParametersParsingHelper& helper,
                        const BlockContext* block);
    void ReadIfInItemList(const xml_tools::Node& ifElement, Constants& constants,
                          const std::function<void(const xml_tools::Node&)>& readItems);
    void ReadItemLists(const xml_tools::Node& root);
    void ReadMappingTables(const xml_tools::Node& root);
    bool InitVstReservedParameters(ParametersParsingHelper& helper, bool primary);
    bool InitInternalReservedParameters(ParametersParsingHelper& helper);
    bool CheckVelmoraMandatoryParameterDescriptors();

    // ---- `param` elements ----

    // Reads one `param` element into the descriptor (reset first). Rule violations throw CException.
    static void ReadParamTag(ParamDescriptor& descriptor, const xml_tools::Node& element, Constants& constants,
                             bool vstList, const std::string& hostName, const BlockContext* block,
                             const std::string& mainProcessorInstance, bool allowAssignableInternal,
                             bool midiAssignableByDefault);
    // The same into a descriptor as a default ParamDescriptor() leaves it (no reset).
    static void ReadFreshParamTag(ParamDescriptor& descriptor, const xml_tools::Node& element, Constants& constants,
                                  bool vstList, const std::string& hostName, const BlockContext* block,
                                  const std::string& mainProcessorInstance, bool allowAssignableInternal,
                                  bool midiAssignableByDefault);
    // The built-in "VST_ProgramChange_<n>" parameter with 128 items owned by list.
    static void MakeProgramChangeDescriptor(ParamDescriptor& descriptor, InstrumentParamDesc& list, int n);
    // Each "IDX_<block>" of text replaced by that block's index in fullName, plus offset.
    static std::string ResolveBlockIndices(const std::string& text, const std::string& fullName, int offset);
    // Encodes the default value of an audio-sample object parameter (path, index); installed by the samples
    // code. Without one such a parameter fails the read.
    using AudioSampleSerializer = std::function<std::string(const std::string& path, int32_t index)>;
    static AudioSampleSerializer& GetAudioSampleSerializer();

    // ---- Value mappings ----

    // The mapping attributes of a `param` or `mapping` element (null when absent).
    struct MappingAttributes
    {
        std::string mElementName;
        const xml_tools::Attribute* mMapping = nullptr;
        const xml_tools::Attribute* mMin = nullptr;
        const xml_tools::Attribute* mMax = nullptr;
        const xml_tools::Attribute* mPrecision = nullptr;
        const xml_tools::Attribute* mPrecisionFineTune = nullptr;
        const xml_tools::Attribute* mFlipped = nullptr;
        const xml_tools::Attribute* mTable = nullptr;
    };
    static void ReadMappingTables(const xml_tools::Node& root, Constants& constants);
    static std::optional<MappingTools::PotardMapper>
    ReadMappingAttributes(const xml_tools::Node& element, const std::string& paramName, Constants& constants);
    // No value when the set names no mapping.
    static std::optional<MappingTools::PotardMapper>
    MakeMappingFromAttributes(const MappingAttributes& attributes, const std::string& paramName, Constants& constants);
    static void ReadParamMapping(const xml_tools::Node& element, const MappingAttributes& attributes,
                                 ParamDescriptor& descriptor, Constants& constants);

    // ---- Item lists ----

    static void ReadItemLists(const xml_tools::Node& root, Constants& constants, bool clear);
    static void ReadParamItems(const xml_tools::Node& element, Constants& constants, ParamDescriptor& descriptor);
    static ItemList* ReadUnversionnedItemList(const xml_tools::Node& element, Constants& constants,
                                              const std::string& paramName, bool processorValuesRequired);
    // Reads a list body into list; counter is the next automatic value.
    static void ReadItemNodes(const xml_tools::Node& element, Constants& constants, ItemList& list,
                              const std::string& paramName, bool processorValuesRequired, int32_t& counter);
    static void ReadVersionedItemList(Constants& constants, ParamDescriptor& descriptor,
                                      const xml_tools::Node& element);
    // A numeric run of items: appended to list when given, else the cached or a new cached list.
    // nextValue: in, the first automatic value; out, one past the last value of the result.
    static ItemList* GetPrecomputedFromToList(ItemList* list, const xml_tools::Node& item, const std::string& paramName,
                                              Constants& constants, int32_t& nextValue);

    // The readers of this file's elements, for DefaultElementReaders.
    static void InstallParamElementReaders(ElementReaders& readers);
    // The `block` and `xmlfile_parameters` readers and counters.
    static void InstallBlockElementReaders(ElementReaders& readers);
    // The reserved-parameter passes and the mandatory check.
    static void InstallReservedParameterReaders(ElementReaders& readers);

    // ---- Blocks ----

    // The named item list of a block's `name_list` or `display_name_list`; it must hold nbBlock items.
    static const ItemList& GetBlockItemList(const Constants& constants, const std::string& blockName, int32_t nbBlock,
                                            const std::string& listName);

    void SetElementReaders(ElementReaders readers) { mReaders = std::move(readers); }

    int32_t GetInstrumentId() const { return mInstrumentId; }
    bool IsPrimary() const { return mPrimary; }
    const std::vector<std::string>& GetMidiControllerNames() const { return mMidiControllerNames; }
    Constants& GetConstants() { return mConstants; }
    const std::string& GetPath() const { return mPath; }
    const std::string& GetHostName() const { return mHostName; }
    const std::string& GetMainProcessorInstance() const { return mMainProcessorInstance; }
    bool HasTonariumParams() const { return mTonariumParams; }
    bool IsMidiAssignableByDefault() const { return mMidiAssignableByDefault; }
    // Valid only while the read runs.
    const xml_tools::Node* GetRoot() const { return mRoot; }

protected:
    LoadStatus ParseFile(void* argument) override;

private:
    void ReadDescription();
    void ReadRootAttributes(const xml_tools::Node& root, InstrumentParamDesc& descriptor);
    void ReadProcessors(const xml_tools::Node& root);

    int32_t mInstrumentId;
    bool mPrimary;
    std::vector<std::string> mMidiControllerNames;
    Constants mConstants;
    const xml_tools::Node* mRoot = nullptr;
    std::string mHostName;
    std::string mMainProcessorInstance;
    bool mTonariumParams = true;
    bool mAllowAssignableInternal = false;
    bool mMidiAssignableByDefault = true;
    ElementReaders mReaders;
};
} // namespace WrapperLib
