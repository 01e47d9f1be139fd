#pragma once

#include "engine/core/Module.h"
#include "engine/core/ModuleParameter.h"
#include "engine/core/ParameterLinkList.h"
#include "engine/core/UnitModule.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace dsp
{
// The fixed parameter count of a module type.
template <typename ModuleType>
inline constexpr uint32_t kParameterCountOf = ModuleType::kParameterCount;

namespace detail
{
// Children held by value. Each level constructs the later children (its base) before its own head,
// so children are constructed from the last to the first and destroyed from the first to the last.
template <typename... Children>
struct ChildStorage
{
};

template <typename Head, typename... Tail>
struct ChildStorage<Head, Tail...> : ChildStorage<Tail...>
{
    ChildStorage() : ChildStorage<Tail...>(), mHead() {}

    template <typename HeadArgs, typename... TailArgs>
    explicit ChildStorage(HeadArgs&& headArgs, TailArgs&&... tailArgs)
        : ChildStorage<Tail...>(std::forward<TailArgs>(tailArgs)...),
          mHead(std::make_from_tuple<Head>(std::forward<HeadArgs>(headArgs)))
    {
    }

    Head mHead;
};

template <std::size_t I, typename Head, typename... Tail>
auto& GetChild(ChildStorage<Head, Tail...>& storage)
{
    if constexpr (I == 0)
        return storage.mHead;
    else
        return GetChild<I - 1>(static_cast<ChildStorage<Tail...>&>(storage));
}

template <std::size_t I, typename Head, typename... Tail>
const auto& GetChild(const ChildStorage<Head, Tail...>& storage)
{
    if constexpr (I == 0)
        return storage.mHead;
    else
        return GetChild<I - 1>(static_cast<const ChildStorage<Tail...>&>(storage));
}

void LogParameterNameOutOfBounds(uint32_t index, uint32_t childParameterCount, uint32_t ownParameterCount);
} // namespace detail

// What a container hands to its children's Init.
struct ChildSetup
{
    int32_t mBlockSize;
    float mSampleRate;
};

// An aggregate of child modules held by value. Parameters are numbered child after child in
// declaration order, then the container's own parameters. An own parameter may drive a list of other
// parameters of the container (linked parameters), which receive its normalised value.
//
// A derived container declares `static constexpr uint32_t kParameterCount = kChildParameterCount + own`.
// Children are built from tuples of constructor arguments, one per child (or all default-constructed).
template <typename... Children>
class ModuleContainer : public Module
{
public:
    static constexpr std::size_t kChildCount = sizeof...(Children);
    static constexpr std::array<uint32_t, kChildCount + 1> kChildOffsets = [] {
        std::array<uint32_t, kChildCount + 1> offsets {};
        const std::array<uint32_t, kChildCount + 1> counts {kParameterCountOf<Children>..., 0u};
        for (std::size_t i = 0; i < kChildCount; ++i)
            offsets[i + 1] = offsets[i] + counts[i];
        return offsets;
    }();
    static constexpr uint32_t kChildParameterCount = kChildOffsets[kChildCount];

    // Own parameters taken over by move; childArgs are tuples of constructor arguments, one per child.
    template <typename... ChildArgs>
    requires(sizeof...(ChildArgs) == 0 || sizeof...(ChildArgs) == kChildCount)
        ModuleContainer(std::string name, int32_t inputCount, int32_t outputCount,
                        std::vector<ModuleParameter> ownParameters, ChildArgs&&... childArgs)
        : Module(std::move(name), inputCount, outputCount), mChildren(std::forward<ChildArgs>(childArgs)...),
          mOwnParameters(std::move(ownParameters))
    {
        mLinks.resize(mOwnParameters.size());
        mOwnDirty.assign(mOwnParameters.size(), 0);
    }

    // One default own parameter per name of the list.
    template <typename NameList, typename... ChildArgs>
    requires(std::ranges::input_range<const NameList&>&&
                 std::constructible_from<std::string, std::ranges::range_reference_t<const NameList&>> &&
             (sizeof...(ChildArgs) == 0 || sizeof...(ChildArgs) == kChildCount))
        ModuleContainer(std::string name, int32_t inputCount, int32_t outputCount, const NameList& ownParameterNames,
                        ChildArgs&&... childArgs)
        : Module(std::move(name), inputCount, outputCount), mChildren(std::forward<ChildArgs>(childArgs)...)
    {
        for (auto&& parameterName : ownParameterNames)
            mOwnParameters.emplace_back(std::string(parameterName));
        mLinks.resize(mOwnParameters.size());
        mOwnDirty.assign(mOwnParameters.size(), 0);
    }

    ~ModuleContainer() override = default;

    template <std::size_t I>
    auto& Child()
    {
        return detail::GetChild<I>(mChildren);
    }
    template <std::size_t I>
    const auto& Child() const
    {
        return detail::GetChild<I>(mChildren);
    }

    // f(child) for every child in declaration order.
    template <typename F>
    void ForEachChild(F&& f)
    {
        ForEachChildImpl(f, std::make_index_sequence<kChildCount> {});
    }
    template <typename F>
    void ForEachChild(F&& f) const
    {
        ForEachChildImpl(f, std::make_index_sequence<kChildCount> {});
    }

    // f(child, local index) for the child owning index; false when index is not a child index.
    template <typename F>
    bool WithChildOf(uint32_t index, F&& f)
    {
        return WithChildOfImpl(index, f, std::make_index_sequence<kChildCount> {});
    }
    template <typename F>
    bool WithChildOf(uint32_t index, F&& f) const
    {
        return WithChildOfImpl(index, f, std::make_index_sequence<kChildCount> {});
    }

    // Children first (with GetChildSetup), then the container's own InitImpl, ResetImpl(true),
    // needs-update and all own parameters dirty.
    void Init(float sampleRate, int32_t maximumBlockSize) override
    {
        const ChildSetup setup = GetChildSetup(sampleRate, maximumBlockSize);
        ForEachChild([&](Module& child) { child.Init(setup.mSampleRate, setup.mBlockSize); });
        InitImpl(sampleRate, maximumBlockSize);
        ResetImpl(true);
        mNeedsUpdate = true;
        MarkAllOwnDirty();
    }

    void Terminate() override
    {
        ForEachChild([](Module& child) { child.Terminate(); });
        OnTerminate();
    }

    void Reset(bool resetParameters) override
    {
        ForEachChild([&](Module& child) { child.Reset(resetParameters); });
        ResetImpl(resetParameters);
        mNeedsUpdate = true;
        if (resetParameters)
            MarkAllOwnDirty();
    }

    bool SetParameter(uint32_t index, float normalizedValue) override
    {
        if (WithChildOf(index, [&](auto& child, uint32_t local) { child.SetParameter(local, normalizedValue); }))
            return true;
        const uint32_t own = index - kChildParameterCount;
        if (own >= mOwnParameters.size())
            return true;
        ModuleParameter& parameter = mOwnParameters[own];
        if (mOwnDirty[own] != 0 || ValuesDiffer(normalizedValue, parameter.GetNormalized()))
            MarkOwnDirty(own);
        parameter.StoreNormalized(normalizedValue);
        for (uint32_t linked : mLinks[own])
            SetParameter(linked, normalizedValue);
        return true;
    }

    float GetParameter(uint32_t index) override
    {
        float value = 0.0f;
        if (WithChildOf(index, [&](auto& child, uint32_t local) { value = child.GetParameter(local); }))
            return value;
        const uint32_t own = index - kChildParameterCount;
        return own < mOwnParameters.size() ? mOwnParameters[own].GetNormalized() : 0.0f;
    }

    void GetParameterName(uint32_t index, BoundedString& out) const override
    {
        if (WithChildOf(index,
                        [&](const auto& child, uint32_t local) { AppendChildParameterName(mName, child, local, out); }))
            return;
        const uint32_t own = index - kChildParameterCount;
        if (own < mOwnParameters.size())
        {
            AppendQualifiedName(mName, mOwnParameters[own].GetName(), out);
            return;
        }
        detail::LogParameterNameOutOfBounds(index, kChildParameterCount, static_cast<uint32_t>(mOwnParameters.size()));
    }

    // Sets or clears the container's own dirty flags only; whoever runs a child clears the child's.
    void SetAllParametersDirty(bool dirty) override
    {
        if (mAnyDirty || dirty)
        {
            for (auto& flag : mOwnDirty)
                flag = dirty ? 1 : 0;
            mAnyDirty = dirty;
        }
    }

    virtual bool SetParameterPlain(uint32_t index, float plainValue)
    {
        if (WithChildOf(index, [&](auto& child, uint32_t local) {
                if constexpr (requires { child.SetParameterPlain(local, plainValue); })
                    child.SetParameterPlain(local, plainValue);
            }))
            return true;
        const uint32_t own = index - kChildParameterCount;
        if (own >= mOwnParameters.size())
            return true;
        ModuleParameter& parameter = mOwnParameters[own];
        if (mOwnDirty[own] == 0 && ValuesDiffer(plainValue, parameter.GetPlain()))
            MarkOwnDirty(own);
        parameter.StorePlain(plainValue);
        if (!mLinks[own].empty())
        {
            const float normalized = parameter.GetNormalized();
            for (uint32_t linked : mLinks[own])
                SetParameter(linked, normalized);
        }
        return true;
    }

    // Nothing of its own by default; derived containers prepare and clear their own state here.
    void InitImpl(float, int32_t) override {}
    void ResetImpl(bool) override {}

    // Called after every child was terminated.
    virtual void OnTerminate() {}

    // The setup handed to the children's Init: the arguments unchanged.
    virtual ChildSetup GetChildSetup(float sampleRate, int32_t blockSize) { return ChildSetup {blockSize, sampleRate}; }

    // Plain value of a child or own parameter; 0 when no one owns the index.
    float GetParameterPlain(uint32_t index)
    {
        float value = 0.0f;
        if (WithChildOf(index, [&](auto& child, uint32_t local) {
                if constexpr (requires { child.GetParameterPlain(local); })
                    value = child.GetParameterPlain(local);
            }))
            return value;
        const uint32_t own = index - kChildParameterCount;
        return own < mOwnParameters.size() ? mOwnParameters[own].GetPlain() : 0.0f;
    }

    // Replaces the mapping of the owning child's or own parameter and marks it dirty; for an own
    // parameter the call is repeated on every linked index.
    void SetParameterMapping(uint32_t index, uint32_t type, float minimum, float maximum, float curveArgument1,
                             float curveArgument2, bool inverted)
    {
        if (WithChildOf(index, [&](auto& child, uint32_t local) {
                if constexpr (requires {
                                  child.SetParameterMapping(local, type, minimum, maximum, curveArgument1,
                                                            curveArgument2, inverted);
                              })
                {
                    child.SetParameterMapping(local, type, minimum, maximum, curveArgument1, curveArgument2, inverted);
                }
                else if constexpr (std::is_base_of_v<UnitModule, std::remove_cvref_t<decltype(child)>>)
                {
                    // Through the base, so a child's own enum named Parameter cannot hide the accessor.
                    UnitModule& unit = child;
                    if (local < unit.GetParameterCount())
                    {
                        unit.Parameter(local).SetMapping(type, minimum, maximum, curveArgument1, curveArgument2,
                                                         inverted);
                        unit.MarkDirty(local);
                    }
                }
                else
                {
                    static_assert(sizeof(child) == 0, "child module cannot take a parameter mapping");
                }
            }))
            return;
        const uint32_t own = index - kChildParameterCount;
        if (own >= mOwnParameters.size())
            return;
        mOwnParameters[own].SetMapping(type, minimum, maximum, curveArgument1, curveArgument2, inverted);
        MarkOwnDirty(own);
        for (uint32_t linked : mLinks[own])
            SetParameterMapping(linked, type, minimum, maximum, curveArgument1, curveArgument2, inverted);
    }

    // Makes the owning child's or own parameter stepped; for an own parameter the call is repeated on
    // every linked index.
    void SetParameterDiscreteRange(uint32_t index, uint32_t count, float start, float step)
    {
        if (WithChildOf(index, [&](auto& child, uint32_t local) {
                if constexpr (requires { child.SetParameterDiscreteRange(local, count, start, step); })
                    child.SetParameterDiscreteRange(local, count, start, step);
            }))
            return;
        const uint32_t own = index - kChildParameterCount;
        if (own >= mOwnParameters.size())
            return;
        mOwnParameters[own].SetDiscreteRange(count, start, step);
        MarkOwnDirty(own);
        for (uint32_t linked : mLinks[own])
            SetParameterDiscreteRange(linked, count, start, step);
    }

    uint32_t GetOwnParameterCount() const { return static_cast<uint32_t>(mOwnParameters.size()); }
    ModuleParameter& OwnParameter(uint32_t ownIndex) { return mOwnParameters[ownIndex]; }
    const ModuleParameter& OwnParameter(uint32_t ownIndex) const { return mOwnParameters[ownIndex]; }
    const ParameterLinkList& OwnParameterLinks(uint32_t ownIndex) const { return mLinks[ownIndex]; }
    bool IsOwnDirty(uint32_t ownIndex) const { return ownIndex < mOwnDirty.size() && mOwnDirty[ownIndex] != 0; }
    bool IsAnyOwnDirty() const { return mAnyDirty; }

    void MarkOwnDirty(uint32_t ownIndex)
    {
        if (ownIndex >= mOwnDirty.size())
            return;
        mOwnDirty[ownIndex] = 1;
        mAnyDirty = true;
    }

protected:
    // Appends an own parameter with an empty link list (construction only). Returns its own index.
    uint32_t AddOwnParameter(ModuleParameter parameter)
    {
        mOwnParameters.push_back(std::move(parameter));
        mLinks.emplace_back();
        mOwnDirty.push_back(0);
        return static_cast<uint32_t>(mOwnParameters.size() - 1);
    }

    // Makes own parameter ownIndex drive parameter targetIndex (in the container's numbering).
    void LinkOwnParameter(uint32_t ownIndex, uint32_t targetIndex) { mLinks[ownIndex].Add(targetIndex); }

    void MarkAllOwnDirty()
    {
        for (auto& flag : mOwnDirty)
            flag = 1;
        mAnyDirty = true;
    }

private:
    template <typename F, std::size_t... I>
    void ForEachChildImpl(F& f, std::index_sequence<I...>)
    {
        (f(Child<I>()), ...);
    }
    template <typename F, std::size_t... I>
    void ForEachChildImpl(F& f, std::index_sequence<I...>) const
    {
        (f(Child<I>()), ...);
    }

    template <typename F, std::size_t... I>
    bool WithChildOfImpl(uint32_t index, F& f, std::index_sequence<I...>)
    {
        if (index >= kChildParameterCount)
            return false;
        return ((index < kChildOffsets[I + 1] ? (f(Child<I>(), index - kChildOffsets[I]), true) : false) || ...);
    }
    template <typename F, std::size_t... I>
    bool WithChildOfImpl(uint32_t index, F& f, std::index_sequence<I...>) const
    {
        if (index >= kChildParameterCount)
            return false;
        return ((index < kChildOffsets[I + 1] ? (f(Child<I>(), index - kChildOffsets[I]), true) : false) || ...);
    }

    detail::ChildStorage<Children...> mChildren;

protected:
    std::vector<ModuleParameter> mOwnParameters;
    std::vector<ParameterLinkList> mLinks;
    std::vector<uint8_t> mOwnDirty;
    bool mAnyDirty = false;
};
} // namespace dsp
