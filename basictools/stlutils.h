#pragma once

// Small helpers on byte strings shared by the whole system: paths, splitting and joining, replacing,
// known folders and number checks. Named constants in texts are in StringConstants.h, the other text
// helpers in TextHelpers.h and versions and the natural sort order in Versions.h.

#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace stlutils
{
// Waveform names used when describing what a parameter's value text stands for.
inline constexpr std::string_view WaveformSine = "sine";
inline constexpr std::string_view WaveformSquare = "square";
inline constexpr std::string_view WaveformSaw = "saw";
inline constexpr std::string_view WaveformSaw2 = "saw2";
inline constexpr std::string_view WaveformSaw3 = "saw3";
inline constexpr std::string_view WaveformTriangle = "triangle";
inline constexpr std::string_view WaveformNoise = "noise";

// ---- Paths. Both '/' and '\\' are taken as separators; results use '/'. ----

// The folder that holds the path: trailing separators are dropped first, so a path that ends in a
// separator gives the parent of the folder it names. Every '\\' becomes '/'. A bare name, or a path
// made of separators only, gives an empty text. "/a" gives an empty text as well.
std::string GetParentFolder(const std::string& path);

// The text after the last separator; the whole path when there is none.
std::string GetFileName(const std::string& path);

// The path without its extension: up to its last '.', when that dot lies after the last separator;
// otherwise the whole path.
std::string RemoveExtension(const std::string& path);

// The extension with its dot, when the last '.' lies after the last separator; otherwise the whole path
// (which never equals an extension text a caller compares it with).
std::string GetExtension(const std::string& path);

// Folders of the current user and of the system.
enum class KnownFolder
{
    Desktop,
    ProgramData,
    Profile,
};

// Stores the folder's path (without trailing separator) in outPath; false, leaving outPath alone, when
// the system has no such folder.
bool GetKnownFolderPath(KnownFolder folder, std::string& outPath);

// ---- Splitting, joining, replacing. ----

// wholeDelimiter false: splits at any character of delimiters; runs of delimiters make no empty piece
// and an empty text gives none. wholeDelimiter true: splits at each occurrence of the delimiter text;
// one delimiter at the very start is skipped, empty pieces between delimiters remain, a delimiter at the
// end gives a final empty piece and an empty text gives one empty piece; an empty delimiter gives the
// whole text as one piece. Pieces are appended to out.
void Split(std::string_view text, std::vector<std::string>& out, std::string_view delimiters, bool wholeDelimiter);
std::vector<std::string> Split(std::string_view text, std::string_view delimiters, bool wholeDelimiter);

// The character form of Split, appending views into text.
void Tokenize(std::string_view text, std::vector<std::string_view>& out, std::string_view delimiters);

// The texts of [first, last) with the separator between them; an empty range gives an empty text.
// Throws std::invalid_argument when last lies before first (detected for random-access iterators).
template <class Iterator>
std::string join(std::string_view separator, Iterator first, Iterator last)
{
    using Category = typename std::iterator_traits<Iterator>::iterator_category;
    if constexpr (std::is_base_of_v<std::random_access_iterator_tag, Category>)
    {
        if (last - first < 0)
            throw std::invalid_argument("stlutils::join : end must be reachable from begin");
    }
    if (first == last)
        return {};

    size_t size = 0;
    size_t count = 0;
    for (Iterator it = first; it != last; ++it, ++count)
        size += std::string_view(*it).size();
    std::string result;
    result.reserve(size + (count - 1) * separator.size());

    result.append(std::string_view(*first));
    for (Iterator it = std::next(first); it != last; ++it)
    {
        result.append(separator);
        result.append(std::string_view(*it));
    }
    return result;
}

template <class Container>
std::string join(std::string_view separator, const Container& texts)
{
    return join(separator, std::begin(texts), std::end(texts));
}

// Replaces every occurrence of from by to, left to right, resuming behind each inserted text; true when
// something was replaced. An empty from leaves the text unchanged.
bool ReplaceAllInPlace(std::string& text, std::string_view from, std::string_view to);
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to);

// True when the whole text reads as one float (no leading blanks skipped).
bool IsNumber(const std::string& text);
} // namespace stlutils
