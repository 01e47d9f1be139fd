/*
 * Cuts, joins back and checks byte strings, and looks up system folders through the platform
 * layer. The path functions work on the text alone and never touch the disk, with two private
 * helpers fixing what counts as a separator for them. The value-returning forms of splitting and
 * replacing are thin wrappers that hand a local string or vector to the in-place forms, so the
 * behaviour is defined in one place.
 */
#include "basictools/stlutils.h"

#include "platform/KnownFolders.h"

#include <sstream>

namespace stlutils
{
namespace
{
bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

size_t LastSeparator(const std::string& path)
{
    return path.find_last_of("/\\");
}
} // namespace

std::string GetParentFolder(const std::string& path)
{
    // Without this trim the search below would stop at the trailing separator and return the
    // folder itself: "C:\a\b\" is cut to "C:\a\b" and gives "C:/a".
    size_t end = path.size();
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    std::string rest = path.substr(0, end);
    for (char& c : rest)
        if (c == '\\')
            c = '/';
    const size_t last = rest.rfind('/');
    if (last == std::string::npos)
        return {};
    return rest.substr(0, last);
}

std::string GetFileName(const std::string& path)
{
    const size_t last = LastSeparator(path);
    return last == std::string::npos ? path : path.substr(last + 1);
}

std::string RemoveExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t last = LastSeparator(path);
    // A dot before the last separator belongs to a folder name, so "v1.2/readme" has no extension.
    if (dot == std::string::npos || (last != std::string::npos && dot < last))
        return path;
    return path.substr(0, dot);
}

std::string GetExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t last = LastSeparator(path);
    if (dot == std::string::npos || (last != std::string::npos && dot < last))
        return path;
    return path.substr(dot);
}

bool GetKnownFolderPath(KnownFolder folder, std::string& outPath)
{
    std::string path;
    switch (folder)
    {
    case KnownFolder::Desktop: path = platform::DesktopFolder(); break;
    case KnownFolder::ProgramData: path = platform::ProgramDataFolder(); break;
    case KnownFolder::Profile: path = platform::HomeFolder(); break;
    }
    // An empty path stands for a missing folder, and also covers a value outside the enumeration,
    // which matches no case.
    if (path.empty())
        return false;
    outPath = std::move(path);
    return true;
}

void Split(std::string_view text, std::vector<std::string>& out, std::string_view delimiters, bool wholeDelimiter)
{
    if (!wholeDelimiter)
    {
        size_t start = text.find_first_not_of(delimiters);
        while (start != std::string_view::npos)
        {
            const size_t end = text.find_first_of(delimiters, start);
            // A count of npos makes substr take the rest of the text.
            out.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
            if (end == std::string_view::npos)
                break;
            start = text.find_first_not_of(delimiters, end);
        }
        return;
    }

    if (delimiters.empty())
    {
        out.emplace_back(text);
        return;
    }
    // Only one leading delimiter is skipped: with ",", the text ",,a," gives "", "a" and "".
    size_t start = text.substr(0, delimiters.size()) == delimiters ? delimiters.size() : 0;
    for (;;)
    {
        const size_t found = text.find(delimiters, start);
        if (found == std::string_view::npos)
        {
            out.emplace_back(text.substr(start));
            return;
        }
        out.emplace_back(text.substr(start, found - start));
        start = found + delimiters.size();
    }
}

std::vector<std::string> Split(std::string_view text, std::string_view delimiters, bool wholeDelimiter)
{
    std::vector<std::string> pieces;
    Split(text, pieces, delimiters, wholeDelimiter);
    return pieces;
}

// The views share the storage of text, so they are valid only while it lives unchanged.
void Tokenize(std::string_view text, std::vector<std::string_view>& out, std::string_view delimiters)
{
    size_t start = text.find_first_not_of(delimiters);
    while (start != std::string_view::npos)
    {
        const size_t end = text.find_first_of(delimiters, start);
        out.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos)
            break;
        start = text.find_first_not_of(delimiters, end);
    }
}

bool ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to)
{
    // An empty text is found at every position, so the loop would never end.
    if (from.empty())
        return false;
    bool replaced = false;
    size_t position = text.find(from);
    while (position != std::string::npos)
    {
        text.replace(position, from.size(), to);
        replaced = true;
        // Resuming behind the inserted text keeps a replacement that contains from finite: "a" by
        // "aa" turns "aba" into "aabaa".
        position = text.find(from, position + to.size());
    }
    return replaced;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    ReplaceAllInPlace(text, from, to);
    return text;
}

bool IsNumber(const std::string& text)
{
    std::istringstream stream(text);
    float value = 0.0f;
    stream >> std::noskipws >> value;
    // Both tests are needed: "1.5x" reads 1.5 but stops before the end, while an empty text
    // reaches the end but fails to read.
    return !stream.fail() && stream.eof();
}
} // namespace stlutils
