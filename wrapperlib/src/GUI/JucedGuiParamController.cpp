// The plug-in's parameter binding: descriptor answers, unit texts, edits and the MIDI-learn highlight.

#include "wrapperlib/src/GUI/JucedGuiParamController.h"

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/MidiAssignable.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ParameterValueText.h"

#include "basictools/CLog.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace WrapperLib
{
namespace
{
// Ties one widget to one parameter of the manager, in both directions. Construction registers for
// the parameter itself and, according to its descriptor, for the reserved parameters that carry
// MIDI-learn, macro-mapping and transfer state. Incoming changes pass through
// ParamChangedNotification, which brings the widget's MidiAssignable record up to date before the
// base class handles them. Outgoing edits carry the source number obtained at registration and are
// followed by the manager's view hooks. The remaining questions are answered from the descriptor,
// with a default one standing in when none was given.
constexpr size_t kMidiAssignmentBytes = 24;
// Two 32-bit integers: a parameter id and a mapped flag. Of the 24 bytes of a MIDI assignment only
// the first three integers are read here: the parameter id, then the values for mCC and mChannel.
constexpr size_t kMacroAssignmentBytes = 8;

// Numbers are read in the "C" locale whatever the host set.
locale_t CLocale()
{
    // Made once, on first use, and kept for the life of the process. Passing it to strtof_l leaves
    // the process's own locale untouched.
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Reads the number at the start of the text and ignores what follows: "12.5 dB" gives 12.5, "abc"
// gives nothing.
std::optional<float> ParseFloat(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof_l sets errno only on an error, so a stale ERANGE from an earlier call would otherwise
    // reject a good number.
    errno = 0;
    const float value = strtof_l(begin, &end, CLocale());
    // An unmoved end pointer means no digits were found; ERANGE means the number does not fit a
    // float, as with "1e50".
    if (end == begin || errno == ERANGE)
        return std::nullopt;
    return value;
}

// The classic locale keeps the decimal point a dot and adds no digit grouping: 1.2345 with 2
// decimals gives "1.23".
std::string Fixed(float value, int decimals)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(decimals);
    out << value;
    return out.str();
}

// The digit at the position, or the fallback when there is none or it is not a digit.
int DigitAt(const std::string& text, size_t position, int fallback)
{
    if (position >= text.size() || text[position] < '0' || text[position] > '9')
        return fallback;
    return text[position] - '0';
}

// An integer that does not lie wholly inside the payload reads as 0, so a short or empty one is
// never overrun: index 2 needs 12 bytes. memcpy is used because the bytes need not be aligned for
// an int32.
std::int32_t IntAt(const uint8_t* bytes, uint64_t length, size_t index)
{
    std::int32_t value = 0;
    if ((index + 1) * sizeof(value) <= length)
        std::memcpy(&value, bytes + index * sizeof(value), sizeof(value));
    return value;
}

void Repaint(JuceVelmoraLib::MidiAssignable& record)
{
    if (record.mOwner != nullptr)
        record.mOwner->repaint();
}
} // namespace

// A unit that starts with "s-ms", "ms-s" or "Hz-kHz" is a format code: the number picks one of the
// two units by its size. Any other unit is simply appended. "1500" with "Hz-kHz" gives "1.50 kHz",
// "1500" with "dB" gives "1500 dB".
std::string FormatUnitValueText(const std::string& raw, const std::string& unit)
{
    const bool seconds = unit.rfind("s-ms", 0) == 0;
    const bool milliseconds = unit.rfind("ms-s", 0) == 0;
    const bool hertz = unit.rfind("Hz-kHz", 0) == 0;
    if (!seconds && !milliseconds && !hertz)
        return unit.empty() ? raw : raw + " " + unit;
    const std::optional<float> parsed = ParseFloat(raw);
    if (!parsed)
        return raw + " " + unit;
    const float m = *parsed;
    if (hertz)
    {
        // Decimals for Hz and for kHz. A tail may replace them: "prec-" starts at position 7, with
        // the digits at 12 and 14. "Hz-kHz-prec-0-3" turns 440 into "440 Hz" and 2500 into "2.500
        // kHz".
        int ph = 1;
        int pk = 2;
        if (unit.size() >= 13 && unit.compare(7, 5, "prec-") == 0)
        {
            ph = DigitAt(unit, 12, ph);
            // The second digit is optional; "Hz-kHz-prec-0" changes the Hz decimals and leaves kHz
            // at 2.
            if (unit.size() > 14 && unit[13] == '-')
                pk = DigitAt(unit, 14, pk);
        }
        // The unit is chosen on the signed value before rounding, so negative numbers stay in Hz
        // whatever their size.
        return m >= 1000.0f ? Fixed(m * 0.001f, pk) + " kHz" : Fixed(m, ph) + " Hz";
    }
    // Decimals for seconds and for milliseconds, in that order for both codes, even for "ms-s".
    // Both codes are four characters long, so the digits sit at positions 10 and 12:
    // "ms-s-prec-1-0" turns 2500 into "2.5 s" and 250 into "250 ms".
    int ps = 2;
    int pm = 0;
    if (unit.size() >= 11 && unit.compare(5, 5, "prec-") == 0)
    {
        ps = DigitAt(unit, 10, ps);
        if (unit.size() > 12 && unit[11] == '-')
            pm = DigitAt(unit, 12, pm);
    }
    // With "s-ms" the number is in seconds, so 0.25 becomes "250 ms"; with "ms-s" it is already in
    // milliseconds and switches at 1000.
    if (seconds)
        return m >= 1.0f ? Fixed(m, ps) + " s" : Fixed(m * 1000.0f, pm) + " ms";
    return m >= 1000.0f ? Fixed(m * 0.001f, ps) + " s" : Fixed(m, pm) + " ms";
}

std::unique_ptr<JucedGuiParamController>
JucedGuiParamController::Make(IParamManager* manager, ParamId id, JuceVelmoraLib::DeclarativeUI::IViewControlled* owner,
                              IParamMappingMgr* mappings, void* data)
{
    // Only the address is kept, so the manager's descriptor has to stay in place until Rebind
    // supplies another or this controller is gone.
    const ParamDescriptor* descriptor = manager != nullptr ? &manager->GetParamDescriptor(id) : nullptr;
    return std::make_unique<JucedGuiParamController>(manager, id, owner, descriptor, mappings, data);
}

JucedGuiParamController::JucedGuiParamController(IParamManager* manager, ParamId id,
                                                 JuceVelmoraLib::DeclarativeUI::IViewControlled* owner,
                                                 const ParamDescriptor* descriptor, IParamMappingMgr* mappings,
                                                 void* data)
    : GuiParamController(manager, id, -1), mOwner(owner), mDescriptor(descriptor), mMappings(mappings), mHookData(data)
{
    // The number returned here is the source that BeginEdit, SetValue, SetData and EndEdit pass
    // along, which marks those edits as coming from this controller.
    if (mManager != nullptr)
        mIgnoredSource = mManager->AddParamListener(id, this);
    const bool learnable = IsLearnable();
    const bool mappingRelated = IsMappingRelated();
    // The answers are frozen in fields because the descriptor can be exchanged by Rebind and its
    // mapping state can change. Register(false) must take off the same listeners that were put on
    // here, so it reads the fields and does not ask again.
    mWatchesSelection = learnable || mappingRelated;
    mWatchesLearn = learnable;
    mWatchesMapping = mappingRelated;
    mWatchesTransfer = IsPartTransferable();
    // Has to come after the four fields are set, as they decide what is registered.
    Register(true);
}

JucedGuiParamController::~JucedGuiParamController()
{
    Register(false);
}

// Puts on or takes off the listeners for reserved parameters. One body serves both directions, so
// a listener added here is removed under the same condition.
void JucedGuiParamController::Register(bool on)
{
    if (mManager == nullptr)
        return;
    // Internal and instrument reserved parameters are two separate index spaces with their own
    // calls; UpdateRecord looks their ids up through the matching pair of getters.
    const auto internal = [&](int index) {
        if (on)
            mManager->RegisterReservedInternalListener(index, 0, this);
        else
            mManager->UnregisterReservedInternalListener(index, 0, this);
    };
    const auto instrument = [&](int index) {
        if (on)
            mManager->RegisterReservedListener(index, 0, this);
        else
            mManager->UnregisterReservedListener(index, 0, this);
    };
    // The selection matters to learnable and to mapping-related parameters alike, since a record's
    // mSelected serves both.
    if (mWatchesSelection)
        internal(kCurrentParamIdSelectedForMidiCCAssignment);
    if (mWatchesLearn)
    {
        internal(kParamIdMidiAssignmentChanged);
        internal(kMidiAssign);
    }
    if (mWatchesMapping)
    {
        instrument(kMapAssignModeOn);
        instrument(kCurrentMapAssignTargetParamId);
        instrument(kMacroAssignedParamIdChanged);
    }
    if (mWatchesTransfer)
        instrument(kParamTransferAssignModeOn);
}

void JucedGuiParamController::Rebind(ParamId id, const ParamDescriptor* descriptor)
{
    // Taken over before the id is compared, because the same id can come with a new descriptor.
    mDescriptor = descriptor;
    if (id == mParamId)
        return;
    // Needs the old id to move the registration, so it runs before mParamId is overwritten.
    if (mManager != nullptr)
        mManager->ChangeRegisteredController(this, mParamId, id);
    mParamId = id;
}

const ParamDescriptor& JucedGuiParamController::Descriptor() const
{
    // Lets the getters read a field without a null check; one default descriptor is shared by all
    // controllers that have none.
    static const ParamDescriptor fallback;
    return mDescriptor != nullptr ? *mDescriptor : fallback;
}

bool JucedGuiParamController::IsLearnable() const
{
    return (Descriptor().mFlags & ParamFlags::MidiAssignable) != 0;
}

bool JucedGuiParamController::IsMappingRelated() const
{
    return IsMappable() || IsMapAssignTarget();
}

// A reserved parameter that is missing, or that holds no float, reads as off.
bool JucedGuiParamController::ReservedOn(int index) const
{
    const ParamInterface* param = mManager != nullptr ? mManager->GetReservedParamInterface(index, 0) : nullptr;
    return param != nullptr && param->GetValue().IsFloat() && param->GetValue().GetFloat() > 0.0f;
}

bool JucedGuiParamController::LearnModeOn() const
{
    // The internal getter returns a reference and so cannot report a missing parameter; its
    // existence is asked first.
    if (mManager == nullptr || !mManager->HasReservedInternalParam(kMidiAssign, 0))
        return false;
    const ParamValue& value = mManager->GetReservedInternalParamInterface(kMidiAssign, 0).GetValue();
    return value.IsFloat() && value.GetFloat() > 0.0f;
}

void JucedGuiParamController::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    // UpdateRecord dereferences the record and the manager without testing them, so the record is
    // checked here. Changes from the engine leave the record alone but still reach the base class
    // below.
    if (GetMidiAssignable() != nullptr && source != kEngineSource)
        UpdateRecord(id, value);
    if (source == kMidiControllerSource)
        FollowMidiController(id, value);
    GuiParamController::ParamChangedNotification(id, value, source);
}

