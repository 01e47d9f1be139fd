// The basic parameter table and its controller.

#include "jucevelmoralib/src/BasicUI/BasicModel.h"

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace JuceVelmoraLib
{
namespace
{
// Keeps parameter values in a table keyed by id and lets controllers read, write and follow them
// for their views. A write goes from the controller to the table, which stores it and then, if
// asked to, tells the views registered on that entry; the views read back through their
// controller, which looks the descriptor up again. An id without an entry reads the default
// descriptor, while writes and registrations for it do nothing, so the entry must exist before a
// controller is made or rebound, or its view is not registered. A value text may pass through the
// view and come back here, which a flag keeps from looping.
std::string AppendUnit(std::string text, const std::string& unit)
{
    if (!unit.empty())
        text += " " + unit;
    return text;
}
} // namespace

// The new bytes are complete before the swap, so source may point into the old bytes, which live
// until the function returns. A length of 0 leaves no bytes but still marks the value as data.
void BasicParameterDescriptor::SetData(const void* source, std::uint32_t length)
{
    mIsData = true;
    std::vector<unsigned char> bytes(length, 0);
    // memcpy must not be given a null pointer, even for zero bytes; without a source the zeros
    // from the constructor stay.
    if (source != nullptr && length > 0)
        std::memcpy(bytes.data(), source, length);
    mData.swap(bytes);
}

std::string BasicParameterDescriptor::GetDataAsString() const
{
    // The length is passed explicitly, so a zero byte inside the data does not end the string.
    return std::string(reinterpret_cast<const char*>(mData.data()), mData.size());
}

// ---- the table ----

const BasicParameterDescriptor& BasicParametersDescriptors::GetDescriptor(std::uint32_t id) const
{
    // The reference points into the map or at the default member; it must not be kept past a
    // removal of the entry.
    const auto found = mDescriptors.find(id);
    return found != mDescriptors.end() ? found->second : mDefaultDescriptor;
}

std::vector<std::uint32_t> BasicParametersDescriptors::GetIds() const
{
    std::vector<std::uint32_t> ids;
    ids.reserve(mDescriptors.size());
    // The map walks its keys in ascending order, so no sort is needed.
    for (const auto& entry : mDescriptors)
        ids.push_back(entry.first);
    return ids;
}

// Map nodes do not move, so the pointer survives insertions and removals of other ids and ends
// only with its own entry.
BasicParameterDescriptor* BasicParametersDescriptors::FindEntry(std::uint32_t id)
{
    const auto found = mDescriptors.find(id);
    return found != mDescriptors.end() ? &found->second : nullptr;
}

// Works on a copy of the view set, because a view may change the set from inside its update and so
// break an iterator over it. A view added during the round is not told in that round.
void BasicParametersDescriptors::Notify(std::uint32_t id)
{
    BasicParameterDescriptor* entry = FindEntry(id);
    if (entry == nullptr)
        return;
    // A view told may leave the set, or the entry may go, while the others are told.
    const std::vector<DeclarativeUI::IViewControlled*> views(entry->mListeners.begin(), entry->mListeners.end());
    for (DeclarativeUI::IViewControlled* view : views)
    {
        // Looked up again for each view, since the previous one may have removed the entry and
        // left the old pointer dangling.
        entry = FindEntry(id);
        if (entry == nullptr)
            return;
        // With views A and B, if A's update unregisters B, the count for B is now 0 and the copied
        // pointer, perhaps to a deleted view, is not used.
        if (view != nullptr && entry->mListeners.count(view) != 0)
            view->UpdateViewFromModel(static_cast<std::int32_t>(id));
    }
}

void BasicParametersDescriptors::SetValue(std::uint32_t id, float value, bool notify)
{
    BasicParameterDescriptor* entry = FindEntry(id);
    if (entry == nullptr)
        return;
    // Stored before the views are told, so that they read the new value. The value is kept as
    // given, without clamping.
    entry->mValue = value;
    if (notify)
        Notify(id);
}

void BasicParametersDescriptors::SetData(std::uint32_t id, const void* data, std::uint32_t length, bool notify)
{
    BasicParameterDescriptor* entry = FindEntry(id);
    if (entry == nullptr)
        return;
    entry->SetData(data, length);
    if (notify)
        Notify(id);
}

void BasicParametersDescriptors::AddListener(std::uint32_t id, DeclarativeUI::IViewControlled* view)
{
    // The listeners are a set: adding a view twice leaves one registration, and one removal ends
    // it.
    if (BasicParameterDescriptor* entry = FindEntry(id); entry != nullptr && view != nullptr)
        entry->mListeners.insert(view);
}

void BasicParametersDescriptors::RemoveListener(std::uint32_t id, DeclarativeUI::IViewControlled* view)
{
    if (BasicParameterDescriptor* entry = FindEntry(id); entry != nullptr)
        entry->mListeners.erase(view);
}

std::int32_t BasicParametersDescriptors::GetParamIdFromName(const std::string& name) const
{
    // A linear search comparing exact names. The answer is the descriptor's own mId field, not the
    // key it is stored under.
    for (const auto& [id, descriptor] : mDescriptors)
        if (descriptor.mName == name)
            return descriptor.mId;
    if (name == mDefaultDescriptor.mName)
        return mDefaultDescriptor.mId;
    const std::string message = "Param not found: " + name;
    LogError("gui", message);
    THROW_CEXCEPTION(message);
}

void BasicParametersDescriptors::LogParameters() const
{
    const std::uint32_t count = static_cast<std::uint32_t>(mDescriptors.size());
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const BasicParameterDescriptor& descriptor = GetDescriptor(i);
        std::ostringstream line;
        line << std::left << "Param: " << std::setw(20) << descriptor.mName << " - Id:" << std::setw(6) << i
             << " - Val: " << std::setw(6) << descriptor.mValue;
        CLOG("gui", LogLevel::Notice, line.str());
    }
}

