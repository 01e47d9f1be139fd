#include "wrapperlib/src/Params/ReservedParameters.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace WrapperLib::ReservedParameters
{
namespace
{
using Helper = ContentLoader::ParametersParsingHelper;
using namespace ParamFlags;

constexpr uint32_t kMpeChannels = 16;
constexpr uint32_t kHelperChannels = 16;
constexpr uint32_t kHelperControllers = InstrumentParamDesc::kMidiCcHelpersPerChannel;

struct NamedVstRow
{
    const char* name;
    const char* displayName; // null: the name
    bool midiAssignable;
};

// Rows 1 to 11 default to 0.5, the rest to 0.0.
constexpr size_t kHalfDefaultRows = 11;

constexpr NamedVstRow kNamedVstRows[] = {
    {"Select Preset Timeout", nullptr, false},
    {"Browse Preset", "Navigate through presets", true},
    {"Validate Preset", "Select Preset", true},
    {"Browse Filter", "Navigate through filters", true},
    {"Validate Filter", "Add/Remove selected filter", true},
    {"Select Multi Filter", nullptr, false},
    {"Clear Filters", nullptr, false},
    {"Active Filter Preset", nullptr, false},
    {"Active Filter Category", nullptr, false},
    {"Browse Back", nullptr, false},
    {"SendValuesToMIDIController", nullptr, false},
    {"Previous Preset", nullptr, true},
    {"Next Preset", nullptr, true},
    {"HW Controller Shift", nullptr, false},
    {"Select MarlixMk2 Filter", nullptr, false},
    {"Oct Minus", nullptr, false},
    {"Oct Plus", nullptr, false},
    {"HardwareSaveControl", "Saves the current preset", true},
    {"HardwareUndoControl", "Undo the last action", true},
    {"HardwareRedoControl", "Redo the last action", true},
    {"HardwareDisplayControl1", nullptr, false},
    {"HardwareDisplayControl2", nullptr, false},
    {"HardwareDisplayControl3", nullptr, false},
    {"HardwareDisplayControl4", nullptr, false},
    {"HardwareDisplayControl5", nullptr, false},
    {"HardwareDisplayControl6", nullptr, false},
    {"HardwareDisplayControl7", nullptr, false},
    {"HardwareDisplayControl8", nullptr, false},
    {"HardwareBackControl", nullptr, false},
};

constexpr std::array<const char*, kHostTypeCount> kHostTypes = {
    "Unknown Host",
    "Ableton Live 6",
    "Ableton Live 7",
    "Ableton Live 8",
    "Ableton Live",
    "Adobe Audition",
    "Adobe Premiere",
    "Apple Logic",
    "Ardour",
    "Standalone Velmora",
    "Bitwig Studio",
    "Cakewalk Sonar 8",
    "Cakewalk Sonar",
    "ProTools",
    "DigitalPerformer",
    "FruityLoops",
    "Garage Band",
    "Magix Samplitude",
    "Main Stage",
    "Pyramix",
    "Muse Receptor",
    "Reaper",
    "Steinberg Cubase 4",
    "Steinberg Cubase 5",
    "Steinberg Cubase 5 Bridged",
    "Steinberg Cubase 6",
    "Steinberg Cubase 7",
    "Steinberg Cubase",
    "Steinberg Nuendo 3",
    "Steinberg Nuendo 4",
    "Steinberg Nuendo 5",
    "Steinberg Nuendo",
    "Steinberg Wavelab 5",
    "Steinberg Wavelab 6",
    "Steinberg Wavelab 7",
    "Steinberg Wavelab 8",
    "Steinberg Wavelab",
    "Steinberg TestHost",
    "Studio One",
    "Tracktion 3",
    "Tracktion",
    "WaveBurner",
    "VBVSTScanner",
    "Mixbus",
    "Reason",
    "Komplete Kontrol",
    "Maschine",
    "Waveform",
};

// The main processor's id; throws when the reader's main instance is not a known processor.
int32_t MainProcessorId(const Helper& helper)
{
    const ProcessorDescriptors* processors = ProcessorDescriptors::GetInstance();
    if (helper.mMainProcessorInstance.empty() || !processors->HasDescriptor(helper.mMainProcessorInstance))
        THROW_CEXCEPTION("No main processor !");
    return processors->GetDescriptorByName(helper.mMainProcessorInstance).mId;
}

ParamDescriptor Make(const std::string& name, const std::string& displayName, int32_t transmission, uint32_t flags,
                     ParamValue defaultValue)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = displayName.empty() ? name : displayName;
    d.mTransmission = transmission;
    d.mFlags = flags;
    d.mDefaultValue = std::move(defaultValue);
    return d;
}

ParamValue Float(float value)
{
    return ParamValue(value);
}

ParamValue ZeroBytes(uint64_t size)
{
    return ParamValue(nullptr, size);
}

// Makes the descriptor discrete over the texts, with processor values 0, 1, 2 ...
void SetItems(ParamDescriptor& d, InstrumentParamDesc& desc, const std::vector<std::string>& texts)
{
    d.mIsDiscrete = true;
    ItemList& list = desc.NewItemListFor(d);
    list.mTexts = texts;
    list.mValues.reserve(texts.size());
    for (size_t i = 0; i < texts.size(); ++i)
        list.mValues.push_back(static_cast<int32_t>(i));
}

std::vector<std::string> Texts(std::initializer_list<const char*> texts)
{
    return std::vector<std::string>(texts.begin(), texts.end());
}

// "first", then "1" to the last number.
std::vector<std::string> Numbered(const char* first, int last)
{
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(last) + 1);
    texts.emplace_back(first);
    for (int i = 1; i <= last; ++i)
        texts.push_back(std::to_string(i));
    return texts;
}