void JucedGuiParamController::FollowMidiController(ParamId id, const ParamValue& value)
{
    // A MIDI controller moving the widget's learnt parameter moves every active parameter of the widget.
    const JuceVelmoraLib::MidiAssignable* record = GetMidiAssignable();
    // Only the record's learnt parameter leads. A change of another parameter of the widget moves
    // nothing else, even when it comes from a MIDI controller.
    if (mManager == nullptr || mOwner == nullptr || record == nullptr ||
        record->mParamId != static_cast<std::int32_t>(id))
        return;
    // Collected first, so the walk over the owner's entries is finished before the first
    // SetParamValue can set off further notices. With id 5 and the entries 5, 7 (inactive), 9 and
    // -1, only 9 is collected.
    std::vector<ParamId> followers;
    for (const auto& entry : mOwner->GetEntries())
        if (entry.mActive && entry.mParamId >= 0 && static_cast<ParamId>(entry.mParamId) != id)
            followers.push_back(static_cast<ParamId>(entry.mParamId));
    // Set under kOwnCodeSource, not the MIDI source: ParamChangedNotification would otherwise
    // start another round of following for each follower.
    for (const ParamId follower : followers)
        mManager->SetParamValue(kOwnCodeSource, follower, value);
}

// Compares the id with those of the reserved parameters and changes the part of the record that
// the matching notice concerns. An id that matches none, such as the widget's own parameter,
// leaves without a repaint. The caller guarantees a record, and a manager is required.
void JucedGuiParamController::UpdateRecord(ParamId id, const ParamValue& value)
{
    JuceVelmoraLib::MidiAssignable& record = *GetMidiAssignable();
    const auto internalId = [&](int index) { return mManager->GetReservedInternalParamId(index, 0); };
    const auto instrumentId = [&](int index) { return mManager->GetReservedParamId(index, 0); };
    const auto floatOf = [&] { return value.IsFloat() ? value.GetFloat() : 0.0f; };
    // Asked only by the notices that need it: every edit of the parameter passes here.
    ParamId mappedFrom = kNoParamId;
    // Fills mappedFrom as a side effect, so mappedFrom may be read only after this returned true;
    // the conditions below therefore keep the call on the left of their &&.
    const auto isMapped = [&] {
        return IsMappable() && mMappings != nullptr && mMappings->GetParamMapping(mParamId, mappedFrom);
    };
    // mCanMapB admits the macro marks (mapped, target, mode B); mCanMapA admits the selection and,
    // like mCanMapB, mode A.
    const bool macroEnabled = record.mCanMapB;
    const bool mapEnabled = record.mCanMapA;

    if (internalId(kMidiAssign) == id)
    {
        if (record.mIsMidiAssignable)
            record.mLearnModeOn = floatOf() > 0.0f;
    }
    else if (internalId(kCurrentParamIdSelectedForMidiCCAssignment) == id)
    {
        // The id travels as a float and goes through int32 first, because converting a negative
        // float straight to an unsigned type is undefined. Say parameter 12 is mapped from 40:
        // with assign mode off, a selection of 12 marks this widget; with it on, a selection of 40
        // does and 12 does not.
        const auto selectedId = static_cast<ParamId>(static_cast<std::int32_t>(floatOf()));
        // In assign mode a mapped parameter follows the selection through what it is mapped from, unless it
        // hangs on a mapping without a mappable source and is not the target being assigned.
        const bool selected = ReservedOn(kMapAssignModeOn) ? isMapped() && mappedFrom == selectedId &&
                                                                 !(mMappings->IsMappedWithoutMappableSource(mParamId) &&
                                                                   mMappings->GetCurrentTarget() != mParamId)
                                                           : selectedId == mParamId;
        if (record.mIsMidiAssignable || mapEnabled)
            record.mSelected = selected;
    }
    else if (internalId(kParamIdMidiAssignmentChanged) == id)
    {
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        value.GetData(bytes, length);
        // A wrong size is logged but does not end the handling; IntAt reads missing integers as 0.
        if (length != kMidiAssignmentBytes)
            CLOG("gui", LogLevel::Error, "ParamIdMidiAssignmentChanged data value size is wrong for param :", id,
                 ", is ", length, " should be :", kMidiAssignmentBytes);
        const auto changed = static_cast<ParamId>(IntAt(bytes, length, 0));
        // An id of -1 addresses every widget. Otherwise the notice counts when it names this
        // parameter, the record's learnt parameter or the parameter this one is mapped from.
        if (IntAt(bytes, length, 0) == -1 || changed == mParamId ||
            static_cast<std::int32_t>(changed) == record.mParamId || (isMapped() && changed == mappedFrom))
        {
            // Only the record's fields depend on this flag; the owner's view is updated either
            // way.
            if (record.mIsMidiAssignable)
            {
                record.mCC = IntAt(bytes, length, 1);
                record.mChannel = IntAt(bytes, length, 2);
            }
            if (mOwner != nullptr)
                mOwner->UpdateViewFromValue(static_cast<std::int32_t>(mParamId), -1.0f);
        }
    }
    else if (instrumentId(kMacroAssignedParamIdChanged) == id)
    {
        const uint8_t* bytes = nullptr;
        uint64_t length = 0;
        value.GetData(bytes, length);
        if (length != kMacroAssignmentBytes)
            CLOG("gui", LogLevel::Error, "MacroAssignedParamIdChanged data value size is wrong for param :", id,
                 ", is ", length, " should be :", kMacroAssignmentBytes);
        // The pair (12, 1) marks the widget of parameter 12 as mapped and (12, 0) unmarks it; an
        // id of -1 clears the mark on every macro-enabled widget, whatever the second integer
        // says.
        const std::int32_t first = IntAt(bytes, length, 0);
        if (macroEnabled && first == static_cast<std::int32_t>(mParamId))
            record.mIsMapped = IntAt(bytes, length, 1) != 0;
        else if (macroEnabled && first == -1)
            record.mIsMapped = false;
    }
    else if (instrumentId(kCurrentMapAssignTargetParamId) == id)
    {
        if (macroEnabled)
            record.mIsMapTarget = static_cast<ParamId>(static_cast<std::int32_t>(floatOf())) == mParamId;
    }
    else if (instrumentId(kMapAssignModeOn) == id)
    {
        const bool on = floatOf() > 0.0f;
        // A parameter already mapped to a macro of several mappings is no target.
        if (mapEnabled || macroEnabled)
            record.mModeAOn = on && !(isMapped() && mMappings->HasMultipleMappings(mParamId));
        // Mode B follows the switch alone, without the exception for multiple mappings made for
        // mode A.
        if (macroEnabled)
            record.mModeBOn = on;
    }
    else if (instrumentId(kParamTransferAssignModeOn) == id)
    {
        if (record.mCanMapC)
        {
            record.mModeCOn = floatOf() > 0.0f;
            // The controller names no transfer target.
            record.mIsMappedC = false;
        }
    }
    else
        return;
    // Reached by every recognised notice, even when the record's flags kept it from changing.
    Repaint(record);
}

