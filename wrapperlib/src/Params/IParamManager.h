#pragma once
// What parameter listeners and actions call on the controller.
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

namespace WrapperLib
{
class IParamListener;
class ParamInterface;
struct ParamDescriptor;

class IParamManager
{
public:
    virtual ~IParamManager() = default;
    // Registers the listener on the parameter; an unknown id throws std::out_of_range.
    virtual ParamInterface& RegisterController(ParamId id, IParamListener* listener) = 0;
    virtual void UnregisterController(ParamId id, IParamListener* listener) = 0;
    // An unknown id throws std::out_of_range.
    virtual ParamInterface& GetParamInterface(ParamId id) = 0;
    virtual const ParamDescriptor& GetParamDescriptor(ParamId id) = 0;
    virtual bool SetParamValueFromAnyThread(int source, ParamId id, const ParamValue& value) = 0;
    // A preset or engine load in progress (global or in any slot).
    virtual bool IsLoadingInProgress() const = 0;
    // The undo system is replaying an undo or a redo.
    virtual bool IsReplayingUndo() const = 0;
    // The next change source of the controller's counter (the counter is incremented).
    virtual int TakeNextChangeSource() = 0;
};
} // namespace WrapperLib