void AppendMpe(Helper& helper, int32_t processorId)
{
    InstrumentParamDesc& desc = *helper.mDescriptor;
    struct Series
    {
        const char* prefix;
        float min;
        uint32_t controller;
    };
    const Series series[] = {
        {"MPE_PitchBend_", -1.0f, 129}, {"MPE_Aftertouch_", 0.0f, 128}, {"MPE_Brightness_", 0.0f, 74}};
    auto makeMpe = [&](const std::string& name, float min) {
        ParamDescriptor d = Make(name, name, Transmission::ToProcessor, IgnoreOnLoad, Float(0.5f));
        d.mVstFlags = VstFlags::MidiCcHelper;
        d.mProcessorInstance = processorId;
        d.mProcessorParamName = name;
        d.mMapping = MappingTools::PotardMapper(min, 1.0f);
        return d;
    };
    for (const Series& s : series)
        for (uint32_t n = 0; n < kMpeChannels; ++n)
        {
            const std::string name = s.prefix + std::to_string(n);
            helper.InsertDescriptor(makeMpe(name, s.min));
            desc.RegisterChannelControllerParam(name, static_cast<int32_t>(n), s.controller);
        }
    helper.InsertDescriptor(makeMpe("MPE_GlobalBrightness", 0.0f));
    desc.RegisterChannelControllerParam("MPE_GlobalBrightness", -1, 74);
    desc.RegisterChannelControllerParam("VST3_PitchBend", -1, 129);
    desc.RegisterChannelControllerParam("VST3_AfterTouch", -1, 128);
}

void AppendMidiCcHelpers(Helper& helper)
{
    helper.SetFirstMidiCcHelperIndex();
    ParamDescriptor d = Make(std::string(), std::string(), Transmission::NotTransmitted, 0, Float(-1.0f));
    d.mFlags = ParamDescriptor().mFlags & ~(SavedInState | SavedInPreset | MidiAssignable);
    d.mVstFlags = VstFlags::MidiCcHelper;
    d.mResetValue = -1.0f;
    for (uint32_t channel = 1; channel <= kHelperChannels; ++channel)
        for (uint32_t controller = 0; controller < kHelperControllers; ++controller)
        {
            // Written into the names' own storage, which the helpers before this one have grown.
            d.mName.assign("MIDI CC helper ").append(std::to_string(controller)).append(" [");
            d.mName.append(std::to_string(channel)).append("]");
            d.mDisplayName = d.mName;
            helper.InsertDescriptorCopy(d);
        }
}

// True when the descriptor's list holds prefix + 1 ... prefix + 128 in order from the first one on.
bool HasFullSeries(const InstrumentParamDesc& desc, const std::string& prefix)
{
    const std::optional<uint32_t> first = desc.FindParamIndexByName(prefix + "1");
    if (!first)
        return true;
    const bool internal = (*first & kInternalParamBit) != 0;
    const auto& list = internal ? desc.mInternalParamDescriptors : desc.mVstParamDescriptors;
    const size_t start = *first & ~kInternalParamBit;
    for (size_t k = 0; k < 128; ++k)
        if (start + k >= list.size() || list[start + k].mName != prefix + std::to_string(k + 1))
            return false;
    return true;
}