// Passes only the id, leaving the owner to fetch the value; OnParamNotified hands over the value
// it was given, and only when that is a float.
void JucedGuiParamController::OnParamChanged(const ParamValue&, int)
{
    if (mOwner != nullptr)
        mOwner->UpdateViewFromModel(static_cast<std::int32_t>(mParamId));
}

void JucedGuiParamController::OnParamNotified(const ParamValue& value, int)
{
    if (mOwner != nullptr && value.IsFloat())
        mOwner->UpdateViewFromValue(static_cast<std::int32_t>(mParamId), value.GetFloat());
}

float JucedGuiParamController::GetValue() const
{
    if (mManager == nullptr)
        return 0.0f;
    return mManager->GetParamInterface(mParamId).GetValue().GetFloat();
}

const void* JucedGuiParamController::GetData(std::size_t& length) const
{
    // Cleared first, so a null result for want of a manager comes with a length of 0.
    length = 0;
    if (mManager == nullptr)
        return nullptr;
    const uint8_t* bytes = nullptr;
    uint64_t size = 0;
    mManager->GetParamInterface(mParamId).GetValue().GetData(bytes, size);
    length = static_cast<std::size_t>(size);
    return bytes;
}

std::string JucedGuiParamController::GetDataAsText() const
{
    std::size_t length = 0;
    const auto* bytes = static_cast<const char*>(GetData(length));
    if (bytes == nullptr)
        return {};
    // The data need not end in a zero byte: the text stops at the first zero or at the length,
    // whichever comes first.
    return std::string(bytes, strnlen(bytes, length));
}

