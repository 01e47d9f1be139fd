#pragma once
// The back-end through which the AAX side drives the hosted plug-in, whatever its format.
#include "platform/aax/AaxInterfaces.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

class Fennick_Parameters;
struct Fennick_AlgorithmContext;

class IFakeHost
{
public:
    // Bytes of a state blob beyond its payload: the 56-byte chunk header and the back-end's 4-byte framing.
    static constexpr int32_t kStateOverhead = 60;

    explicit IFakeHost(Fennick_Parameters* dataModel) : mDataModel(dataModel) {}
    virtual ~IFakeHost() = default;
    IFakeHost(const IFakeHost&) = delete;
    IFakeHost& operator=(const IFakeHost&) = delete;

    virtual void Init() = 0;
    virtual void Setup() = 0;
    virtual void Quit() = 0;
    virtual std::string GetVendorName() = 0;
    virtual std::string GetVersionString() = 0;
    virtual int32_t GetUniqueID() = 0;
    virtual int32_t GetParameterCount() = 0;
    virtual bool GetParameterInfo(int32_t index, std::string& outName, float& outValue, bool& outAutomatable) = 0;
    // Render thread.
    virtual void Process(Fennick_AlgorithmContext* context) = 0;
    virtual void SetOfflineMode(bool /*offline*/) {}
    virtual void AddInputChangeForProcessing(int32_t id, double value) = 0;
    virtual void SetParameterNormalized(int32_t /*id*/, double /*value*/) {}
    virtual void CloseGUI() = 0;
    virtual void CreateGUI(AAX_IViewContainer* container) = 0;
    virtual void GetViewSize(float& outWidth, float& outHeight) = 0;
    virtual int32_t TimerWakeup() = 0;
    // Without data: *ioSize receives the size the state needs (payload + 60). With data: *ioSize is the
    // capacity of data on entry; the state is written and *ioSize set only when it fits (else false).
    virtual bool GetState(int32_t* ioSize, void* data) = 0;
    // size is the chunk's size field; false when the blob is refused (the hosted state is then unchanged).
    virtual bool SetState(int32_t size, const void* data) = 0;
    virtual int32_t GetChannelLayout() { return 1; }
    virtual int32_t GetBypassParameterID() { return -1; }
    virtual const std::string& GetBypassParameterIDText() { return mEmptyID; }
    // A mono input stem: the back-end arranges the hosted plug-in's buses for it (the output's stem format).
    // Back-ends that cannot rearrange their buses ignore it.
    virtual void ArrangeMonoInput(int32_t /*outputStemFormat*/) {}

protected:
    // The AAX host's sample rate; 44100 with a warning when there is no AAX controller. A failing answer is
    // reported as a failed check and the value read is used anyway. `where` prefixes the lines ("file:line").
    float HostSampleRate(const std::string& where) const;

    // Runs body and answers what it answers. An exception it lets out (a failed check where the category
    // admits except, or the hosted plug-in's) stops here with one "fakehost" error line naming the
    // operation, and the answer is neutral: the fake hosts never throw to their callers.
    template <typename Result, typename Body>
    static Result Shielded(std::string_view operation, Result neutral, Body&& body) noexcept
    {
        try
        {
            return body();
        }
        catch (const std::exception& error)
        {
            LogStopped(operation, error.what());
        }
        catch (...)
        {
            LogStopped(operation, "an unknown exception");
        }
        return neutral;
    }
    template <typename Body>
    static void Shielded(std::string_view operation, Body&& body) noexcept
    {
        Shielded(operation, true, [&body] {
            body();
            return true;
        });
    }

    Fennick_Parameters* mDataModel;
    std::string mEmptyID;

private:
    static void LogStopped(std::string_view operation, const char* what) noexcept;
};
