#pragma once
// The run-time parameter objects built from the descriptors: the shared value holder and the internal kind.
#include "wrapperlib/src/Params/ItemList.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/SharedText.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace WrapperLib
{
class ParameterNotifier;

class ParamInterface
{
public:
    virtual ~ParamInterface() = default;
    virtual const ParamValue& GetValue() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual ParamId GetId() const = 0;
    virtual float GetDefaultValue() const = 0;
    virtual bool IsList() const = 0;
    virtual size_t GetItemCount() const = 0;
};

// The item a discrete value designates: trunc(count x value) clamped to the list; 0 for no items or NaN.
int DiscreteItemIndex(int count, double value);

// When SetValue notifies the listeners.
enum class NotifyMode : int
{
    Never = 0,
    Always = 1,
    WhenChanged = 2,
};

// A float one thread writes and others read; a copy takes the current value.
class CopyableAtomicFloat
{
public:
    explicit CopyableAtomicFloat(float value) noexcept : mValue(value) {}
    CopyableAtomicFloat(const CopyableAtomicFloat& other) noexcept : mValue(other.Load()) {}
    CopyableAtomicFloat& operator=(const CopyableAtomicFloat& other) noexcept
    {
        Store(other.Load());
        return *this;
    }
    float Load() const noexcept { return mValue.load(std::memory_order_relaxed); }
    void Store(float value) noexcept { mValue.store(value, std::memory_order_relaxed); }

private:
    std::atomic<float> mValue;
};

class BaseParameter : public ParamInterface
{
public:
    // The name and the unit are kept as texts shared with every equal text of the process (see SharedText).
    BaseParameter(ParamId id, std::string_view name, bool isList, const ItemList* items, std::string_view unit,
                  float defaultValue, ParameterNotifier* notifier);
    // The same with texts already shared.
    BaseParameter(ParamId id, SharedText name, bool isList, const ItemList* items, SharedText unit, float defaultValue,
                  ParameterNotifier* notifier);

    const ParamValue& GetValue() const override { return mValue; }
    const std::string& GetName() const override { return mName.Get(); }
    ParamId GetId() const override { return mId; }
    float GetDefaultValue() const override { return mDefault; }
    bool IsList() const override { return mIsList; }
    size_t GetItemCount() const override { return mItems == nullptr ? 0 : mItems->Size(); }

    virtual void SetName(const std::string& name);
    virtual void SetDefaultValue(float value) { mDefault = value; }
    virtual void NotifyListeners(const ParamValue& value, int source);
    virtual void SetData(const ParamValue& value, int source) = 0;

    // Stores the value, hands it to SetData and notifies as the mode says. A NaN float is refused (logged).
    void SetValue(ParamValue&& value, int source, NotifyMode mode);

    const std::string& GetUnit() const { return mUnit.Get(); }
    void SetUnit(const std::string& unit) { mUnit = SharedText(unit); }
    const ItemList* GetItems() const { return mItems; }
    bool HasPendingChange() const { return mChanged; }
    void SetPendingChange(bool pending) { mChanged = pending; }
    // The float value for readers on other threads (the host's getParamNormalized); NaN while the value is
    // data.
    float GetFloatForHost() const { return mHostFloat.Load(); }
    // How many value writes the parameters of the notifier's controller have had, with those of every parameter
    // made without a notifier: unchanged means none of them was written.
    static uint64_t ValueWriteCount(const ParameterNotifier* notifier);

protected:
    // Every write of the value goes through here, so the copy for other threads follows it.
    void StoreValue(ParamValue&& value);

    ParamValue mValue {0.0f};
    SharedText mName;
    SharedText mUnit;
    const ItemList* mItems = nullptr;
    ParameterNotifier* mNotifier = nullptr;
    ParamId mId = kNoParamId;
    float mDefault = 0.0f;
    bool mIsList = false;
    bool mChanged = false;
    CopyableAtomicFloat mHostFloat {0.0f};
};

// A parameter the host never sees; its value lives only in the object.
class InternalParam : public BaseParameter
{
public:
    using BaseParameter::BaseParameter;
    void SetData(const ParamValue&, int) override {}
};
} // namespace WrapperLib