bool JucedGuiParamController::HasName() const
{
    return !Descriptor().mName.empty();
}

bool JucedGuiParamController::IsDiscrete() const
{
    // The presence of a list decides, not its size; a discrete parameter may thus have no items,
    // which GetItemIndex answers with 0.
    return Descriptor().mItemList != nullptr;
}

int JucedGuiParamController::GetItemCount() const
{
    return static_cast<int>(Descriptor().GetItemList().Size());
}

int JucedGuiParamController::GetItemIndex() const
{
    const int n = GetItemCount();
    return n < 1 ? 0 : DiscreteItemIndex(n, GetValue());
}

float JucedGuiParamController::GetPlainValue() const
{
    // A discrete parameter's plain value is its item index, so the third item gives 2.0; others go
    // through the mapping from normalized to their own range.
    return IsDiscrete() ? static_cast<float>(GetItemIndex()) : Descriptor().mMapping.NormalizedToMapped(GetValue());
}

bool JucedGuiParamController::IsResetable() const
{
    return Descriptor().mResetable;
}

float JucedGuiParamController::GetDefaultValue() const
{
    return mManager != nullptr ? mManager->GetParamInterface(mParamId).GetDefaultValue() : 0.0f;
}

// The description's "resetvalnorm", which is the default unless the description gives it.
float JucedGuiParamController::GetResetValue() const
{
    return Descriptor().mResetValue;
}