// Never saved and ignored on load.
void MarkUnsaved(InstrumentParamDesc& desc, uint32_t index)
{
    ParamDescriptor& d = desc.GetDescriptor(index);
    d.mFlags = (d.mFlags & ~(SavedInState | SavedInPreset)) | IgnoreOnLoad;
}

bool RequireMandatory(InstrumentParamDesc& desc, const std::string& name)
{
    const std::optional<uint32_t> index = desc.FindParamIndexByName(name);
    if (!index)
    {
        CLOG("description", LogLevel::Error, "[XML] Cannot find mandatory parameter ", name);
        return false;
    }
    MarkUnsaved(desc, *index);
    return true;
}
} // namespace

const std::array<const char*, kHostTypeCount>& PluginHostTypeNames()
{
    return kHostTypes;
}

std::vector<std::string> AppendedVstParameterNames(bool primary)
{
    std::vector<std::string> names;
    for (int n = 0; n < 16; ++n)
        names.push_back("VST_ProgramChange_" + std::to_string(n));
    for (const NamedVstRow& row : kNamedVstRows)
        names.emplace_back(row.name);
    for (const char* prefix : {"MPE_PitchBend_", "MPE_Aftertouch_", "MPE_Brightness_"})
        for (uint32_t n = 0; n < kMpeChannels; ++n)
            names.push_back(prefix + std::to_string(n));
    names.emplace_back("MPE_GlobalBrightness");
    if (primary)
        for (uint32_t channel = 1; channel <= kHelperChannels; ++channel)
            for (uint32_t controller = 0; controller < kHelperControllers; ++controller)
                names.push_back("MIDI CC helper " + std::to_string(controller) + " [" + std::to_string(channel) + "]");
    return names;
}

std::vector<std::string> AppendedInternalParameterNames(bool tonariumParams)
{
    std::vector<std::string> names = {"CPU", "MIDI Channel", "MIDI Assign", "ParamIdMidiAssignmentChanged",
                                      "CurrentParamIdSelectedForMidiCCAssignment"};
    if (tonariumParams)
        for (const char* prefix : {"__Mapped__", "__HW_Mapped__"})
            for (int i = 0; i < 20; ++i)
                names.push_back(prefix + std::to_string(i));
    for (const char* name : {"MIDI Controller", "MidiControllerName", "Hardware Display", "Preview Mode",
                             "Hardware MarlixMk2 Filter Display", "Hardware MarlixMk2 Filter Mode", "MIDITakeOverMode",
                             "GUI Visible", "PluginHostType", "PolyLimiter", "PolyBudget", "PolyMaxAllowedCPU",
                             "HardwareMappingChanged", "EnableAccessibility", "HardwareReceiveSoftConnect",
                             "HardwareSendSoftConnect", "WarnSafetyClip", "GlobalInputMidiChannel"})
        names.emplace_back(name);
    return names;
}

std::string& PlaceholderRowsProduct()
{
    static std::string product;
    return product;
}

bool AppendVstParameters(ContentLoader& loader, Helper& helper, bool primary)
{
    InstrumentParamDesc& desc = *helper.mDescriptor;
    desc.mFirstReservedVstIndex = static_cast<uint32_t>(desc.mVstParamDescriptors.size());
    for (int n = 0; n < 16; ++n)
    {
        ParamDescriptor d;
        ContentLoader::MakeProgramChangeDescriptor(d, desc, n);
        helper.InsertDescriptor(std::move(d));
    }

    const std::string& placeholderProduct = PlaceholderRowsProduct();
    const bool placeholders = !placeholderProduct.empty() &&
                              std::filesystem::path(loader.GetPath()).stem().string() == placeholderProduct;
    // Rows 12 and 13, "Previous Preset" and "Next Preset".
    constexpr size_t kFirstPlaceholderRow = 11;
    constexpr NamedVstRow kPlaceholderRows[] = {{"Unused", nullptr, false}, {"Unused2", nullptr, false}};
    for (size_t row = 0; row < std::size(kNamedVstRows); ++row)
    {
        const bool placeholder = placeholders && row >= kFirstPlaceholderRow && row < kFirstPlaceholderRow + 2;
        const NamedVstRow& r = placeholder ? kPlaceholderRows[row - kFirstPlaceholderRow] : kNamedVstRows[row];
        const uint32_t flags = IgnoreOnLoad | (r.midiAssignable ? MidiAssignable : 0u);
        ParamDescriptor d = Make(r.name, r.displayName ? r.displayName : "", Transmission::NotTransmitted, flags,
                                 Float(row < kHalfDefaultRows ? 0.5f : 0.0f));
        d.mVstFlags = VstFlags::ReadOnly;
        helper.InsertDescriptor(std::move(d));
    }

    AppendMpe(helper, MainProcessorId(helper));
    if (primary)
        AppendMidiCcHelpers(helper);
    return true;
}

