#include "jucevelmoralib/src/Undo/IUndoSystem.h"

#include <vector>

namespace JuceVelmoraLib
{
void IUndoSystem::NotifyListeners()
{
    const std::vector<Listener*> listeners(mListeners.begin(), mListeners.end());
    for (Listener* listener : listeners)
    {
        if (mListeners.count(listener) != 0)
            listener->OnUndoHistoryChanged();
    }
}

ScopedUndoTransaction::ScopedUndoTransaction(IUndoSystem* history, const std::string& name, bool reverseUndo,
                                             bool allowMerge)
    : mHistory(history), mAllowMerge(allowMerge)
{
    if (mHistory != nullptr && !mHistory->IsInTransaction())
    {
        mHistory->BeginTransaction(name, reverseUndo);
        mOpened = true;
    }
}

ScopedUndoTransaction::~ScopedUndoTransaction()
{
    if (mOpened)
        mHistory->EndTransaction(mAllowMerge);
}
} // namespace JuceVelmoraLib