int JucedGuiParamController::GetEngineParamId() const
{
    return Descriptor().mEngineParamIndex;
}

std::string JucedGuiParamController::GetName() const
{
    return Descriptor().mName;
}

std::string JucedGuiParamController::GetDisplayName() const
{
    // The parameter's current name: a mapping may have renamed it since the descriptor was read.
    if (mManager != nullptr)
    {
        // An id the manager does not know may surface as out_of_range; the descriptor's names
        // below then answer instead.
        try
        {
            const std::string& current = mManager->GetParamInterface(mParamId).GetName();
            if (!current.empty())
                return current;
        }
        catch (const std::out_of_range&)
        {
        }
    }
    const ParamDescriptor& d = Descriptor();
    return d.mDisplayName.empty() ? d.mName : d.mDisplayName;
}

std::string JucedGuiParamController::GetDescriptionText() const
{
    return Descriptor().mTextDescription;
}

std::string JucedGuiParamController::GetMidiPrefixName() const
{
    return Descriptor().mMidiPrefixName;
}

std::string JucedGuiParamController::GetUnit() const
{
    const std::string& unit = Descriptor().mUnit;
    // "noUnit" becomes an empty string, so callers need to test for emptiness only.
    return unit == "noUnit" ? std::string() : unit;
}

// Item texts come first, then the owner's text formatted with the unit. The owner may call back
// into this method while it makes that text, and mInValueText tells the nested call from the outer
// one.
std::string JucedGuiParamController::GetValueText() const
{
    const std::string unit = GetUnit();
    const ItemList& items = Descriptor().GetItemList();
    if (items.Size() > 0)
    {
        // The list is known to be non-empty here, which the index calculation and the access below
        // rely on.
        const int index = DiscreteItemIndex(static_cast<int>(items.Size()), GetValue());
        const std::string& text = items.mTexts[static_cast<size_t>(index)];
        return unit.empty() ? text : text + " " + unit;
    }
    if (mOwner == nullptr)
        return {};
    // The owner's default value text asks this controller again: the plain float answers it, in the units of
    // the parameter's mapping when it has a range of its own.
    if (mInValueText)
    {
        const MappingTools::PotardMapper& mapping = Descriptor().mMapping;
        if (mapping.GetMin() != 0.0f || mapping.GetMax() != 1.0f)
            return FormatParamValueText(Descriptor(), ParamValue(GetValue()), false);
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << GetValue();
        return out.str();
    }
    mInValueText = true;
    std::string raw;
    // The flag has to be cleared on an exception too; left set, it would make every later call
    // take the nested branch and bypass the owner.
    try
    {
        raw = mOwner->GetParamValueText(static_cast<std::int32_t>(mParamId));
    }
    catch (...)
    {
        mInValueText = false;
        throw;
    }
    mInValueText = false;
    // Only the outer call applies the unit code: a raw "0.5" with "s-ms" becomes "500 ms".
    return FormatUnitValueText(raw, unit);
}

