/*
 * Sends MIDI through a shared-port library whose functions are looked up by name at run time. The
 * factory's constructor obtains the lookup from a loader and fills a function table, throwing if
 * the library or one of the functions is absent, so a constructed factory has a complete table.
 * Ports are opened by index and then make their calls through that table, identified by handle and
 * index. State reports travel the other way: the library calls a static entry with the port's
 * address, which passes the state to the factory's callback.
 */
#include "wrapperlib/src/Midi/PortillaOutputPort.h"

#include "basictools/CLog.h"

#include <stdexcept>

namespace WrapperLib
{
// The lookup returned is empty, so a factory built with this loader throws from its constructor
// and the caller has to use another one.
PortillaSymbolLookup LoadPlatformPortilla()
{
    return {};
}

// The stored callable must be this very function pointer: a lambda that merely calls
// LoadPlatformPortilla has another type, so target gives null and the answer is false.
bool IsPlatformPortillaLoader(const PortillaLibraryLoader& loader)
{
    const auto* function = loader.target<PortillaSymbolLookup (*)()>();
    return function != nullptr && *function == &LoadPlatformPortilla;
}

namespace
{
// The cast cannot check the signature, so the type of each table entry must agree with what the
// library exports under that name.
template <typename F>
void Resolve(const PortillaSymbolLookup& library, const char* name, F& out)
{
    void* address = library(name);
    if (address == nullptr)
        throw std::runtime_error(std::string("Could not locate the function ") + name + "\n");
    out = reinterpret_cast<F>(address);
}
} // namespace

PortillaOutputPortFactory::PortillaOutputPortFactory(StateCallback callback, const PortillaLibraryLoader& loader)
    : mCallback(std::move(callback))
{
    mLibrary = loader ? loader() : PortillaSymbolLookup {};
    if (!mLibrary)
        throw std::runtime_error("Cannot locate the Portilla shared lib");
    CLOG("midi", LogLevel::Debug, "Portilla file loaded succesfully !\n");
    Resolve(mLibrary, "PortillaOutput_OpenPort", mFunctions.mOpenPort);
    Resolve(mLibrary, "PortillaOutput_IsPortOpened", mFunctions.mIsPortOpened);
    Resolve(mLibrary, "PortillaOutput_ClosePort", mFunctions.mClosePort);
    Resolve(mLibrary, "PortillaOutput_SendDataNowToPort", mFunctions.mSendDataNowToPort);
    Resolve(mLibrary, "PortillaOutput_SendSoftDisconnect", mFunctions.mSendSoftDisconnect);
    Resolve(mLibrary, "PortillaOutput_CanSpeak", mFunctions.mCanSpeak);
    Resolve(mLibrary, "PortillaOutput_GetLockState", mFunctions.mGetLockState);
    Resolve(mLibrary, "PortillaOutput_LockPort", mFunctions.mLockPort);
    Resolve(mLibrary, "PortillaOutput_UnlockPort", mFunctions.mUnlockPort);
}

// Null for every name; this factory opens ports by index only.
std::unique_ptr<IMidiOutputPort> PortillaOutputPortFactory::OpenPortByName(const std::string&)
{
    return nullptr;
}

std::unique_ptr<IMidiOutputPort> PortillaOutputPortFactory::OpenPortByIndex(int index)
{
    // The port is created first because the library receives its address for state reports. It
    // lives on the heap, so that address stays the same when the unique_ptr is returned.
    auto port = std::make_unique<PortillaOutputPort>(index, *this);
    try
    {
        // Zero and above are valid handles. A negative one is thrown and caught just below, so the
        // caller sees a logged error and null, not an exception.
        const int32_t handle = mFunctions.mOpenPort(index, &PortillaOutputPort::StateEntry, port.get());
        if (handle < 0)
            throw std::runtime_error("Can't open output midi port " + std::to_string(index));
        port->SetHandle(handle);
        return port;
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error, e.what());
        // Discarded without closing: the library never opened it.
        port->Detach();
        return nullptr;
    }
}

std::string PortillaOutputPortFactory::GetOpenFailureMessage(const std::string& portName) const
{
    return "To enjoy full controller integration with feedback, please disable the MIDI Port called " + portName +
           " in the DAW's MIDI Out preferences, then click Retry.";
}

void PortillaOutputPortFactory::ReportState(uint8_t state) const
{
    if (mCallback)
        mCallback(static_cast<int>(state));
}

// A port with a negative index has nothing to close; SendNow refuses to send on the same
// condition.
PortillaOutputPort::~PortillaOutputPort()
{
    if (mIndex >= 0)
        mFactory.GetFunctions().mClosePort(mHandle, mIndex);
}

// A plain static function, as the library can hold no member function; the opaque pointer is the
// port given to it at opening.
void PortillaOutputPort::StateEntry(void* opaque, uint8_t state)
{
    if (opaque != nullptr)
        static_cast<PortillaOutputPort*>(opaque)->mFactory.ReportState(state);
}

bool PortillaOutputPort::LockPort()
{
    return mFactory.GetFunctions().mLockPort(mHandle, mIndex) != 0;
}
bool PortillaOutputPort::UnlockPort()
{
    return mFactory.GetFunctions().mUnlockPort(mHandle, mIndex) != 0;
}
bool PortillaOutputPort::SendSoftDisconnect()
{
    return mFactory.GetFunctions().mSendSoftDisconnect(mHandle, mIndex) != 0;
}
bool PortillaOutputPort::CanSpeak()
{
    return mFactory.GetFunctions().mCanSpeak(mHandle, mIndex) != 0;
}
int PortillaOutputPort::GetLockState()
{
    return mFactory.GetFunctions().mGetLockState(mHandle, mIndex);
}

bool PortillaOutputPort::SendNow(const juce::MidiMessage& message)
{
    if (mIndex < 0)
        return false;
    return mFactory.GetFunctions().mSendDataNowToPort(mHandle, mIndex, message.getRawData(),
                                                      message.getRawDataSize()) != 0;
}

// Messages go out at once in buffer order, without regard to their sample positions. The first
// failure ends the loop, but the messages before it have already been sent. An empty buffer gives
// true.
bool PortillaOutputPort::SendBuffer(const juce::MidiBuffer& messages)
{
    for (const auto metadata : messages)
        if (!SendNow(metadata.getMessage()))
            return false;
    return true;
}
} // namespace WrapperLib
