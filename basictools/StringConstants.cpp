#include "basictools/StringConstants.h"

#include "basictools/CException.h"
#include "basictools/stlutils.h"

#include <algorithm>
#include <locale>
#include <optional>
#include <sstream>
#include <utility>

namespace stlutils
{
namespace
{
// The first '}' or the '{' of the first "${" at or after from; npos when the text ends first.
size_t FindReferenceEnd(const std::string& work, size_t from)
{
    for (size_t i = from; i < work.size(); ++i)
    {
        if (work[i] == '}')
            return i;
        if (work[i] == '$' && i + 1 < work.size() && work[i + 1] == '{')
            return i + 1;
    }
    return std::string::npos;
}

std::string Replace(const std::string& text, const StringConstantMap& constants, bool lenient)
{
    size_t open = text.find("${");
    if (open == std::string::npos)
        return text;

    std::string work;
    work.reserve(text.size() * 2);
    work = text;
    while (open != std::string::npos)
    {
        const size_t brace = open + 1;
        const size_t resume = ReplaceConstantAt(work, brace, FindReferenceEnd(work, brace + 1), text, constants,
                                                lenient, 0);
        open = work.find("${", resume);
    }
    return work;
}
} // namespace

std::string ReplaceConstants(const std::string& text, const StringConstantMap& constants)
{
    return Replace(text, constants, false);
}

std::string ReplaceConstantsLenient(const std::string& text, const StringConstantMap& constants)
{
    return Replace(text, constants, true);
}

size_t ReplaceConstantAt(std::string& work, size_t open, size_t end, const std::string& input,
                         const StringConstantMap& constants, bool lenient, int depth)
{
    if (depth >= kMaxConstantNesting)
        THROW_CEXCEPTION("Expression nested too deeply");
    for (;;)
    {
        if (end == std::string::npos)
            THROW_CEXCEPTION("Brackets mismatch in string: " + input);

        if (work[end] == '}')
        {
            const std::string name = work.substr(open + 1, end - open - 1);
            const auto found = constants.find(name);
            if (found == constants.end())
            {
                if (lenient)
                    return end + 1;
                THROW_CEXCEPTION("In string \"" + input + "\", constant not found: " + name);
            }
            const size_t dollar = open - 1;
            work.replace(dollar, end - dollar + 1, found->second);
            return dollar + found->second.size();
        }

        // The '{' of a nested reference: resolve it first, then look for this reference's end again.
        const size_t nested = end;
        const size_t resume = ReplaceConstantAt(work, nested, FindReferenceEnd(work, nested + 1), input, constants,
                                                lenient, depth + 1);
        end = FindReferenceEnd(work, resume);
    }
}

std::string ResolveConstant(const std::string& text, const StringConstantMap& constants)
{
    const auto whole = constants.find(text);
    if (whole != constants.end())
        return whole->second;

    std::string copy = text;
    bool replaced = false;
    for (const auto& [name, value] : constants)
        replaced = ReplaceAllInPlace(copy, name, value) || replaced;

    if (replaced)
    {
        const auto named = constants.find(copy);
        if (named != constants.end())
            return named->second;
    }
    return copy;
}

std::string ReplaceNumericConstants(const std::string& text, const std::unordered_map<std::string, double>& constants,
                                    const std::vector<std::string>& skipped)
{
    // One pass over the text, trying the longest name first at each place: a skipped name is copied whole, so
    // no shorter constant cuts it, and an inserted value is not scanned again.
    std::vector<std::pair<std::string, std::optional<std::string>>> names;
    for (const std::string& name : skipped)
        if (!name.empty())
            names.emplace_back(name, std::nullopt);
    for (const auto& [name, value] : constants)
    {
        if (name.empty() || std::find(skipped.begin(), skipped.end(), name) != skipped.end())
            continue;
        std::ostringstream printed;
        printed.imbue(std::locale::classic());
        printed << value;
        names.emplace_back(name, printed.str());
    }
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
        return a.first.size() != b.first.size() ? a.first.size() > b.first.size() : a.first < b.first;
    });
    std::string out;
    out.reserve(text.size());
    for (size_t at = 0; at < text.size();)
    {
        const auto match = std::find_if(names.begin(), names.end(), [&](const auto& entry) {
            return text.compare(at, entry.first.size(), entry.first) == 0;
        });
        if (match == names.end())
        {
            out += text[at++];
            continue;
        }
        out += match->second.value_or(match->first);
        at += match->first.size();
    }
    return out;
}
} // namespace stlutils