bool AppendInternalParameters(ContentLoader& loader, Helper& helper)
{
    InstrumentParamDesc& desc = *helper.mDescriptor;
    const int32_t processorId = MainProcessorId(helper);
    // The binding tells reserved parameters by this start, whatever the file declared of them.
    desc.mFirstReservedInternalIndex = static_cast<uint32_t>(desc.mInternalParamDescriptors.size());
    constexpr int32_t kNotSent = Transmission::NotTransmitted;
    constexpr int32_t kSent = Transmission::ToProcessor;

    // The first five give way to a declaration in the file.
    auto insertUnlessDeclared = [&](ParamDescriptor&& d, const std::vector<std::string>& items) {
        if (desc.FindParamIndexByName(d.mName))
        {
            CLOG("description", LogLevel::Warning, "Internal parameter ", d.mName,
                 " is automatically added on the ContentLoader - please remove it from the param xml file");
            return;
        }
        if (!items.empty())
            SetItems(d, desc, items);
        helper.InsertDescriptor(std::move(d));
    };
    auto insert = [&](ParamDescriptor&& d, const std::vector<std::string>& items = {}) {
        if (!items.empty())
            SetItems(d, desc, items);
        helper.InsertDescriptor(std::move(d));
    };
    // Sent to the main processor under its own name.
    auto toProcessor = [&](ParamDescriptor d) {
        d.mProcessorParamName = d.mName;
        d.mProcessorInstance = processorId;
        return d;
    };
    const std::vector<std::string> offOn = Texts({"Off", "On"});
    const std::vector<std::string> channels = Numbered("All", 16);

    insertUnlessDeclared(Make("CPU", "", kNotSent, NotSetModified, Float(0.0f)), {});
    {
        ParamDescriptor d = Make("MIDI Channel", "", kNotSent, SavedInState | SavedInPrefFile | NotSetModified,
                                 Float(0.0f));
        d.mTextDescription = "Defines the instrument input MIDI channel";
        insertUnlessDeclared(std::move(d), channels);
    }
    {
        ParamDescriptor d = Make("MIDI Assign", "", kNotSent, NotSetModified | IgnoreOnLoad, Float(0.0f));
        d.mTextDescription = "Enables the MIDI learn mode";
        insertUnlessDeclared(std::move(d), offOn);
    }
    insertUnlessDeclared(
        Make("ParamIdMidiAssignmentChanged", "", kNotSent, NotSetModified | IgnoreOnLoad, ZeroBytes(24)), {});
    insertUnlessDeclared(
        Make("CurrentParamIdSelectedForMidiCCAssignment", "", kNotSent, NotSetModified | IgnoreOnLoad, Float(-1.0f)),
        {});

    if (loader.HasTonariumParams())
    {
        const int32_t unmapped = -1;
        for (const char* prefix : {"__Mapped__", "__HW_Mapped__"})
            for (int i = 0; i < 20; ++i)
            {
                ParamDescriptor d = Make(prefix + std::to_string(i), "", kNotSent, SavedInState | SavedInPreset,
                                         ParamValue(&unmapped, sizeof unmapped));
                d.mMappingRoles = MappingRole::MappingParam;
                insert(std::move(d));
            }
    }

    {
        ParamDescriptor d = Make("MIDI Controller", "", kNotSent, IgnoreOnLoad, Float(0.5f));
        d.mVstFlags = VstFlags::ReadOnly;
        d.mTextDescription = "Sets the MIDI Controller type for the MIDI mapping";
        const std::vector<std::string>& names = loader.GetMidiControllerNames();
        insert(std::move(d), names.empty() ? Texts({"None"}) : names);
    }
    {
        ParamDescriptor d = Make("MidiControllerName", "", kNotSent, SavedInState | NotSetModified, ZeroBytes(32));
        d.mVstFlags = VstFlags::ReadOnly;
        insert(std::move(d));
    }
    insert(Make("Hardware Display", "", kNotSent, NotSetModified, ZeroBytes(4096)));
    insert(Make("Preview Mode", "", kNotSent, NotSetModified, Float(0.0f)));
    {
        std::vector<std::string> buttons = {"Off"};
        for (int i = 1; i <= 9; ++i)
            buttons.push_back("Btn" + std::to_string(i));
        insert(Make("Hardware MarlixMk2 Filter Display", "", kNotSent, NotSetModified, Float(0.0f)), buttons);
    }
    insert(Make("Hardware MarlixMk2 Filter Mode", "", kNotSent, NotSetModified, Float(0.0f)),
           Texts({"Category", "Preset"}));
    insert(Make("MIDITakeOverMode", "Fader Pick-Up Mode", kNotSent, SavedInPrefFile | NotSetModified, Float(1.0f)),
           Texts({"None", "Hook", "Scale"}));
    insert(toProcessor(Make("GUI Visible", "", kSent, NotSetModified, Float(0.0f))), offOn);
    {
        ParamDescriptor d = Make("PluginHostType", "", kNotSent, NotSetModified, Float(0.0f));
        d.mProcessorParamName = d.mName;
        insert(std::move(d), std::vector<std::string>(kHostTypes.begin(), kHostTypes.end()));
    }
    insert(toProcessor(Make("PolyLimiter", "", kSent, NotSetModified, Float(0.0f))), Numbered("None", 512));
    insert(toProcessor(Make("PolyBudget", "", kSent, NotSetModified, Float(0.0f))), Numbered("None", 1000));
    insert(toProcessor(Make("PolyMaxAllowedCPU", "", kSent, NotSetModified, Float(0.0f))));
    insert(Make("HardwareMappingChanged", "", kNotSent, SavedInPreset, Float(0.0f)), offOn);
    {
        ParamDescriptor d = Make("EnableAccessibility", "", kNotSent, NotSetModified | IgnoreOnLoad, Float(0.0f));
        d.mProcessorParamName = d.mName;
        insert(std::move(d), offOn);
    }
    for (const auto& [name, display] : {std::pair {"HardwareReceiveSoftConnect", "Hardware Receive Soft Connect"},
                                        std::pair {"HardwareSendSoftConnect", "Hardware Send Soft Connect"}})
    {
        ParamDescriptor d = Make(name, display, kNotSent, NotSetModified | IgnoreOnLoad, Float(1.0f));
        d.mVstFlags = VstFlags::ReadOnly;
        insert(std::move(d), offOn);
    }
    insert(Make("WarnSafetyClip", "", kNotSent, NotSetModified, Float(0.0f)));
    {
        ParamDescriptor d = Make("GlobalInputMidiChannel", "", kNotSent,
                                 SavedInState | SavedInPrefFile | NotSetModified, Float(0.0f));
        d.mTextDescription = "Defines the global input MIDI channel";
        insert(std::move(d), channels);
    }
    return true;
}

