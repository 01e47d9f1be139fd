#pragma once

// Type-erased callables stored by value in a slot of fixed capacity; placing, copying, moving and running
// them never touches the heap.

#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace stlutils
{
template <typename Signature>
class stack_function_base;

// Interface of a stored callable.
template <typename... Args>
class stack_function_base<void(Args...)>
{
public:
    virtual void Invoke(Args... args) = 0;
    // Constructs a copy of this callable in the given storage.
    virtual void CopyInto(void* destination) const = 0;
    // Constructs this callable in the given storage by moving from this one.
    virtual void MoveInto(void* destination) = 0;
    // Destroys the stored function; frees the object too when free is true (a slot passes false).
    virtual void Destroy(bool free) = 0;

protected:
    ~stack_function_base() = default;
};

// One lambda held by value right after the interface pointer.
template <typename Lambda, typename Result, typename... Args>
class stack_function_impl final : public stack_function_base<Result(Args...)>
{
public:
    template <typename F>
    explicit stack_function_impl(F&& lambda) : mLambda(std::forward<F>(lambda))
    {
    }

    void Invoke(Args... args) override { mLambda(std::forward<Args>(args)...); }
    void CopyInto(void* destination) const override { ::new (destination) stack_function_impl(mLambda); }
    void MoveInto(void* destination) override { ::new (destination) stack_function_impl(std::move(mLambda)); }
    void Destroy(bool free) override
    {
        if (free)
            delete this;
        else
            this->~stack_function_impl();
    }

private:
    Lambda mLambda;
};

template <typename Signature, std::size_t Capacity>
class stack_function;

// The slot: Capacity bytes of callable storage followed by the empty flag.
template <typename... Args, std::size_t Capacity>
class stack_function<void(Args...), Capacity>
{
public:
    using Base = stack_function_base<void(Args...)>;
    static constexpr std::size_t StorageCapacity = Capacity;
    static constexpr std::size_t StorageAlignment = alignof(std::max_align_t);

    template <typename Lambda>
    using Impl = stack_function_impl<std::decay_t<Lambda>, void, Args...>;

    // True when the callable of a lambda of this type fits the slot.
    template <typename Lambda>
    static constexpr bool Fits = sizeof(Impl<Lambda>) <= Capacity && alignof(Impl<Lambda>) <= StorageAlignment;

    stack_function() noexcept { std::memset(mStorage, 0, Capacity); }

    template <typename Lambda, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Lambda>, stack_function>>>
    stack_function(Lambda&& lambda) // NOLINT: implicit like std::function
    {
        static_assert(std::is_invocable_v<std::decay_t<Lambda>&, Args...>, "callable does not take these arguments");
        static_assert(Fits<Lambda>, "callable does not fit its stack_function slot");
        std::memset(mStorage, 0, Capacity);
        ::new (static_cast<void*>(mStorage)) Impl<Lambda>(std::forward<Lambda>(lambda));
        mEmpty = false;
    }

    stack_function(const stack_function& other) { PlaceCopy(other); }
    stack_function(stack_function&& other) { PlaceMove(other); }

    stack_function& operator=(const stack_function& other)
    {
        if (this != &other)
        {
            Clear();
            PlaceCopy(other);
        }
        return *this;
    }

    stack_function& operator=(stack_function&& other)
    {
        if (this != &other)
        {
            Clear();
            PlaceMove(other);
        }
        return *this;
    }

    ~stack_function() { Clear(); }

    // Runs the stored callable; an empty slot does nothing.
    void operator()(Args... args)
    {
        if (!mEmpty)
            GetBase()->Invoke(std::forward<Args>(args)...);
    }

    bool IsEmpty() const noexcept { return mEmpty; }
    explicit operator bool() const noexcept { return !mEmpty; }

    // Destroys the stored callable; the slot becomes empty.
    void Clear() noexcept
    {
        if (!mEmpty)
        {
            GetBase()->Destroy(false);
            mEmpty = true;
        }
    }

private:
    Base* GetBase() noexcept { return std::launder(reinterpret_cast<Base*>(mStorage)); }
    const Base* GetBase() const noexcept { return std::launder(reinterpret_cast<const Base*>(mStorage)); }

    void PlaceCopy(const stack_function& other)
    {
        std::memset(mStorage, 0, Capacity);
        mEmpty = other.mEmpty;
        if (!mEmpty)
            other.GetBase()->CopyInto(mStorage);
    }

    void PlaceMove(stack_function& other)
    {
        std::memset(mStorage, 0, Capacity);
        mEmpty = other.mEmpty;
        if (!mEmpty)
            other.GetBase()->MoveInto(mStorage);
    }

    alignas(StorageAlignment) unsigned char mStorage[Capacity];
    bool mEmpty = true;
};
} // namespace stlutils