std::string JucedGuiParamController::GetEngineParamName() const
{
    return Descriptor().mName;
}

std::vector<std::string> JucedGuiParamController::GetItems() const
{
    return Descriptor().GetItemList().mTexts;
}

MappingTools::PotardMapper JucedGuiParamController::GetMapper() const
{
    return Descriptor().mMapping;
}

bool JucedGuiParamController::IsMidiAssignable() const
{
    return IsLearnable();
}

bool JucedGuiParamController::IsMappable() const
{
    return (Descriptor().mMappingRoles.Load() & MappingRole::Mappable) != 0;
}

bool JucedGuiParamController::IsMapAssignTarget() const
{
    const ParamDescriptor& d = Descriptor();
    // Must be automatable and have room for a mapping: a count of 0 or 1 qualifies, 2 does not.
    return (d.mVstFlags & VstFlags::CanAutomate) != 0 && d.mMappingCount < 2;
}

bool JucedGuiParamController::IsPartTransferable() const
{
    return (Descriptor().mFlags & ParamFlags::ParamTransferTarget) != 0;
}

bool JucedGuiParamController::AffectsPreset() const
{
    const uint32_t flags = Descriptor().mFlags;
    // False only for a parameter that is saved in neither state nor preset and also carries
    // NotSetModified; one with no flags at all counts as affecting the preset.
    return (flags & (ParamFlags::SavedInState | ParamFlags::SavedInPreset)) != 0 ||
           (flags & ParamFlags::NotSetModified) == 0;
}

bool JucedGuiParamController::IsBypass() const
{
    return (Descriptor().mVstFlags & VstFlags::Bypass) != 0;
}