void BasicParametersDescriptors::SetDescriptor(std::uint32_t id, BasicParameterDescriptor descriptor)
{
    // Views registered on the old entry carry over and replace any listeners the new descriptor
    // brought; for a new id the descriptor's own set stays.
    if (BasicParameterDescriptor* entry = FindEntry(id); entry != nullptr)
        descriptor.mListeners = entry->mListeners;
    mDescriptors.insert_or_assign(id, std::move(descriptor));
}

void BasicParametersDescriptors::RemoveDescriptor(std::uint32_t id)
{
    // The registrations go with the entry. Controllers bound to the id then read the default
    // descriptor, and an entry set later under that id does not get their views back.
    mDescriptors.erase(id);
}

// ---- the controller ----

BasicParameterController::BasicParameterController(std::uint32_t paramId, DeclarativeUI::IViewControlled* view)
    : mParamId(paramId), mListener(view)
{
    BasicParametersDescriptors::GetInstance()->AddListener(mParamId, mListener);
}

BasicParameterController::~BasicParameterController()
{
    BasicParametersDescriptors::GetInstance()->RemoveListener(mParamId, mListener);
}

void BasicParameterController::Rebind(std::uint32_t paramId)
{
    BasicParametersDescriptors* table = BasicParametersDescriptors::GetInstance();
    // Removal comes first: when the new id equals the old one, adding first and then removing
    // would leave the view unregistered. It also needs the old mParamId, which is therefore
    // changed last.
    table->RemoveListener(mParamId, mListener);
    table->AddListener(paramId, mListener);
    mParamId = paramId;
}

const BasicParameterDescriptor& BasicParameterController::Descriptor() const
{
    return BasicParametersDescriptors::GetInstance()->GetDescriptor(mParamId);
}

float BasicParameterController::GetValue() const
{
    return Descriptor().mValue;
}

const void* BasicParameterController::GetData(std::size_t& length) const
{
    const BasicParameterDescriptor& descriptor = Descriptor();
    // The pointer returned leads into the table's own bytes and holds only until they are replaced
    // or the entry goes; without bytes it is null and the length 0.
    length = descriptor.GetDataLength();
    return descriptor.GetDataPointer();
}

std::string BasicParameterController::GetDataAsText() const
{
    return Descriptor().GetDataAsString();
}
bool BasicParameterController::HasName() const
{
    return !Descriptor().mName.empty();
}
bool BasicParameterController::IsDiscrete() const
{
    return Descriptor().mIsDiscrete;
}
int BasicParameterController::GetItemCount() const
{
    return static_cast<int>(Descriptor().mValueNames.size());
}

// Splits the range 0 to 1 into equal steps, one for each item. With 4 items, 0.5 gives 2.0 and
// index 2, while 1.0 gives 4.0 and is held to the last index, 3. Without items the index is 0.
int BasicParameterController::GetItemIndex() const
{
    const int count = GetItemCount();
    if (count < 1)
        return 0;
    const float product = static_cast<float>(count) * GetValue();
    // Not a number, or outside the integer range, counts as the smallest integer.
    int index = INT_MIN;
    // Converting a float that does not fit an int is undefined, so the range is tested first. A
    // value that fails keeps INT_MIN and ends as index 0, even when it was too large.
    if (std::isfinite(product) && product > static_cast<float>(INT_MIN) && product < static_cast<float>(INT_MAX))
        index = static_cast<int>(product);
    if (index > count - 1)
        index = count - 1;
    return index < 0 ? 0 : index;
}

