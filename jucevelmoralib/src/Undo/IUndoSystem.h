#pragma once
// The undo history as the GUI side sees it: named steps of recorded changes, walked backwards and forwards.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace JuceVelmoraLib
{
class IUndoSystem
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnUndoHistoryChanged() = 0;
    };

    virtual ~IUndoSystem() = default;

    // Records a reversible operation given as two functions; each answers false to be tried again later.
    virtual void AddLambdaChange(std::function<bool()> redo, std::function<bool()> undo, std::string description) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // Number of steps in effect; 0 is the initial state.
    virtual int32_t GetCurrentIndex() const = 0;
    virtual size_t GetSize() const = 0;
    // The text of history entry index (0 .. size).
    virtual std::string GetDescription(size_t index) const = 0;
    virtual void Undo() = 0;
    virtual bool CanUndo() const = 0;
    virtual void Redo() = 0;
    virtual bool CanRedo() const = 0;
    // A walk or a clear is running.
    virtual bool IsPerforming() const = 0;
    virtual void Clear() = 0;
    virtual void GoTo(uint32_t index) = 0;
    virtual void BeginTransaction(const std::string& name, bool reverseUndo) = 0;
    virtual void EndTransaction(bool allowMerge) = 0;
    // Names the next step when a change follows soon enough.
    virtual void AnnounceTransactionName(const std::string& name) = 0;
    virtual void ContinueLastTransaction() = 0;
    virtual void RestartMergeWindow() = 0;
    virtual bool IsInTransaction() const = 0;
    virtual bool HasAnnouncedName() const = 0;
    // A change arriving now would be recorded in a step of its own.
    virtual bool WouldOpenNewTransaction() const = 0;
    virtual void SetUndoOrder(bool reverseUndo) = 0;

    void AddListener(Listener* listener) { mListeners.insert(listener); }
    void RemoveListener(Listener* listener) { mListeners.erase(listener); }
    // Tells every listener, in address order; a listener removed meanwhile is skipped.
    void NotifyListeners();

protected:
    std::set<Listener*> mListeners;
};

// The controller's face for widgets, the hardware integration and the preset manager.
class IUndoSystemGetter
{
public:
    virtual ~IUndoSystemGetter() = default;
    virtual void AddUndoListener(IUndoSystem::Listener* listener) = 0;
    virtual void RemoveUndoListener(IUndoSystem::Listener* listener) = 0;
    virtual IUndoSystem* GetUndoSystem() = 0;
};

// Opens a named step for the scope unless one is already open; closes it at scope end.
class ScopedUndoTransaction
{
public:
    ScopedUndoTransaction(IUndoSystem* history, const std::string& name, bool reverseUndo, bool allowMerge);
    ~ScopedUndoTransaction();
    ScopedUndoTransaction(const ScopedUndoTransaction&) = delete;
    ScopedUndoTransaction& operator=(const ScopedUndoTransaction&) = delete;

private:
    IUndoSystem* mHistory = nullptr;
    bool mOpened = false;
    bool mAllowMerge = false;
};
} // namespace JuceVelmoraLib