bool CheckMandatoryParameters(ContentLoader& loader)
{
    InstrumentParamDesc* desc = loader.GetConstants().mDescriptor;
    if (!desc)
        return false;

    if (const std::optional<uint32_t> index = desc->FindParamIndexByName("PresetLoading"))
        MarkUnsaved(*desc, *index);
    if (!HasFullSeries(*desc, "KeyboardNote"))
    {
        CLOG("description", LogLevel::Error,
             "[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard gui "
             "automatically");
        return false;
    }
    if (!HasFullSeries(*desc, "NoteColor"))
    {
        CLOG("description", LogLevel::Error,
             "[XML] One parameter NoteColor is defined - 128 need to be defined to handle the keyboard gui "
             "automatically");
        return false;
    }
    if (!loader.IsPrimary() || Velmora::Resources::GetInstance()->IsWrapperLibTestHost())
        return true;
    return RequireMandatory(*desc, kAllSoundsOffParamName) && RequireMandatory(*desc, "VST3_CtrlAllNotesOff");
}
} // namespace WrapperLib::ReservedParameters

namespace WrapperLib
{
void ContentLoader::InstallReservedParameterReaders(ElementReaders& readers)
{
    readers.initVstReservedParameters = &ReservedParameters::AppendVstParameters;
    readers.initInternalReservedParameters = &ReservedParameters::AppendInternalParameters;
    readers.checkMandatoryParameters = &ReservedParameters::CheckMandatoryParameters;
}
} // namespace WrapperLib
