// The plug-in's builder: parameter names to slot ids, parameter controllers and the parameter list file.

#include "wrapperlib/src/GUI/JucedUIBuilder.h"

#include "platform/KnownFolders.h"
#include "platform/SafeFile.h"
#include "wrapperlib/src/GUI/GuiLogLines.h"
#include "wrapperlib/src/GUI/JucedGuiParamController.h"
#include "wrapperlib/src/GUI/MacroContentPanel.h"
#include "wrapperlib/src/GUI/ParamSelector.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <iomanip>
#include <ostream>
#include <sstream>

namespace WrapperLib
{
using namespace JuceVelmoraLib;

namespace
{
// Searched for anywhere in a parameter name and case-sensitive; the trailing blank is part of the
// match.
constexpr const char* kHelperMarker = "MIDI CC helper ";
}

// The slot is handed to the base as a signed number and kept unsigned here for the id arithmetic.
// The manager and mapping pointers are stored raw and not owned.
JucedUIBuilder::JucedUIBuilder(IParamManager* manager, IParamMappingMgr* mappings, IPresetManager* presets,
                               IMidiConfigManager* midiConfig, DeclarativeUI::SmartComponent* root, std::uint32_t slot,
                               std::function<std::int32_t()> instrumentOfSlot)
    : UIBuilder(presets, midiConfig, root, static_cast<std::int32_t>(slot)), mManager(manager), mMappings(mappings),
      mSlot(slot), mInstrumentOfSlot(std::move(instrumentOfSlot))
{
}

JucedUIBuilder::~JucedUIBuilder() = default;

std::unique_ptr<IParameterController> JucedUIBuilder::CreateParamController(std::int32_t paramId,
                                                                            DeclarativeUI::SmartComponent* component,
                                                                            DeclarativeUI::IViewControlled* view)
{
    // The component comes back with the view hooks' notices.
    return JucedGuiParamController::Make(mManager, static_cast<ParamId>(paramId), view, mMappings, component);
}

void JucedUIBuilder::RebindParamController(IParameterController& controller, std::int32_t paramId,
                                           DeclarativeUI::IViewControlled*)
{
    // A controller of another class, which has no Rebind of this form, is left as it was.
    auto* juced = dynamic_cast<JucedGuiParamController*>(&controller);
    if (juced == nullptr)
        return;
    const auto id = static_cast<ParamId>(paramId);
    // A negative id, such as GetParamId's -1, is not looked up in the manager; the controller is
    // then rebound with a null descriptor.
    const ParamDescriptor* descriptor = mManager != nullptr && paramId >= 0 ? &mManager->GetParamDescriptor(id)
                                                                            : nullptr;
    juced->Rebind(id, descriptor);
}

std::uint32_t JucedUIBuilder::GetParamId(const std::string& component, const std::string& name, bool& internal)
{
    const std::int32_t instrument = mInstrumentOfSlot ? mInstrumentOfSlot() : 0;
    const std::optional<std::uint32_t> index = InstrumentParamDescArray::GetInstance()->FindParamIndexByName(instrument,
                                                                                                             name);
    if (index)
    {
        // The name lookup gives an index within the instrument, and the stride moves it to the
        // slot: index 12 in slot 2 becomes 2000012. An index carrying kInternalBit keeps it, as
        // long as the part below that bit does not overflow into it.
        const std::uint32_t id = *index + mSlot * kSlotIdStride;
        // Outside strict mode the caller's flag stays untouched, even for an internal parameter.
        if ((GetOptions() & kStrictNames) != 0)
            internal = (id & kInternalBit) != 0;
        return id;
    }
    // Here the flag still holds what the caller passed in, and it only picks the word used in the
    // message.
    if ((GetOptions() & kStrictNames) != 0)
        THROW_CEXCEPTION(std::string(internal ? "Internal" : "Vst") + " Parameter (name:" + name +
                         ",idx:-1) not defined for component " + component);
    // As an unsigned value this is 0xFFFFFFFF, which has kInternalBit set too, so compare with -1
    // before testing that bit.
    return static_cast<std::uint32_t>(-1);
}

DeclarativeUI::SmartComponent* JucedUIBuilder::CreateCustomComponent(const Node* element, const std::string& title)
{
    // The view is built from pointer and length, so the name needs no terminating zero. A null
    // element gives an empty name and ends in the base's method.
    const std::string_view name = element != nullptr ? std::string_view(element->name(), element->name_size())
                                                     : std::string_view();
    if (name == "macro-content-panel" || name == "param-selector")
    {
        // The cast gives null both for a missing manager and for another implementation of the
        // interface, so one test covers the two cases.
        auto* manager = dynamic_cast<ParamMappingMgr*>(mMappings);
        if (manager == nullptr)
            THROW_CEXCEPTION(std::string(name) + " needs the controller's mapping manager");
        if (name == "macro-content-panel")
            return new MacroContentPanel(title, *manager);
        return ParamSelector::Create(element, title, *manager, GetContext());
    }
    return UIBuilder::CreateCustomComponent(element, title);
}

std::string JucedUIBuilder::GetParameterInfoPath()
{
    return platform::DesktopFolder() + "/param.txt";
}

std::string JucedUIBuilder::FormatParameterInfo(bool includeHelpers)
{
    const std::int32_t instrument = mInstrumentOfSlot ? mInstrumentOfSlot() : 0;
    InstrumentParamDesc* description = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrument);
    std::ostringstream out;
    if (description == nullptr)
        return out.str();
    // Takes the id without the slot offset, prints it that way and adds the offset just for the
    // value lookup: in slot 1, id 7 reads parameter 1000007 but is listed as 7.
    const auto entry = [&](const ParamDescriptor& d, std::uint32_t id) {
        float value = 0.0f;
        // A parameter the lookup rejects with out_of_range is still listed, with value 0, as is
        // one whose value is not a float. Other exceptions end the listing.
        try
        {
            if (mManager != nullptr)
            {
                const ParamValue& v = mManager->GetParamInterface(id + mSlot * kSlotIdStride).GetValue();
                value = v.IsFloat() ? v.GetFloat() : 0.0f;
            }
        }
        catch (const std::out_of_range&)
        {
        }
        // std::left sticks to a stream while setw holds for one insertion, so a stream per line
        // keeps the alignment flag out of the result. Longer names are not cut; they push the
        // columns to the right.
        std::ostringstream line;
        line << std::left << "Param: " << std::setw(20) << d.mName << " - Id:" << std::setw(6) << id
             << " - Val: " << std::setw(6) << value << std::endl;
        out << line.str();
        for (const std::string& item : d.GetItemList().mTexts)
            out << " ---- " << item << "\n";
    };
    const auto& vst = description->mVstParamDescriptors;
    for (size_t i = 0; i < vst.size(); ++i)
    {
        // Skipping does not renumber: the loop index goes on counting, so the parameters after a
        // helper keep their real ids.
        if (!includeHelpers && vst[i].mName.find(kHelperMarker) != std::string::npos)
            continue;
        entry(vst[i], static_cast<std::uint32_t>(i));
    }
    const auto& internals = description->mInternalParamDescriptors;
    // The bit makes these ids large decimals: internal index 3 is listed as 2147483651, wider than
    // its column.
    for (size_t i = 0; i < internals.size(); ++i)
        entry(internals[i], static_cast<std::uint32_t>(i) | kInternalBit);
    return out.str();
}

void JucedUIBuilder::DumpParameterInfo(bool includeHelpers)
{
    // This line and the closing notice are logged even when the file cannot be opened.
    LogParameterInfosHeader();
    // Never through a symbolic link, only over a regular file.
    if (std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForWriting(GetParameterInfoPath()))
    {
        // The stream only borrows the buffer. Declared after it, the stream is destroyed first,
        // and the flush pushes the text out while both exist.
        std::ostream stream(file.get());
        stream << FormatParameterInfo(includeHelpers);
        stream.flush();
    }
    CLOG("gui", LogLevel::Notice, "Parameters Infos Done");
}
} // namespace WrapperLib
