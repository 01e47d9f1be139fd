#include "basictools/CLog.h"
#include "fennick/src/CWrapperGUI.h"
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/PluginDiscovery.h"
#include "fennick/src/WrapperConfig.h"
#include "platform/aax/AaxAssert.h"
#include "platform/aax/AaxEntry.h"

#include <cstdio>

void Fennick_DescribeAlgorithmComponent(AAX_IComponentDescriptor* component)
{
    std::printf(" Fennick_DescribeAlgorithmComponent %s \n", cWrapper_ProductName);
    using namespace FennickField;
    const uint32_t allChannels = 0xffff;
    AAX_ASSERT_OK(component->AddAudioIn(AudioIn), "err == AAX_SUCCESS");
    AAX_ASSERT_OK(component->AddAudioOut(AudioOut), "err == AAX_SUCCESS");
    AAX_ASSERT_OK(component->AddPrivateData(Private7, 8, 0), "err == AAX_SUCCESS");
    AAX_ASSERT_OK(component->AddPrivateData(Private9, 8, 0), "err == AAX_SUCCESS");
    AAX_ASSERT_OK(component->AddAudioBufferLength(BufferLength), "err == AAX_SUCCESS");
    AAX_ASSERT_OK(component->AddMIDINode(MIDIInput, AAX_MIDINodeType::LocalInput, cWrapper_ProductName, allChannels),
                  "err == AAX_SUCCESS");
    AAX_ASSERT_OK(component->AddMIDINode(MIDIOutput, AAX_MIDINodeType::LocalOutput, cWrapper_ProductName, allChannels),
                  "err == AAX_SUCCESS");
    AAX_ASSERT_OK(component->AddMIDINode(Transport, AAX_MIDINodeType::Transport, cWrapper_ProductName, allChannels),
                  "err == AAX_SUCCESS");
    AAX_ASSERT_OK(component->AddSampleRate(SampleRate), "err == AAX_SUCCESS");
    AAX_ASSERT_OK(component->AddDataInPort(BypassPacket, sizeof(int32_t), AAX_DataInPortType_Buffered),
                  "err == AAX_SUCCESS");
    AAX_ASSERT_OK(component->AddPrivateData(PrivateData, sizeof(Fennick_PrivateData), 0), "err == AAX_SUCCESS");
    CLOG("description", LogLevel::Info, "Private data added");

    AAX_IPropertyMap* properties = component->NewPropertyMap();
    if (!properties)
    {
        aax::ReportAssert(__FILE__, __LINE__, "properties");
        return;
    }
    properties->AddProperty(AAX_Property::ManufacturerID, static_cast<int32_t>(cWrapper_ManufacturerID));
    properties->AddProperty(AAX_Property::ProductID, static_cast<int32_t>(cWrapper_ProductID));
    properties->AddProperty(AAX_Property::UsesClientGUI, 1);
    properties->AddProperty(AAX_Property::Constraint_AlwaysProcess, 0);
    properties->AddProperty(AAX_Property::InputStemFormat, AAX_StemFormat::Stereo);
    properties->AddProperty(AAX_Property::OutputStemFormat, AAX_StemFormat::Stereo);
    properties->AddProperty(AAX_Property::PlugInID_Native, static_cast<int32_t>(cWrapper_ProductID));
    properties->AddProperty(AAX_Property::UsesTransport, 0);
    properties->AddProperty(AAX_Property::CanBypass, 0x7fffffff);
    AAX_ASSERT_OK(
        component->AddProcessProc_Native(&Fennick_AlgorithmProcessFunction, properties, nullptr, nullptr, nullptr),
        "err == AAX_SUCCESS");
}

AAX_Result Fennick_GetPlugInDescription(AAX_IEffectDescriptor* effect)
{
    std::printf(" Fennick_GetPlugInDescription %s \n", cWrapper_ProductName);
    AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
    if (!component)
        return AAX_ERROR_NULL_OBJECT;
    effect->AddName(cWrapper_ProductName);
    effect->AddCategory(AAX_PlugInCategory_SWGenerators);
    Fennick_DescribeAlgorithmComponent(component);
    AAX_ASSERT_OK(effect->AddComponent(component), "err == AAX_SUCCESS");
    AAX_CreateEffectParametersProc createParameters = &Fennick_Parameters::Create;
    AAX_CreateEffectGUIProc createGui = &CWrapperGUI::Create;
    AAX_ASSERT_OK(effect->AddProcPtr(reinterpret_cast<void*>(createParameters), kAAX_ProcPtrID_Create_EffectParameters),
                  "err == AAX_SUCCESS");
    AAX_ASSERT_OK(effect->AddProcPtr(reinterpret_cast<void*>(createGui), kAAX_ProcPtrID_Create_EffectGUI),
                  "err == AAX_SUCCESS");
    return AAX_SUCCESS;
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    std::printf(" Entry point on our plugin %s \n", cWrapper_ProductName);
    AAX_Result result = AAX_SUCCESS;
    try
    {
        fennick::ConfigureLogging(nullptr);
        CLOG("description", LogLevel::Info, "GetEffectDescriptions");
        AAX_IEffectDescriptor* effect = collection->NewDescriptor();
        if (!effect)
            result = AAX_ERROR_NULL_OBJECT;
        else
        {
            result = Fennick_GetPlugInDescription(effect);
            if (result == AAX_SUCCESS)
                result = collection->AddEffect(cWrapper_BundleID, effect);
            AAX_ASSERT_OK(result, "result == AAX_SUCCESS");
        }
    }
    catch (const std::exception& e)
    {
        CLOG("description", LogLevel::Error, "GetEffectDescriptions failed: ", e.what());
        result = AAX_ERROR_NULL_OBJECT;
    }
    collection->SetManufacturerName(cWrapper_Vendor);
    collection->AddPackageName(cWrapper_ProductName);
    collection->SetPackageVersion(1);
    return result;
}
