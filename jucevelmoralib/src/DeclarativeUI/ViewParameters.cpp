/*
 * Reads a leading integer from attribute text and merges a record's main and listed parameters
 * into two lists, replacing their former content.
 */
#include "jucevelmoralib/src/DeclarativeUI/ViewParameters.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace JuceVelmoraLib
{
std::int32_t LeadingDecimal(const char* text)
{
    if (text == nullptr)
        return 0;
    // strtol leaves errno alone on success, so an older ERANGE would turn a good value into 0.
    errno = 0;
    const long value = std::strtol(text, nullptr, 10);
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN)
        return 0;
    return static_cast<std::int32_t>(value);
}

void FullParamList(const DeclarativeUI::ParametersAttributes& record, std::vector<std::int32_t>& ids,
                   std::vector<std::string>& names)
{
    ids.clear();
    names.clear();
    // With mParamId 7, mParamIds {7, 9} and an empty mParamName, 7 is not added again and ids
    // becomes {7, 9}.
    const bool mainListed = !record.mParamIds.empty() && record.mParamIds.front() == record.mParamId &&
                            record.mParamName.empty();
    if (record.mParamId != -1 && !mainListed)
    {
        ids.push_back(record.mParamId);
        names.push_back(record.mParamName);
    }
    ids.insert(ids.end(), record.mParamIds.begin(), record.mParamIds.end());
    names.insert(names.end(), record.mParamNames.begin(), record.mParamNames.end());
}
} // namespace JuceVelmoraLib
