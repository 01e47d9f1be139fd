#pragma once

// Sample memories of the GUI description ("multi_sample_memory", "swappable_sample_memory"): slots bound to
// data parameters that hold sound-file paths. A changed path is read into its slot as 32-bit floats, the slot's
// listeners are told and "HasSampleInSlot" is emitted; a load that fails shows its message in the GUI's
// "MessagePopup" and leaves the slot as it was. The swappable memory holds one slot in memory at a time, chosen
// by its "selected-slot" parameter. GUI thread only.

#include "jucevelmoralib/src/DeclarativeUI/ISampleMemory.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/Samples/SndfileWrapper.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace JuceVelmoraLib
{
class MessagePopup;

namespace DeclarativeUI
{
class SShared;
}

class MultiSampleMemory : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISampleMemory
{
public:
    using Node = rapidxml::xml_node<char>;

    struct SampleData
    {
        std::int32_t mChannelCount = 0;
        float mSampleRate = 44100.0f;
        std::uint64_t mFrameCount = 0;
        std::array<std::vector<float>, 2> mData;
    };

    // Follows one slot (or every slot with -1). The memory pointer is null once the memory is gone; a listener
    // destroyed first leaves the memory itself.
    class Listener
    {
    public:
        Listener(std::int64_t slot, MultiSampleMemory* memory) : mListenSlot(slot), mMemory(memory) {}
        virtual ~Listener();
        Listener(const Listener&) = delete;
        Listener& operator=(const Listener&) = delete;

        virtual void SampleChanged(std::int64_t slot) = 0;
        virtual void MemoryDeleted() = 0;

        // The "listen-slot" attribute (node, else its style): "all" is -1, else an expression over the GUI's
        // numeric constants, truncated.
        static std::int64_t ReadListenSlot(const Node* node, DeclarativeUI::SShared& context);

        std::int64_t mListenSlot;
        MultiSampleMemory* mMemory;
    };

    static constexpr std::uint64_t kDefaultMaxDurationMs = 60000;

    MultiSampleMemory(DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<std::int32_t>& paramIds, const std::vector<std::int32_t>& pathParamIds,
                      std::string name, std::int32_t memoryIndex, std::uint64_t maxDurationMs,
                      DeclarativeUI::SmartComponent* root);
    ~MultiSampleMemory() override;

    // Made by the UI builder from the element; throws CException on a bad description. The stored paths are
    // loaded before it returns.
    static std::unique_ptr<MultiSampleMemory> Create(const Node* node, DeclarativeUI::SShared& context);
    // The ids of "sample-path-1", "sample-path-2" ... in declaration order, each after its predecessor.
    static std::vector<std::int32_t> CollectSamplePathParams(const std::vector<std::string>& names,
                                                             const std::vector<std::int32_t>& ids);

    virtual const SampleData* GetSample(std::uint64_t slot) const;
    virtual bool IsSlotEmpty(std::uint64_t slot) const;
    virtual std::string_view GetSampleName(std::uint64_t slot) const;
    // Reads the file into the slot; a failure shows its message.
    virtual bool ReloadSample(std::uint64_t slot, const std::string& path);
    virtual bool ClearSample(std::uint64_t slot);
    // True when the file was read into the destination; else the destination is untouched and the message may
    // say why. Never throws.
    virtual bool LoadSampleFile(const std::string& path, SampleData& destination, std::string& message);
    virtual SampleData MakeEmptySample() const;

    void AddListener(Listener* listener, std::int64_t slot);
    void RemoveListener(Listener* listener, std::int64_t slot);

    void UpdateViewFromModel(std::int32_t paramId) override;

    const std::string& GetName() const override { return mName; }
    std::int32_t GetMemoryIndex() const override { return mMemoryIndex; }
    std::uint64_t GetSlotCount() const { return mSlotCount; }

protected:
    // Path change of slot i (the parameter's text), as the base handles it.
    void PathChanged(std::uint64_t slot);
    void NotifySampleChanged(std::uint64_t slot);
    void ShowLoadError(const std::string& message);
    std::string ReadPath(std::int32_t paramId);
    const std::string& StoredPath(std::uint64_t slot) const { return mSamplePaths[slot]; }

    std::uint64_t mSlotCount = 0;

private:
    std::string mName;
    std::int32_t mMemoryIndex = 0;
    std::uint64_t mMaxDurationMs = kDefaultMaxDurationMs;
    std::uint64_t mMinLengthMs = 1;
    std::vector<std::set<Listener*>> mListeners;
    std::vector<SampleData> mSamples;
    std::vector<std::string> mSamplePaths;
    std::vector<std::int32_t> mPathParamIds;
    SndfileWrapper mSoundFile;
    DeclarativeUI::SmartComponent* mRoot = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    DeclarativeUI::Signal<void(int, int)> mHasSampleInSlot;
};

class SwappableSampleMemory : public MultiSampleMemory
{
public:
    SwappableSampleMemory(DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<std::int32_t>& paramIds, const std::vector<std::int32_t>& pathParamIds,
                          std::string name, std::int32_t memoryIndex, std::uint64_t maxDurationMs,
                          DeclarativeUI::SmartComponent* root, std::int32_t selectedSlotParamId);

    static std::unique_ptr<SwappableSampleMemory> Create(const Node* node, DeclarativeUI::SShared& context);
    // The path ids as the base collects them, and the id of the first "selected-slot" (-1 when none).
    static std::vector<std::int32_t> CollectSamplePathParams(const std::vector<std::string>& names,
                                                             const std::vector<std::int32_t>& ids,
                                                             std::int32_t& selectedSlotParamId);

    const SampleData* GetSample(std::uint64_t slot) const override;
    bool IsSlotEmpty(std::uint64_t slot) const override;
    bool ReloadSample(std::uint64_t slot, const std::string& path) override;
    bool ClearSample(std::uint64_t slot) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    std::uint64_t GetCurrentSlot() const { return mCurrentSlot; }

private:
    std::uint64_t mCurrentSlot = 0;
    std::int32_t mSelectedSlotParamId = -1;
};
} // namespace JuceVelmoraLib
