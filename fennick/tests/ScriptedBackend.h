/*
 * Stands in for a real plug-in behind IFakeHost. Tests set its public fields to choose what it
 * answers, and read its counters and lists to see which calls arrived. Parameter queries and
 * changes work on the parameters table, while state travels as a length followed by bytes through
 * the HostedStateBlob helpers. Vendor and unique id are fixed at construction, since the model may
 * ask for them before a test can reach the object.
 */
#pragma once
// A back-end whose plug-in is a table of parameters and a byte string of state, for the AAX side's tests.
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/HostedStateBlob.h"
#include "fennick/src/IFakeHost.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

struct ScriptedParameter
{
    std::string name;
    float value;
    bool automatable = true;
    // The answer GetParameterInfo gives for this entry; name, value and automatable are filled in
    // even when it is false.
    bool usable = true;
};

class ScriptedBackend : public IFakeHost
{
public:
    explicit ScriptedBackend(Fennick_Parameters* model, std::string vendor = "Velmora", int32_t uniqueId = 0)
        : IFakeHost(model), mVendor(std::move(vendor)), mUniqueId(uniqueId)
    {
    }

    void Init() override { initialised = true; }
    void Setup() override { ++setups; }
    void Quit() override {}
    std::string GetVendorName() override { return mVendor; }
    std::string GetVersionString() override { return "1.0.0"; }
    int32_t GetUniqueID() override { return mUniqueId; }
    int32_t GetParameterCount() override { return static_cast<int32_t>(parameters.size()); }
    bool GetParameterInfo(int32_t index, std::string& name, float& value, bool& automatable) override
    {
        // An index outside the table leaves the three outputs untouched.
        if (index < 0 || index >= GetParameterCount())
            return false;
        const ScriptedParameter& p = parameters[static_cast<size_t>(index)];
        name = p.name;
        value = p.value;
        automatable = p.automatable;
        return p.usable;
    }
    void Process(Fennick_AlgorithmContext* context) override
    {
        // Counted before the throw, so a failed block still counts as one that reached the
        // back-end.
        ++processed;
        if (throwOnProcess)
            throw std::runtime_error("scripted failure");
        const int32_t n = *context->mBufferLength;
        for (int32_t i = 0; i < n; ++i)
            context->mOutputs[0][i] = 0.5f;
    }
    void SetOfflineMode(bool offline) override { this->offline = offline; }
    // Only recorded; unlike SetParameterNormalized, it leaves the table's value as it was.
    void AddInputChangeForProcessing(int32_t id, double value) override { queued.emplace_back(id, value); }
    void SetParameterNormalized(int32_t id, double value) override
    {
        // Every call is recorded, also one whose id lies outside the table and therefore changes
        // no value.
        controllerSets.emplace_back(id, value);
        if (id >= 0 && id < GetParameterCount())
            parameters[static_cast<size_t>(id)].value = static_cast<float>(value);
    }
    void CloseGUI() override { guiOpen = false; }
    void CreateGUI(AAX_IViewContainer*) override { guiOpen = true; }
    void GetViewSize(float& w, float& h) override { w = 640.0f, h = 480.0f; }
    int32_t TimerWakeup() override { return 0; }
    // Called in two steps: with null data it reports the size needed, and with a buffer *ioSize is
    // the capacity going in and is handed on to receive the result.
    bool GetState(int32_t* ioSize, void* data) override
    {
        if (!data)
        {
            const auto size = fennick::HostedStateSize(state.size());
            *ioSize = size ? *size : 0;
            return size.has_value();
        }
        return fennick::WriteHostedState(data, *ioSize, state.data(), static_cast<uint32_t>(state.size()), ioSize);
    }
    bool SetState(int32_t size, const void* data) override
    {
        ++setStateCalls;
        // Checked before anything is assigned, so a rejected blob leaves the earlier state in
        // place.
        const auto length = fennick::ReadHostedStateLength(size, data);
        if (!length)
            return false;
        // The bytes follow a 4-byte length: for "state" that is the length 5 and then five
        // characters.
        const auto* bytes = static_cast<const char*>(data) + sizeof(uint32_t);
        state.assign(bytes, bytes + *length);
        return true;
    }
    int32_t GetChannelLayout() override { return layout; }
    int32_t GetBypassParameterID() override { return bypassId; }
    const std::string& GetBypassParameterIDText() override { return bypassIdText; }

    std::vector<ScriptedParameter> parameters;
    std::vector<std::pair<int32_t, double>> queued;
    std::vector<std::pair<int32_t, double>> controllerSets;
    std::string state;
    int32_t layout = 1;
    // Negative means the plug-in has no bypass parameter of its own; a test sets 0 to make the
    // first parameter the bypass.
    int32_t bypassId = -1;
    std::string bypassIdText;
    bool initialised = false;
    bool offline = false;
    bool guiOpen = false;
    bool throwOnProcess = false;
    int setups = 0;
    int setStateCalls = 0;
    // Atomic because Process may run on a render thread while the test thread reads the count.
    std::atomic<int> processed {0};

private:
    std::string mVendor;
    int32_t mUniqueId;
};
