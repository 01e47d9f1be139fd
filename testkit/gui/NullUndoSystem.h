/*
 * An undo history with constant answers: enabled, empty and idle, whatever was called before.
 */
#pragma once
// An undo history that records nothing: tests derive from it and override what they watch.
#include "jucevelmoralib/src/Undo/IUndoSystem.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace testkit::gui
{
class NullUndoSystem : public JuceVelmoraLib::IUndoSystem
{
public:
    // Both callbacks are dropped uncalled, so a change handed over here is neither performed nor
    // kept for undoing.
    void AddLambdaChange(std::function<bool()>, std::function<bool()>, std::string) override {}
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    int32_t GetCurrentIndex() const override { return 0; }
    size_t GetSize() const override { return 0; }
    std::string GetDescription(size_t) const override { return {}; }
    void Undo() override {}
    bool CanUndo() const override { return false; }
    void Redo() override {}
    bool CanRedo() const override { return false; }
    bool IsPerforming() const override { return false; }
    void Clear() override {}
    void GoTo(uint32_t) override {}
    void BeginTransaction(const std::string&, bool) override {}
    void EndTransaction(bool) override {}
    void AnnounceTransactionName(const std::string&) override {}
    void ContinueLastTransaction() override {}
    void RestartMergeWindow() override {}
    bool IsInTransaction() const override { return false; }
    bool HasAnnouncedName() const override { return false; }
    // Agrees with IsInTransaction, which stays false even between BeginTransaction and
    // EndTransaction: a caller that asks is told each time that its change would open a new one. A
    // test that needs real nesting has to override both.
    bool WouldOpenNewTransaction() const override { return true; }
    void SetUndoOrder(bool) override {}
};
} // namespace testkit::gui
