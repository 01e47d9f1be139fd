#pragma once

// The build context of the UI builder: every widget and action receives it while it is created from the GUI
// description. It holds the constants, the predefined styles, the component templates, the tables of named
// components and actions, the resolution state and the owner's settings. GUI thread only.

#include "jucevelmoralib/src/DeclarativeUI/ComponentTemplates.h"
#include "jucevelmoralib/src/DeclarativeUI/ISampleMemory.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
class IMidiConfigManager;
class ISamplesManager;
class MultiSampleMemory;
template <class T>
class TooltipManager;
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::DeclarativeUI
{
class IParameterControllerGenerator;
class ISmartComponentListener;
class IViewControlled;
class SmartComponent;

// One declared resolution.
struct ResolutionEntry
{
    std::string mName;
    std::string mPath;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
};

struct StringHash
{
    using is_transparent = void;
    size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view> {}(text); }
};

template <class T>
using NameTable = std::unordered_map<std::string, T, StringHash, std::equal_to<>>;

class SShared : public BasicShared
{
public:
    using Node = rapidxml::xml_node<char>;

    SShared();
    ~SShared() override;

    // The signal or slot registry of a named component (an action or shared sample memory when no component
    // has the name); throws CException when the name is in neither table.
    Signals* GetSignalsOf(const std::string& name) override;
    Slots* GetSlotsOf(const std::string& name) override;
    // The constants resolved, then a whole text "item_list(param)" replaced by the parameter's item names
    // joined with ",".
    std::string SubstituteConstants(const std::string& text) const override;

    // The named component; throws "[context] Mandatory component <name> not found. detail" when missing.
    SmartComponent* GetRequiredComponent(const std::string& name, const std::string& context,
                                         const std::string& detail) const;
    // The same, cast to the wanted class; one of another class throws "[context] Mandatory component <name> has
    // wrong type. detail".
    template <class Wanted>
    Wanted* GetRequiredComponentAs(const std::string& name, const std::string& context, const std::string& detail) const
    {
        if (auto* wanted = dynamic_cast<Wanted*>(GetRequiredComponent(name, context, detail)))
            return wanted;
        ThrowWrongComponentType(name, context, detail);
    }
    [[noreturn]] void ThrowWrongComponentType(const std::string& name, const std::string& context,
                                              const std::string& detail) const;

    // The style named by the node's own "predefined-style" (constants applied); null without one. An unknown
    // name throws "Style <name> not existing".
    const Node* GetPredefinedStyleNode(const Node* node) const;
    // The style named by the attribute's value (constants applied); null for a null attribute.
    const Node* GetStyleNode(const rapidxml::xml_attribute<char>* attribute) const;

    // The attribute (node, else style node) split at the delimiters, empty pieces dropped; empty when absent.
    std::vector<std::string> GetAttributeStringList(std::string_view attributeName, const Node* node,
                                                    const Node* styleNode, std::string_view delimiters) const;
    // The same, each piece read as a colour.
    std::vector<std::uint32_t> GetAttributeColourList(std::string_view attributeName, const Node* node,
                                                      const Node* styleNode, std::string_view delimiters) const;

    // A colour text in the GUI's colour syntax, which knows the colour constants.
    std::uint32_t ParseColour(const std::string& text) const;

    // Resolution state.
    std::vector<ResolutionEntry> mResolutions;
    std::string mCurrentResolution;
    float mScaleFactor = 1.0f;
    std::vector<ResolutionEntry> mFurtherResolutions;

    std::int32_t mBuilderIndex = 0;
    std::string mResourcesFolder;
    std::string mSkinName;
    std::string mFurtherBuilderString;
    std::int32_t mResolutionParamId = -1;
    SmartComponent* mRootComponent = nullptr;
    // Where bound widgets read the MIDI controllers assigned to their parameters; none without a plug-in.
    IMidiConfigManager* mMidiConfigManager = nullptr;
    // The samples manager of the instrument slot the GUI shows; none when it has no sample parameters.
    ISamplesManager* mSamplesManager = nullptr;
    SmartComponent* mMessageManager = nullptr;
    TooltipManager<IViewControlled>* mParamTooltipManager = nullptr;
    TooltipManager<SmartComponent>* mTextTooltipManager = nullptr;
    // Where the mini preset managers save and look for their files, and the folder their sample paths stay
    // inside; empty when the owner provides none.
    std::string mMiniPresetRootFolder;
    std::string mSamplesFolder;

    std::map<std::string, const Node*, std::less<>> mPredefinedStyles;
    NameTable<SmartComponent*> mComponents;
    NameTable<ISmartComponentListener*> mActions;
    NameTable<ComponentTemplateDefinition> mComponentTemplates;
    bool mInsideTemplate = false;

    bool mRecordUsedComponents = false;
    std::set<std::string> mUsedComponentNames;
    // Parameter name to id: (context word, name, in-out flag).
    std::function<std::uint32_t(const std::string&, const std::string&, bool&)> mParamIdLookup;
    bool mStrictParamIds = false;
    // Makes the controllers of bound widgets (the builder, or a test's fake).
    IParameterControllerGenerator* mParamControllerGenerator = nullptr;
    bool mSlotView = false;
    bool mStandaloneHost = false;
    std::int32_t mHostSetting = 0;
    bool mCheckPositions = true;
    // The build is the view of an instrument slot inside a host product's view: "hide-if-hosted" and
    // "disable-if-hosted" apply.
    bool mHostedMode = false;

    // The sample memories of "sharedcomponents", in declaration order; owned, and told before they go.
    std::vector<std::unique_ptr<ISampleMemory>> mSampleMemories;
    // The first sample memory with that "memory-index"; null when none has it. Defined with the memories, in
    // Samples/MultiSampleMemory.cpp.
    MultiSampleMemory* FindSampleMemory(std::int32_t memoryIndex) const;

    // The item names of a parameter, for "item_list(param)"; set by the builder.
    std::function<std::vector<std::string>(const std::string& paramName)> mParamItemNames;

    // Files being read and the nesting of includes and template instances, against input-driven recursion.
    static constexpr int kMaxNesting = 32;
    std::vector<std::string> mFilesInProgress;
    int mNestingDepth = 0;
};

// Counts one level of include or template nesting for its lifetime; a level past the limit throws
// "Nesting too deep: <name>". With a file, a file already being read throws "Include cycle: <path>".
class ScopedNesting
{
public:
    ScopedNesting(SShared& context, const std::string& name, bool isFile);
    ~ScopedNesting();
    ScopedNesting(const ScopedNesting&) = delete;
    ScopedNesting& operator=(const ScopedNesting&) = delete;

private:
    SShared& mContext;
    bool mIsFile;
};
} // namespace JuceVelmoraLib::DeclarativeUI
