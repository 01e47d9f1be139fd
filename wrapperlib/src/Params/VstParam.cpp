#include "wrapperlib/src/Params/VstParam.h"

#include "basictools/CLog.h"
#include "basictools/xml_tools.h"
#include "wrapperlib/src/Params/ChangeSource.h"

#include <utf8.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace WrapperLib
{
namespace
{
namespace Vst = Steinberg::Vst;
constexpr size_t kMaxUnits = 127;

// UTF-8 into a 128-unit buffer, cut to 127 units and terminated; invalid bytes are replaced.
void CopyUtf16(const std::string& text, Vst::TChar* out)
{
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::u16string wide;
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(wide));
    const size_t count = std::min(wide.size(), kMaxUnits);
    for (size_t i = 0; i < count; ++i)
        out[i] = static_cast<Vst::TChar>(wide[i]);
    out[count] = 0;
}

std::u16string_view View(const Vst::TChar* text)
{
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    return {reinterpret_cast<const char16_t*>(text), length};
}
} // namespace

std::string HostUnitText(const std::string& unit)
{
    if (unit.compare(0, 4, "s-ms") == 0)
        return "s";
    if (unit.compare(0, 4, "ms-s") == 0)
        return "ms";
    return unit;
}

VstParam::VstParam(ParamId id, bool isList, const std::string& name, const std::string& unit, float defaultValue,
                   int32_t hostFlags, const ItemList* items, Vst::UnitID unitId,
                   const MappingTools::PotardMapper& mapping, ParameterNotifier* notifier)
    : BaseParameter(id, name, isList, items, unit, defaultValue, notifier), mMapping(mapping)
{
    info.id = id;
    CopyUtf16(name, info.title);
    CopyUtf16(name, info.shortTitle);
    const size_t itemCount = GetItemCount();
    info.stepCount = itemCount > 0 ? static_cast<Steinberg::int32>(itemCount - 1) : 0;
    info.defaultNormalizedValue = defaultValue;
    info.flags = hostFlags;
    info.unitId = unitId;
    setPrecision(4);
    CopyUtf16(HostUnitText(unit), info.units);
    setNormalized(defaultValue);
    StoreValue(WrapperLib::ParamValue(static_cast<float>(getNormalized())));
}

void VstParam::SetName(const std::string& name)
{
    const std::string text = name.empty() ? std::string("Undefined") : name;
    BaseParameter::SetName(text);
    CopyUtf16(text, info.title);
    CopyUtf16(text, info.shortTitle);
}

void VstParam::SetData(const WrapperLib::ParamValue& value, int source)
{
    const float normalized = value.GetFloat();
    if (EditSource::Of(source).SetsNormalizedDirectly())
        valueNormalized = normalized;
    else
        setNormalized(normalized);
}

Vst::ParamValue VstParam::toPlain(Vst::ParamValue normalized) const
{
    if (mIsList)
    {
        const auto count = static_cast<int64_t>(GetItemCount());
        if (count <= 0)
            return 0.0;
        const auto index = static_cast<int64_t>(static_cast<double>(count) * normalized);
        return static_cast<double>(std::clamp<int64_t>(index, 0, count - 1));
    }
    return mMapping.NormalizedToMapped(static_cast<float>(normalized));
}

Vst::ParamValue VstParam::toNormalized(Vst::ParamValue plain) const
{
    if (mIsList)
    {
        const auto last = static_cast<int64_t>(GetItemCount()) - 1;
        if (last <= 0)
            return 0.0;
        return std::trunc(plain) / static_cast<double>(last);
    }
    return mMapping.ValueToNormalized(static_cast<float>(plain));
}

void VstParam::toString(Vst::ParamValue normalized, Vst::String128 text) const
{
    std::fill(text, text + 128, Vst::TChar(0));
    const double plain = toPlain(normalized);
    if (mIsList)
    {
        const auto index = static_cast<size_t>(plain);
        if (mItems != nullptr && index < mItems->Size())
            CopyUtf16(mItems->mTexts[index], text);
        return;
    }
    const double magnitude = std::fabs(plain);
    const int decimals = magnitude >= 100.0 ? 0 : magnitude >= 10.0 ? 1 : magnitude >= 1.0 ? 2 : 3;
    char buffer[128];
    std::snprintf(buffer, sizeof(buffer), "%.*lf", decimals, plain);
    CopyUtf16(buffer, text);
}

bool VstParam::fromString(const Vst::TChar* text, Vst::ParamValue& normalized) const
{
    if (text == nullptr || text[0] == 0)
        return false;
    const std::u16string_view wide = View(text);
    const std::string utf8 = xml_tools::WideToUtf8(wide);
    if (!mIsList)
    {
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(utf8.c_str(), &end);
        if (end == utf8.c_str() || !std::isfinite(value))
        {
            CLOG("parameters", LogLevel::Warning, "Param ", mId, " (", mName.Get(), "): not a number: ", utf8);
            return false;
        }
        normalized = toNormalized(value);
        return true;
    }
    for (size_t i = 0; mItems != nullptr && i < mItems->Size(); ++i)
    {
        if (mItems->mTexts[i] == utf8)
        {
            normalized = toNormalized(static_cast<double>(i));
            return true;
        }
    }
    char* end = nullptr;
    errno = 0;
    const long long index = std::strtoll(utf8.c_str(), &end, 10);
    if (end == utf8.c_str() || errno == ERANGE || index < 0 || index > info.stepCount)
    {
        CLOG("parameters", LogLevel::Warning, "Param ", mId, " (", mName.Get(), "): no item for text: ", utf8);
        return false;
    }
    normalized = toNormalized(static_cast<double>(index));
    return true;
}
} // namespace WrapperLib
