#pragma once
// Work that must happen however a scope is left (return or exception).
#include <utility>

namespace Velmora
{
// Runs the action when the scope is left.
template <typename Action>
class ScopeExit
{
public:
    explicit ScopeExit(Action action) : mAction(std::move(action)) {}
    ~ScopeExit() { mAction(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action mAction;
};

// Raises a flag (bool or std::atomic<bool>) for the scope and lowers it when the scope is left.
template <typename Flag>
class ScopedFlag
{
public:
    explicit ScopedFlag(Flag& flag) : mFlag(flag) { mFlag = true; }
    ~ScopedFlag() { mFlag = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    Flag& mFlag;
};
} // namespace Velmora