bool JucedGuiParamController::HasDataDefault() const
{
    return !Descriptor().mDefaultValue.IsFloat();
}

std::size_t JucedGuiParamController::GetMaxDataSize() const
{
    // The length of the default value serves as the size limit for data.
    return static_cast<std::size_t>(Descriptor().mDefaultValue.GetLength());
}

bool JucedGuiParamController::IsAudioSamplePath() const
{
    return (Descriptor().mFlags & ParamFlags::AudioSamplePath) != 0;
}

bool JucedGuiParamController::IsAudioSampleObject() const
{
    return (Descriptor().mFlags & ParamFlags::AudioSampleObject) != 0;
}

bool JucedGuiParamController::BeginEdit()
{
    if (mManager != nullptr)
    {
        // The manager's gesture is opened before the view hook hears of it, and EndEdit keeps the
        // same order. Both answer true even without a manager.
        mManager->BeginParamEdit(mIgnoredSource, mParamId);
        mManager->ForwardViewHookGestureBegin(mIgnoredSource, mParamId, mHookData);
    }
    return true;
}

bool JucedGuiParamController::EndEdit()
{
    if (mManager != nullptr)
    {
        mManager->EndParamEdit(mIgnoredSource, mParamId);
        mManager->ForwardViewHookGestureEnd(mIgnoredSource, mParamId, mHookData);
    }
    return true;
}

bool JucedGuiParamController::SelectForMidiAssignment(bool unselect, bool toggle)
{
    if (mManager == nullptr)
        return false;
    const bool mapMode = ReservedOn(kMapAssignModeOn);
    JuceVelmoraLib::MidiAssignable* record = GetMidiAssignable();
    // In map-assign mode a widget with a record is refused here, before the selection is touched.
    if (record != nullptr && mapMode)
        return false;
    // With a record, its learnt parameter is selected, which may differ from the one this
    // controller is bound to.
    mManager->SetLastSelectedParameterId(record != nullptr ? static_cast<ParamId>(record->mParamId) : mParamId,
                                         unselect, toggle);
    // In learn mode the answer is true for every parameter except the learn switch itself, so that
    // the switch is not treated as something to learn.
    if (LearnModeOn())
        return mManager->GetReservedInternalParamId(kMidiAssign, 0) != mParamId;
    // Map mode gets this far only without a record, because the check above has already turned the
    // others away.
    return IsMapAssignTarget() && mapMode;
}

void JucedGuiParamController::SetValue(float value, bool notify)
{
    CLOG("gui", LogLevel::Info, "Gui change to ", value, " - update value for parameter ", GetName(), " id:", mParamId);
    // The value is stored before NotifyEdited, so the hook and the owner's refresh run after the
    // model has changed. With notify false, both are left out.
    if (mManager != nullptr)
        mManager->SetParamValue(mIgnoredSource, mParamId, ParamValue(value));
    if (notify)
        NotifyEdited();
}

void JucedGuiParamController::SetData(const void* data, std::size_t length, bool notify)
{
    if (mManager != nullptr)
        mManager->SetParamValue(mIgnoredSource, mParamId, ParamValue(data, length));
    if (notify)
        NotifyEdited();
}

void JucedGuiParamController::NotifyEdited()
{
    if (mManager != nullptr)
        mManager->ForwardViewHookValueChanged(mIgnoredSource, mParamId, mHookData);
    // The owner is refreshed even without a manager, after the hook when there is one.
    if (mOwner != nullptr)
        mOwner->UpdateViewFromModel(static_cast<std::int32_t>(mParamId));
}

bool JucedGuiParamController::IsSelectedForMidiAssignment() const
{
    // Both are required: learn mode on, and this very parameter chosen. The ids are compared as
    // signed integers.
    return mManager != nullptr && mManager->IsMidiAssignModeOn() &&
           mManager->MIDICCAssignmentParamChanged() == static_cast<int32_t>(mParamId);
}

void JucedGuiParamController::ClearMidiLearnSelection()
{
    if (mManager != nullptr)
        mManager->ClearMidiLearnSelection();
}

bool JucedGuiParamController::IsControllerBusy() const
{
    // Without a manager nothing can be loading, so the answer is false.
    return mManager != nullptr && mManager->IsLoadingInProgress();
}

bool JucedGuiParamController::QueryPresetManagerValue(int) const
{
    return false;
}
} // namespace WrapperLib
