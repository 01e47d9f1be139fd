/*
 * Keeps a parameter's value, its copy for other threads and the write counter in step. SetValue is
 * the way in: it refuses NaN, marks a change, stores through StoreValue, passes the stored value
 * to the subclass's SetData and then notifies if the mode asks for it.
 */
#include "wrapperlib/src/Params/BaseParameter.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/ParameterNotifier.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace WrapperLib
{
BaseParameter::BaseParameter(ParamId id, std::string_view name, bool isList, const ItemList* items,
                             std::string_view unit, float defaultValue, ParameterNotifier* notifier)
    : mName(name), mUnit(unit), mItems(items), mNotifier(notifier), mId(id), mDefault(defaultValue), mIsList(isList)
{
}

BaseParameter::BaseParameter(ParamId id, SharedText name, bool isList, const ItemList* items, SharedText unit,
                             float defaultValue, ParameterNotifier* notifier)
    : mName(std::move(name)), mUnit(std::move(unit)), mItems(items), mNotifier(notifier), mId(id),
      mDefault(defaultValue), mIsList(isList)
{
}

// With 4 items, 0.5 gives item 2, while 1.0 gives 4 and is clamped to 3. Clamping happens before
// the cast to int, so infinite or huge values cannot overflow it.
int DiscreteItemIndex(int count, double value)
{
    if (count <= 0 || std::isnan(value))
        return 0;
    const double scaled = std::trunc(static_cast<double>(count) * value);
    if (scaled <= 0.0)
        return 0;
    return scaled >= static_cast<double>(count - 1) ? count - 1 : static_cast<int>(scaled);
}

void BaseParameter::SetName(const std::string& name)
{
    mName = SharedText(name);
}

void BaseParameter::NotifyListeners(const ParamValue& value, int source)
{
    if (mNotifier != nullptr)
        mNotifier->NotifyListeners(mId, value, source);
}

namespace
{
// The writes of parameters made without a notifier.
std::atomic<uint64_t> sUnownedValueWrites {0};
} // namespace

uint64_t BaseParameter::ValueWriteCount(const ParameterNotifier* notifier)
{
    // Both only grow: their sum is unchanged only while neither changed.
    const uint64_t own = notifier != nullptr ? notifier->ValueWriteCount() : 0;
    return own + sUnownedValueWrites.load(std::memory_order_acquire);
}

void BaseParameter::StoreValue(ParamValue&& value)
{
    if (mNotifier != nullptr)
        mNotifier->CountValueWrite();
    else
        sUnownedValueWrites.fetch_add(1, std::memory_order_acq_rel);
    mValue = std::move(value);
    // NaN tells other threads that the value is data; SetValue refuses NaN floats, so the two
    // cannot be confused.
    mHostFloat.Store(mValue.IsFloat() ? mValue.GetFloat() : std::numeric_limits<float>::quiet_NaN());
}

void BaseParameter::SetValue(ParamValue&& value, int source, NotifyMode mode)
{
    if (value.IsFloat() && std::isnan(value.GetFloat()))
    {
        CLOG("parameters", LogLevel::Error, "Param ", mId, " (", mName.Get(), "): NaN value refused, source ", source);
        return;
    }
    // Compared before the store overwrites the old value. The mark lasts until a notification:
    // after 0.5 is written with Never, writing 0.5 again with WhenChanged still notifies. Values
    // that are not floats always count as changed.
    if (!mChanged)
        mChanged = !(value.IsFloat() && mValue.IsFloat() && value.GetFloat() == mValue.GetFloat());
    StoreValue(std::move(value));
    SetData(mValue, source);
    if (mode == NotifyMode::Always || (mode == NotifyMode::WhenChanged && mChanged))
    {
        // Cleared before the listeners run, so a change one of them makes without notifying stays
        // marked.
        mChanged = false;
        NotifyListeners(mValue, source);
    }
}
} // namespace WrapperLib