float BasicParameterController::GetPlainValue() const
{
    // A discrete parameter answers with its item index, so its mapper is not used; one without
    // value names gives 0.
    if (IsDiscrete())
        return static_cast<float>(GetItemIndex());
    return Descriptor().mMapper.NormalizedToMapped(GetValue());
}

bool BasicParameterController::IsResetable() const
{
    return Descriptor().mIsResetable;
}
float BasicParameterController::GetDefaultValue() const
{
    return Descriptor().mDefaultValue;
}
std::string BasicParameterController::GetName() const
{
    return Descriptor().mName;
}
std::string BasicParameterController::GetDisplayName() const
{
    return Descriptor().mDisplayName;
}
std::string BasicParameterController::GetDescriptionText() const
{
    return Descriptor().mTextDescription;
}

// Tries three sources in turn: the name of the current item, the view's own text, and the printed
// value. The unit is added once, by the outermost call.
std::string BasicParameterController::GetValueText() const
{
    const BasicParameterDescriptor& descriptor = Descriptor();
    std::string text;
    // GetItemIndex stays within 0 to count - 1 of this same list, so the subscript is valid when
    // the list is not empty.
    if (!descriptor.mValueNames.empty())
        text = descriptor.mValueNames[static_cast<size_t>(GetItemIndex())];
    else if (mListener == nullptr)
        return {};
    else if (!mAskingView && HeldByView())
    {
        // The view's own value text; a view keeping the base text asks this controller back and gets the
        // printed value below.
        mAskingView = true;
        // Clears the flag on every way out, also when the view throws; left set, it would keep
        // later calls from asking the view.
        struct Reset
        {
            bool& flag;
            ~Reset() { flag = false; }
        } reset {mAskingView};
        text = mListener->GetParamValueText(static_cast<std::int32_t>(mParamId));
    }
    else
    {
        // The base view's value text: the normalised value printed with "%f".
        char printed[64];
        // 64 characters are enough: the largest float has 39 digits before the point, so with
        // sign, point and six decimals it takes 47 and the closing zero.
        std::snprintf(printed, sizeof(printed), "%f", static_cast<double>(descriptor.mValue));
        // While the view is being asked, the bare number goes back, as the outer call appends the
        // unit. For 0.5 and the unit "dB" the inner call gives "0.500000" and the outer "0.500000
        // dB"; adding it here too would show it twice.
        return mAskingView ? std::string(printed) : AppendUnit(printed, descriptor.mUnit);
    }
    return AppendUnit(std::move(text), descriptor.mUnit);
}

// Compares addresses, so another controller for the same id does not count. The view must not be
// null; GetValueText tests that first.
bool BasicParameterController::HeldByView() const
{
    const auto& entries = mListener->GetEntries();
    return std::any_of(entries.begin(), entries.end(), [this](const DeclarativeUI::ParamControllerEntry& entry) {
        return entry.mController.get() == this;
    });
}

std::string BasicParameterController::GetUnit() const
{
    return Descriptor().mUnit;
}
std::vector<std::string> BasicParameterController::GetItems() const
{
    return Descriptor().mValueNames;
}
MappingTools::PotardMapper BasicParameterController::GetMapper() const
{
    return Descriptor().mMapper;
}
bool BasicParameterController::HasDataDefault() const
{
    return Descriptor().mIsData;
}
std::int32_t BasicParameterController::GetDataSize() const
{
    return Descriptor().mDataSize;
}

std::size_t BasicParameterController::GetMaxDataSize() const
{
    // No widget may size a buffer by an undeclared size.
    const std::int32_t size = GetDataSize();
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

void BasicParameterController::SetValue(float value, bool notify)
{
    BasicParametersDescriptors::GetInstance()->SetValue(mParamId, value, notify);
}

void BasicParameterController::SetData(const void* data, std::size_t length, bool notify)
{
    // A longer length would be cut by the cast below and store only part of the data, so the whole
    // write is dropped.
    if (length > UINT32_MAX)
        return;
    BasicParametersDescriptors::GetInstance()->SetData(mParamId, data, static_cast<std::uint32_t>(length), notify);
}
} // namespace JuceVelmoraLib
