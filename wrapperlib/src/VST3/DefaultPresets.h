#pragma once
// The default preset a controller starts from until the host restores a state: the user's default-preset
// file of a bank, else the bank's entry in the featured-presets list, else the first file of the factory
// bank folder; and the mono / mono-to-stereo / stereo choice among the banks.

#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Common/HostFamily.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace WrapperLib
{
inline constexpr const char* kFeaturedPresetsFileName = "presets.featured.xml";
inline constexpr const char* kDefaultPresetInstrumentName = ProductInfo::kProductName;
// The default preset's path for the bank: defaultPresetFile when it exists (absolute), else a path relative
// to root from the featured list or the factory bank folder; "" when there is none. Featured paths that
// are absolute or climb with ".." are refused with a log line.
std::string FindDefaultPresetPath(const std::string& instrument, const std::string& root,
                                  const std::string& featuredName, const std::string& bank,
                                  const std::string& defaultPresetFile);
// Same, with the user's default-preset file of the bank in the "tmp" folder.
std::string FindDefaultPresetPath(const std::string& instrument, const std::string& root,
                                  const std::string& featuredName, const std::string& bank);

// Reads the preset file and migrates it; nullptr on any failure (logged, "init"). A relative path is taken under
// root and must stay inside it. The record is shared: while one holder keeps it, a load of the same file (path,
// size and last write time unchanged) answers the same record instead of reading the file again.
std::shared_ptr<const JuceVelmoraLib::PresetData> LoadSharedDefaultPresetFile(const std::string& path,
                                                                              const std::string& root);

// Reads the preset file into the record and migrates it. A relative path is taken under root and must stay
// inside it. All or nothing: on any failure (logged, "init") the record is unchanged.
bool LoadDefaultPresetFile(const std::string& path, const std::string& root, JuceVelmoraLib::PresetData& record);

// FindDefaultPresetPath of the product's instrument and the featured list under root, then
// LoadDefaultPresetFile of the answer.
bool ReadDefaultPreset(const std::string& bank, const std::string& root, const std::string& defaultPresetFile,
                       JuceVelmoraLib::PresetData& record);
// Same, the record shared as LoadSharedDefaultPresetFile shares it; on failure the record is unchanged.
bool ReadDefaultPreset(const std::string& bank, const std::string& root, const std::string& defaultPresetFile,
                       std::shared_ptr<const JuceVelmoraLib::PresetData>& record);
// Same, and when root gives none (the user's data folder missing, full or emptied), the factory bank of the
// bundle's preset folder bundleRoot gives it.
bool ReadDefaultPreset(const std::string& bank, const std::string& root, const std::string& bundleRoot,
                       const std::string& defaultPresetFile, std::shared_ptr<const JuceVelmoraLib::PresetData>& record);

// The banks tried for a mono (1.0), mono-to-stereo (0.5) or stereo (0.0, Reaper only) value; nothing for
// any other value.
std::optional<std::vector<std::string>> DefaultPresetBanksFor(const ParamValue& value, HostFamily hostFamily);

// What the default-preset message needs of the controller.
class IDefaultPresetHost
{
public:
    virtual ~IDefaultPresetHost() = default;
    // Reads the bank's default preset into the controller's default record.
    virtual bool InitDefaultPreset(const std::string& bank) = 0;
    virtual const JuceVelmoraLib::PresetData& GetDefaultPresetData() const = 0;
    // The product's variation parameter, listeners told.
    virtual void SetVariationValue(float value) = 0;
    // Applies the default record like a restored state, without taking its modified mark.
    virtual bool ApplyDefaultPreset() = 0;
};

// The mono / stereo default-preset message: tries the value's banks in order and applies the first one
// read. Nothing happens for an invalid value (logged), once the host restored a state, or when no bank
// could be read (logged). The answer says whether a preset was applied.
bool HandleLoadMonoStereoDefaultPreset(IDefaultPresetHost& host, const ParamValue& value, HostFamily hostFamily,
                                       bool stateReceived);

// The host as the controller wires it: its default record and the steps it takes.
class DefaultPresetAccess : public IDefaultPresetHost
{
public:
    using Read = std::function<bool(const std::string& bank)>;
    // The default record read last (null: none).
    using Record = std::function<std::shared_ptr<const JuceVelmoraLib::PresetData>()>;
    using SetVariation = std::function<void(float value)>;
    using Apply = std::function<bool(JuceVelmoraLib::PresetData& record)>;

    DefaultPresetAccess(Record record, Read read, SetVariation setVariation, Apply apply);

    bool InitDefaultPreset(const std::string& bank) override { return mRead(bank); }
    const JuceVelmoraLib::PresetData& GetDefaultPresetData() const override;
    void SetVariationValue(float value) override { mSetVariation(value); }
    bool ApplyDefaultPreset() override;

private:
    Record mRecord;
    // The record GetDefaultPresetData answered last, held while this object lives.
    mutable std::shared_ptr<const JuceVelmoraLib::PresetData> mHeld;
    Read mRead;
    SetVariation mSetVariation;
    Apply mApply;
};
} // namespace WrapperLib
