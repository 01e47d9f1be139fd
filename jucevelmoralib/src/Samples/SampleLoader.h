#pragma once

// "sampleloader": a push button that puts a sound file into one sample parameter through the plug-in's samples
// manager. A path arrives through a slot; the checked road first measures the file against "min-duration" and
// "max-duration" and explains a refusal in the shared message popup. The loader publishes the loaded file's
// name, keeps an optional short-name parameter in step, and clears sample parameters whose file lies at, or
// inside, a path that was deleted or moved.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/Preset/ISamplesManager.h"
#include "jucevelmoralib/src/Samples/SndfileWrapper.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include <cstdint>
#include <limits>
#include <string>

namespace JuceVelmoraLib
{
class MessagePopup;

class ISampleLoader : public Button, public ISamplesManager::IListener
{
public:
    ISampleLoader(const std::string& name, ISamplesManager* manager);
    ~ISampleLoader() override;

    void ReadLoaderAttributes(const Node* element, DeclarativeUI::SShared& context);

    virtual void CheckAndLoadSample(const std::string& path);
    virtual void LoadSample(const std::string& path) = 0;
    virtual void ShowLoadResult(SampleStatus code, const std::string& path);

    void InitAfterAllGUILoaded(BasicShared& context) override;
    void SamplesManagerDeleted(ISamplesManager* manager) override;
    void SamplesManagerReplaced(ISamplesManager* manager) override;

    // "Sample is shorter than " + this + " seconds ": the milliseconds as seconds, trailing zeros and dot cut.
    static std::string SecondsText(std::uint64_t milliseconds);

    ISamplesManager* GetSamplesManager() const { return mSamplesManager; }
    MessagePopup* GetMessagePopup() const { return mMessagePopup; }

protected:
    // The popup as an error popup with the message; nothing when the popup is off.
    void ShowError(const std::string& message);

    ISamplesManager* mSamplesManager = nullptr;
    SndfileWrapper mSoundFile;
    std::uint64_t mMaxDuration = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t mMinDuration = 0;
    MessagePopup* mMessagePopup = nullptr;
    bool mShowMessagePopup = true;
    DeclarativeUI::Signal<void()> mSampleLoaded;
};

class SampleLoader : public ISampleLoader, public DeclarativeUI::IViewControlledWithParamList
{
public:
    SampleLoader(const std::string& name, ISamplesManager* manager,
                 DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds,
                 const std::vector<std::string>& paramNames);
    static SampleLoader* Create(const Node* element, const std::string& name, DeclarativeUI::SShared& context);

    void LoadSample(const std::string& path) override;
    void LoadSampleIntoParam(const std::string& path, std::int32_t paramId);
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t) override {}
    void SampleChanged(ParamId sampleParam, SampleStatus status, const std::string& path) override;
    void SetShortNameFromPath(const std::string& path);
    void ClearIfMatch(const std::string& path, bool folder, std::int32_t paramId);

    // Whether a deleted or moved path (file or folder) takes the stored sample name with it: neither empty, one
    // holding the other as whole path components.
    static bool PathsMatch(const std::string& given, const std::string& stored);
    // The name without its last component ("" when it has none).
    static std::string ParentOf(const std::string& name);

    std::int32_t GetSampleParamId() const { return mParamIds.empty() ? -1 : mParamIds[0]; }
    std::int32_t GetShortNameParamId() const { return mParamIds.size() < 2 ? -1 : mParamIds[1]; }

private:
    DeclarativeUI::Signal<void(const std::string&)> mSampleNameLoaded;
    DeclarativeUI::Signal<void(const std::string&)> mSampleNameLoadedNoExt;
};
} // namespace JuceVelmoraLib
