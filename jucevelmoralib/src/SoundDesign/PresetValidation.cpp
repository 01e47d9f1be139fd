/*
 * Checks one preset at a time against naming, classification, pack, comment, macro and sample
 * rules, and files what it finds under numeric codes in reports. CheckIdentity drives most of it:
 * it walks the preset's identity, asks the preset itself whether its variations agree, and hands
 * macros and switches to a PresetCheckContext bound to either the errors or the warnings report.
 * Full findings keep a copy of the preset and its path. RemoveIssue and ResolveIssue later use
 * that path to match findings of the same file, so a written fix can be passed on to the other
 * codes. The remaining checks cover the file header, comment spelling, name limits and sample
 * files, and are called separately.
 */
#include "jucevelmoralib/src/SoundDesign/PresetValidation.h"
#include "platform/SafeFile.h"

#include "basictools/CLog.h"
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Utils/CaseChecker.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <iomanip>
#include <sstream>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

namespace
{
// Exactly 32 characters long. CheckHeader compares the first 31 and reads the 32nd as a digit, so
// the final 5 here is not compared. Changing the length of this text means changing those
// positions too.
constexpr const char* kExpectedHeader = "22 serialization::archive 10 0 5";
// Plain ASCII only, so any byte of a multi-byte UTF-8 letter counts as an invalid character.
// CheckNameLimits uses this set for preset names, and CheckSample widens it with the extra
// characters below.
constexpr const char* kNameCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
constexpr const char* kExtraSampleCharacters = "+,;:!?=<>#/\\\"";

const std::set<std::string>& SmallWords()
{
    // Words exempt from the capital-letter rules on pack and preset names. The match is exact and
    // case-sensitive, and Words cuts at spaces only, so punctuation stays attached: that is why
    // "it)" needs its own entry.
    static const std::set<std::string> words {"and", "to",  "in", "of", "is",  "as",   "at", "a",    "an", "it", "or",
                                              "on",  "the", "&",  "n",  "for", "into", "w",  "with", "m7", "m9", "bpm",
                                              "la",  "du",  "le", "un", "les", "des",  "ne", "de",   "it)"};
    return words;
}

// Pack names accepted for these instruments besides the pack being validated.
const std::map<int32_t, std::set<std::string>>& LegacyPackNames()
{
    // CheckIdentity reads this with at(), which throws on a missing key. The instruments listed
    // here must therefore cover the ones its legacyInstrument condition accepts: 22, 26 and 66.
    static const std::map<int32_t, std::set<std::string>> table {
        {26, {"Factory", "Legacy"}}, {22, {"Factory", "Legacy"}}, {66, {"Factory", "Legacy"}}};
    return table;
}

// The one preset name that may hold the word the name rule refuses.
const std::set<std::string>& MoogExemptNames()
{
    static const std::set<std::string> names {"Smooger Bass"};
    return names;
}

// Initials that have no case to check: a word or comment such as "80s" or "'Round" passes the
// capital-letter rules.
bool IsFreeInitial(char c)
{
    return (c >= '0' && c <= '9') || c == '\'' || c == '"';
}

// Tests the ASCII range instead of the locale. A word starting with an accented UTF-8 letter is
// neither upper nor lower: the pack and preset word rules, which look for a lower-case initial,
// let it pass, while the comment rule, which demands an upper-case one, reports it.
bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}

bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}

std::string Forward(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

// Cuts at each single space and keeps empty pieces: "A  B" gives "A", "" and "B", and an empty
// text gives one empty word. Callers must test for empty before they use front().
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : text)
        if (c == ' ')
        {
            words.push_back(word);
            word.clear();
        }
        else
            word += c;
    words.push_back(word);
    return words;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

bool OnlyOf(const std::string& text, const std::string& allowed)
{
    return text.find_first_not_of(allowed) == std::string::npos;
}

std::string Trim(const std::string& text)
{
    const char* blanks = " \t\r\n\f\v";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    // With "  ab " the first kept position is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
    // The early return above guarantees that a last position exists.
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Reads up to three dot-separated numbers, taking the leading digits of each part and 0 where
// there are none: "2.5b.1" gives 2, 5, 1 and "3" gives 3, 0, 0.
std::array<int, 3> VersionParts(const std::string& text)
{
    std::array<int, 3> parts {0, 0, 0};
    size_t at = 0;
    for (int& part : parts)
    {
        int value = 0;
        size_t digits = at;
        // The limit on value is tested before each multiplication, so the largest result is
        // 999999999, which still fits a 32-bit int. Further digits of a longer number are ignored.
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && value < 100000000)
            value = value * 10 + (text[digits++] - '0');
        part = value;
        // The search starts at the beginning of the part, not after its digits, so trailing text
        // such as the "b" in "5b" is skipped on the way to the next dot.
        const size_t dot = text.find('.', at);
        if (dot == std::string::npos)
            break;
        at = dot + 1;
    }
    return parts;
}

// Null means there is nothing to check, either because the instrument id is 0 or because the table
// has no variations for it. Both callers treat null as a pass.
const VariationSet* VariationOf(int32_t instrumentId)
{
    const auto& table = InstrumentVariations();
    const auto found = table.find(instrumentId);
    return instrumentId == 0 || found == table.end() ? nullptr : &found->second;
}
} // namespace

// ---- tables ----
const std::map<int32_t, std::string>& PresetValidationMessages()
{
    // Titles for whole groups of findings. The text of an individual finding is built where the
    // rule fails and stored in its mMessage, so the two can differ for one code.
    static const std::map<int32_t, std::string> table {
        {0, "Comment shoud start with a capital letter "},
        {1, "Comment shoud finish with '.'"},
        {2, "[Preset] invalid [( ] instead of [(]"},
        {3, "[Preset] invalid [ )] instead of [)]"},
        {4, "[Preset] name should not contain _"},
        {5, "[Preset] All word should start with a capital letter"},
        {6, "Pack name should not contain _"},
        {7, "Invalid Instrument Variation"},
        {8, "Invalid Factory for file"},
        {9, "Invalid Favorite for file"},
        {10, "Invalid Styles"},
        {11, "Invalid Subtype"},
        {12, "Macro - invalid min or max value"},
        {13, "Macro - corrupted macro on main slot"},
        {14, "Tonarium - All parts should be ON in the studio"},
        {15, "Invalid param __STATE__RESERVED__ on the preset"},
        {16, "Preset have custom TRQ control panel assignments"},
        {17, "Guideline"},
        {18, "All pack word should start with a capital letter"},
        {19, "Comment must have at least 20 characters"},
        {20, "No comments"},
        {21, "Pack name length should be"},
        {22, "Invalid Type"},
        {23, "Invalid Sound Designer"},
        {24, "Invalid Tribute Artist"},
        {25, "Invalid Pack"},
        {26, "Invalid PackName for file"},
        {27, "Invalid PresetName for file (does not match the filesystem)"},
        {28, "The sample used by the preset cannot be found on the filesystem"},
        {29, "The preset name shouldn't contain the word \"Moog\""},
        {30, "Invalid char in preset name"},
        {31, "Filename Check not passed"},
        {32, "Preset name is too long"},
        {33, "Invalid char in sample name"},
        {34, "Invalid file"},
        {35, "Invalid Mode for Tonarium preset file"},
        {36, "Invalid PresetData Version for file"},
        {37, "Invalid PresetDataVersion for file"},
        {38, "Invalid Header Boost for file"},
        {39, "Invalid Metadata PlaylistPreset for file"},
        {40, "Invalid Instrument ID"},
        {42, "Error in algorithm"},
        {43, "Invalid Preset Data for file"},
        {44, "Preset's comment may contain spell errors"},
        {45, "Preset's name may contain spell errors"},
        {46, "Missing or Invalid instrument version"},
        {47, "Preset contains negative parameter values"},
    };
    return table;
}

const std::map<int32_t, std::string>& PresetValidationFixTexts()
{
    static const std::map<int32_t, std::string> table {
        {10, "Remove characteristics not authorized."},
        {11, "Force the type according to the subtype."},
        {12, "Reset Min-Max to 0-1 and change macro value while keeping the parameter value when it's possible"},
        {13, "Reset invalid (invisible) macro on slot 0, keep existing macros on slot 1."},
        {14, "Set Parts to Active."},
    };
    return table;
}

const std::set<std::string>& AcceptedSoundDesigners()
{
    // Holds one accepted name, the vendor from the product information. CheckIdentity compares
    // exactly, so a difference in case or spacing gives code 23.
    static const std::set<std::string> names {ProductInfo::kVendor};
    return names;
}

const std::set<std::string>& AcceptedTributeArtists()
{
    // The set is empty, so CheckIdentity reports code 24 for every preset that names a tribute
    // artist.
    static const std::set<std::string> names;
    return names;
}

// ---- versions ----
bool CompareVersionLess(const std::string& a, const std::string& b)
{
    // Arrays compare part by part from the left as numbers, so "1.9" is less than "1.10", which a
    // text comparison would reverse. "1.2" and "1.2.0" compare as equal.
    return VersionParts(a) < VersionParts(b);
}

bool CompareVersionLessOrEqual(const std::string& a, const std::string& b)
{
    return VersionParts(a) <= VersionParts(b);
}

// ---- report ----
std::string PresetValidationReport::FullPath(const PresetData& preset) const
{
    const std::string display = InstrumentCatalog::GetDisplayName(static_cast<uint32_t>(preset.mId.mInstrumentId),
                                                                  true);
    return Forward(mRoot.string() + "/" + display + "/" +
                   preset.mId.GetFilePath({}, preset.mId.mIsFactory).generic_string());
}

// The returned reference points into a vector, so it holds only until another finding with the
// same code is added or removed. For the same reason, preset should not be an element of this
// report's list for that code: growing the list can move it before it is copied below.
PresetValidationIssue& PresetValidationReport::AddIssue(int32_t code, const std::string& message,
                                                        const PresetData& preset)
{
    PresetValidationIssue& issue = mIssues[code].emplace_back();
    issue.mCode = code;
    issue.mMessage = message;
    issue.mPath = FullPath(preset);
    // Both paths start out equal. mRecordedPath is the key that RemoveIssue and ResolveIssue match
    // on, so mPath can change during a fix without losing the link to the finding.
    issue.mRecordedPath = issue.mPath;
    issue.mPreset = preset;
    return issue;
}

// For findings that are not tied to a preset copy: both paths stay empty and mPreset keeps its
// default value.
PresetValidationIssue& PresetValidationReport::AddBareIssue(int32_t code, const std::string& message)
{
    PresetValidationIssue& issue = mIssues[code].emplace_back();
    issue.mCode = code;
    issue.mMessage = message;
    return issue;
}

void PresetValidationReport::RemoveIssue(const PresetValidationIssue& issue)
{
    const auto found = mIssues.find(issue.mCode);
    if (found == mIssues.end())
        return;
    // The issue may be an element of the list itself: compare with a copy of its path.
    const std::string recorded = issue.mRecordedPath;
    auto& list = found->second;
    const auto at = std::find_if(list.begin(), list.end(),
                                 [&](const PresetValidationIssue& i) { return i.mRecordedPath == recorded; });
    if (at != list.end())
        list.erase(at);
    // Dropping the emptied list keeps Empty() accurate, since that only asks whether the map has
    // any code left.
    if (list.empty())
        mIssues.erase(found);
}

void PresetValidationReport::ResolveIssue(const PresetValidationIssue& fixed)
{
    // The argument may be an element of this report, and RemoveIssue would then destroy it while
    // its path and preset are still needed in the loop below.
    const PresetValidationIssue copy = fixed;
    RemoveIssue(copy);
    for (auto& [code, list] : mIssues)
    {
        // Findings with the fixed code are left alone, even those for the same file: they keep
        // their old preset copy and recorded path.
        if (code == copy.mCode)
            continue;
        for (PresetValidationIssue& issue : list)
            if (issue.mRecordedPath == copy.mRecordedPath)
            {
                issue.mPreset = copy.mPreset;
                issue.mPath = copy.mPath;
                // Moves the key to the new location. If a fix renames a file from A to B, the
                // other findings recorded under A now carry B, so the next fix made from one of
                // them still matches the rest.
                issue.mRecordedPath = copy.mPath;
            }
    }
}

void PresetValidationReport::AddGuideline(const PresetData& preset, const std::string& text)
{
    const std::string message = "[" + InstrumentCatalog::GetName(static_cast<uint32_t>(preset.mId.mInstrumentId)) +
                                "] " + preset.mId.mName + " - " + text + ".";
    CLOG("common", LogLevel::Warning, message);
    AddIssue(17, message, preset);
}

void PresetValidationReport::AddFailedGuideline(const PresetData& preset, const std::string& text)
{
    const std::string message = "[" + InstrumentCatalog::GetName(static_cast<uint32_t>(preset.mId.mInstrumentId)) +
                                "] " + preset.mId.mName + " (failed). " + text + ".";
    CLOG("common", LogLevel::Warning, message);
    AddIssue(17, message, preset);
}

int PresetValidationReport::CheckHeader(const fs::path& path)
{
    std::string why;
    // The stream below only borrows this buffer, so the buffer is declared first and is destroyed
    // last.
    const std::unique_ptr<std::streambuf> file = platform::OpenRegularFileForReading(
        path.string(), std::numeric_limits<size_t>::max(), why);
    std::istream in(file.get());
    // There is no early return. A stream built on a null buffer starts in a failed state, so the
    // loop below does not run, line stays empty, and an unopened file gets code 38 as well as 34,
    // with -1 as the result.
    if (file == nullptr)
        AddBareIssue(34, path.string());
    std::string line;
    // Reads at most 32 characters, just enough for the header and its digit, however long the
    // first line is.
    while (in && line.size() < 32)
    {
        const int c = in.get();
        if (c == std::char_traits<char>::eof() || c == '\n')
            break;
        line += static_cast<char>(c);
    }
    if (line.substr(0, 31) != std::string(kExpectedHeader).substr(0, 31))
        AddBareIssue(38, path.string() + " : " + line);
    // The digit is returned even when the preceding 31 characters did not match, so a caller must
    // look for code 38 as well as at the result.
    return line.size() >= 32 && line[31] >= '0' && line[31] <= '9' ? line[31] - '0' : -1;
}

// Strips one trailing punctuation mark, then one enclosing pair, then splits at the first slash:
// "(bass/lead)," becomes "(bass/lead)", then "bass/lead", then "bass" and "lead". A word that is
// only punctuation gives one empty token, which CheckCommentSpelling skips.
std::vector<std::string> SplitSpellToken(const std::string& word)
{
    std::string token = word;
    if (!token.empty() && std::strchr("?,;:!+&-;.", token.back()) != nullptr)
        token.pop_back();
    // A lone quote is both the first and the last character of its word. Without the size test it
    // would count as a pair, and size() - 2 would wrap around.
    if (token.size() > 1)
        for (const auto& [open, close] : {std::pair {'(', ')'}, {'[', ']'}, {'"', '"'}, {'\'', '\''}})
            if (token.front() == open && token.back() == close)
            {
                token = token.substr(1, token.size() - 2);
                break;
            }
    if (token.size() > 1)
    {
        const size_t slash = token.find('/');
        // A slash at either end does not split, so no empty half is produced. Only the first slash
        // counts: "a/b/c" gives "a" and "b/c".
        if (slash != std::string::npos && slash != 0 && slash != token.size() - 1)
            return {token.substr(0, slash), token.substr(slash + 1)};
    }
    return {token};
}

void PresetValidationReport::CheckCommentSpelling(const PresetData& preset, ISpellChecker& checker)
{
    if (preset.mId.mInstrumentId == 16 || preset.mId.mInstrumentId == 18)
        return;
    std::istringstream words(preset.mId.mComment);
    std::string word;
    std::vector<std::string> entries;
    while (words >> word)
        for (const std::string& token : SplitSpellToken(word))
        {
            if (token.empty() || checker.IsCorrect(token))
                continue;
            // Builds text such as "basss -> (bass, basis)". The arrow part is left out when the
            // checker offers no suggestions.
            std::string entry = token;
            const std::vector<std::string> suggestions = checker.Suggest(token);
            if (!suggestions.empty())
            {
                entry += " -> (";
                for (size_t i = 0; i < suggestions.size(); ++i)
                    entry += (i == 0 ? "" : ", ") + suggestions[i];
                entry += ")";
            }
            entries.push_back(entry);
        }
    for (const std::string& entry : entries)
        AddIssue(44, preset.mId.mName + ": " + entry, preset);
}

// ---- helpers of the rules ----
std::string PresetLabel(const PresetData& preset)
{
    return Forward(InstrumentCatalog::GetDisplayName(static_cast<uint32_t>(preset.mId.mInstrumentId), true) + "/" +
                   preset.mId.GetFilePath({}, preset.mId.mIsFactory).generic_string());
}

int32_t MappedTarget(const std::string& data)
{
    if (data.size() < 4)
        return -1;
    int32_t value = 0;
    // Copies the bytes rather than casting the pointer, because text data need not be aligned for
    // an int32_t. The value is read in the byte order of the machine.
    std::memcpy(&value, data.data(), sizeof value);
    return value;
}

bool IsVariationIndexInRange(int32_t instrumentId, int32_t index)
{
    const VariationSet* set = VariationOf(instrumentId);
    if (set == nullptr)
        return true;
    return index != -1 && index >= 0 && static_cast<size_t>(index) < set->values.size();
}

// Checks that the variation selected by the slot's stored parameter agrees with the index kept in
// the preset's identity. Slot 0 is the preset itself, slot 1 the first part and any other slot the
// second. A part whose instrument id is 0 passes, so callers can test all three slots on any
// preset.
bool PresetData::IsVariationConsistent(int slot) const
{
    const int32_t instrument = slot == 0 ? mId.mInstrumentId
                                         : (slot == 1 ? mId.mInstrumentPart1 : mId.mInstrumentPart2);
    const VariationSet* set = VariationOf(instrument);
    if (set == nullptr)
        return true;
    const std::string name = (slot == 0 ? "" : "_Slot" + std::to_string(slot) + "_") + set->name;
    const auto found = mParamValues.find(name);
    // A missing parameter counts as a mismatch, except on instrument 26 when the preset is not a
    // two-part multi.
    if (found == mParamValues.end())
        return instrument == 26 && !mId.IsTwoPartMulti();
    const size_t n = set->values.size();
    int32_t selected = 0;
    if (n != 0)
    {
        // The parameter is a position from 0 to 1 spread over n variations. With n = 4, 0.5 gives
        // 2, while 1.0 gives 4 and is clamped to the last index, 3. Non-finite values become 0,
        // because converting them to an integer is undefined.
        const double scaled = static_cast<double>(found->second) * static_cast<double>(n);
        selected = std::isfinite(scaled)
                       ? static_cast<int32_t>(std::clamp(std::trunc(scaled), 0.0, static_cast<double>(n - 1)))
                       : 0;
    }
    if (slot == 0)
        return selected == mId.mVariationIndex && IsVariationIndexInRange(instrument, selected);
    const int32_t own = slot == 1 ? mId.mVariationIndexPart1 : mId.mVariationIndexPart2;
    if (own != selected || !IsVariationIndexInRange(instrument, own))
        return false;
    // In a two-part multi the index is also held by the child preset, so three places must agree:
    // parameter, identity and child. Slot 1 maps to child 0, and a missing child is a mismatch.
    if (mId.IsTwoPartMulti())
    {
        const size_t child = static_cast<size_t>(slot - 1);
        return child < mChildren.size() && mChildren[child].mVariationIndex == selected;
    }
    return true;
}

void PresetData::CheckNameLimits(PresetValidationReport& report, const std::string& fileNameOnDisk) const
{
    // size() counts bytes, so a name with multi-byte letters reaches the limit sooner than its
    // visible length suggests.
    const size_t limit = mId.mInstrumentId == 66 ? 13 : 32;
    if (mId.mName.size() > limit)
        report.AddBareIssue(32, mId.mName + " (" + std::to_string(limit) + " characters max for instrument " +
                                    InstrumentCatalog::GetDisplayName(static_cast<uint32_t>(mId.mInstrumentId), true) +
                                    ")");
    if (const int result = ValidateName(mId.mName); result != 0)
        report.AddBareIssue(31, GetNameErrorMessage(result, ""));
    if (!OnlyOf(mId.mName, kNameCharacters))
        report.AddBareIssue(30, mId.mName + " - [PDATA]");
    // The name inside the preset and the name on disk are tested separately, and the tag in the
    // message tells which of them failed.
    if (!OnlyOf(fileNameOnDisk, kNameCharacters))
        report.AddBareIssue(30, fileNameOnDisk + " - [DISK]");
}

// ---- macro and switch checks ----
void PresetCheckContext::CheckSlotMacros(int slot)
{
    // Parameters of the main slot have no prefix, while those of the parts do: macro 2, target 7
    // of slot 1 is looked up as "_Slot1_Macro2_Mapped7".
    const std::string prefix = slot == 0 ? "" : "_Slot" + std::to_string(slot) + "_";
    for (int m = 1; m <= 4; ++m)
        for (int t = 1; t <= 36; ++t)
        {
            const std::string macro = prefix + "Macro" + std::to_string(m);
            // Bounds are checked only where a mapping entry exists, so values left over from
            // unmapped targets are not reported. The entry's content is not read here: one that
            // holds -1 still counts.
            if (mPreset.mStringValues.count(macro + "_Mapped" + std::to_string(t)) == 0)
                continue;
            CheckMacroBound(macro + "_MinValue" + std::to_string(t));
            CheckMacroBound(macro + "_MaxValue" + std::to_string(t));
        }
}

void PresetCheckContext::CheckMacroBound(const std::string& name)
{
    const auto found = mPreset.mParamValues.find(name);
    if (found == mPreset.mParamValues.end())
        return;
    const float x = found->second;
    // The tolerance accepts rounding just outside the range: -0.000005 and 1.000005 pass, while
    // 1.2 is reported as 1.200000. NaN is passed over as well.
    if (std::isnan(x) || std::fabs(x) <= 0.00001f || std::fabs(x - 1.0f) <= 0.00001f || (x >= 0.0f && x <= 1.0f))
        return;
    std::ostringstream text;
    // The classic locale keeps the decimal point a dot and adds no digit grouping, whatever the
    // global locale is.
    text.imbue(std::locale::classic());
    text << name << " " << std::fixed << std::setprecision(6) << x << " in " << mLabel;
    mReport.AddIssue(12, text.str(), mPreset);
}

void PresetCheckContext::CheckPartOn(int part)
{
    const auto found = mPreset.mParamValues.find("Part" + std::to_string(part) + "_OnOff");
    // A preset without the switch parameter gives no finding. Only a stored value of 0.5 or less
    // counts as off.
    if (found != mPreset.mParamValues.end() && found->second <= 0.5f)
        mReport.AddIssue(14, "Part " + std::to_string(part) + " should be ON in " + mLabel, mPreset);
}

void PresetCheckContext::CheckHardwareMappingChanged(const std::string& name)
{
    const auto found = mPreset.mParamValues.find(name);
    if (found != mPreset.mParamValues.end() && found->second == 1.0f)
        mReport.AddIssue(16, "TRQ mappings changed in preset " + mLabel, mPreset);
}

// ---- identity rules ----
void PresetValidator::CheckIdentity(PresetValidationReport& errors, PresetValidationReport& warnings,
                                    PresetData& preset, const PresetCatalog::TypeTable& types,
                                    const PresetCatalog::TypeTable& characteristics,
                                    const std::set<std::string>& acceptedPacks, bool& changed)
{
    PresetDataId& id = preset.mId;
    // Instruments listed as replaced skip all the rules below, including the trimming of the
    // comment.
    if (InstrumentReplacements().count(static_cast<uint32_t>(id.mInstrumentId)) != 0)
        return;
    const std::string label = PresetLabel(preset);
    const std::string forFile = " for file " + label;

    if (!id.mIsFactory)
    {
        errors.AddIssue(8, label, preset);
        changed = true;
    }
    if (id.mFavorite)
    {
        errors.AddIssue(9, label, preset);
        changed = true;
    }
    if (id.mInstrumentId == 60 && id.mMode == PresetDataId::eMode_Single)
        errors.AddIssue(35, label, preset);
    // Stops at the first inconsistent slot, so a preset gets at most one finding of code 7 from
    // here.
    for (int slot = 0; slot <= 2; ++slot)
        if (!preset.IsVariationConsistent(slot))
        {
            errors.AddIssue(7, label, preset);
            break;
        }

    // An empty type table turns off both the type and the subtype check. The subtype is looked up
    // only under a known type, and is not checked for instrument 26 in single mode.
    if (!types.empty())
    {
        const auto type = types.find(id.mType);
        if (type == types.end())
            errors.AddIssue(22, "Invalid Type " + id.mType + forFile, preset);
        else if (!(id.mInstrumentId == 26 && id.mMode == PresetDataId::eMode_Single))
        {
            // An empty subtype is accepted only for the type "Template"; otherwise it must be
            // listed under the preset's type.
            const bool accepted = id.mSubtype.empty() ? id.mType == "Template"
                                                      : std::find(type->second.begin(), type->second.end(),
                                                                  id.mSubtype) != type->second.end();
            if (!accepted)
                errors.AddIssue(11, "Invalid SubType " + id.mSubtype + " [Type:" + id.mType + "]" + forFile, preset);
        }
    }

    if (AcceptedSoundDesigners().count(id.mSoundDesigner) == 0)
        errors.AddIssue(23, "Invalid Sound Designer " + id.mSoundDesigner + forFile, preset);
    if (!id.mArtist.empty() && AcceptedTributeArtists().count(id.mArtist) == 0)
        errors.AddIssue(24, "Invalid Tribute Artist " + id.mArtist + forFile, preset);
    else if (id.mArtist.empty() && Contains(id.mPackName, " Tribute"))
        errors.AddIssue(24, "Tribute pack " + id.mPackName + " have empty Tribute Artist for file" + label, preset);

    // Presets named "Default" follow the opposite rules. Others need known characteristics, where
    // an unknown value is an error and having none at all is only a warning; a "Default" preset
    // must have no subtype and no characteristics.
    if (id.mName != "Default")
    {
        bool any = false;
        for (const auto& [category, values] : id.mCharacteristics)
        {
            const auto known = characteristics.find(category);
            for (const std::string& value : values)
            {
                any = true;
                // The first test guards the second: known must not be dereferenced when the
                // category itself is missing from the table.
                if (known == characteristics.end() ||
                    std::find(known->second.begin(), known->second.end(), value) == known->second.end())
                    errors.AddIssue(10, category + "|" + value + forFile, preset);
            }
        }
        if (!any)
            warnings.AddIssue(10, "No characteristic on file " + label, preset);
    }
    else
    {
        if (id.mType != "Template" && !PresetCatalog::IsEffect(PresetCatalog::kProductId))
            errors.AddIssue(22, "Expected Type:Template" + forFile, preset);
        if (!id.mSubtype.empty())
            errors.AddIssue(11, "Expected empty Subtype" + forFile, preset);
        for (const auto& [category, values] : id.mCharacteristics)
            if (!values.empty())
                errors.AddIssue(10, "Expected empty characs" + forFile, preset);
    }

    const bool legacyInstrument = (id.mInstrumentId == 26 && id.mMode == PresetDataId::eMode_Single) ||
                                  id.mInstrumentId == 22 || id.mInstrumentId == 66;
    if (legacyInstrument)
    {
        const auto& legacy = LegacyPackNames().at(id.mInstrumentId);
        if (legacy.count(id.mPackName) == 0 && acceptedPacks.count(id.mPackName) == 0)
            errors.AddIssue(25, id.mPackName + forFile, preset);
    }
    else if (acceptedPacks.count(id.mPackName) == 0)
    {
        errors.AddIssue(25, id.mPackName + forFile, preset);
        changed = true;
    }

    for (const auto& [name, value] : preset.mStringValues)
        if (Contains(name, "__STATE__RESERVED__"))
        {
            warnings.AddIssue(15, "Data param __STATE__RESERVED__ found" + forFile, preset);
            break;
        }

    // Changes the working copy, so findings added from here on carry the trimmed comment while
    // earlier ones keep the original text. The length and first and last character tests below
    // depend on the trimming.
    id.mComment = Trim(id.mComment);
    const std::string& comment = id.mComment;
    // Comments of zero or one character count as missing. This branch also keeps back() and
    // front() below from being called on an empty string.
    if (comment.size() < 2)
        warnings.AddIssue(20, label, preset);
    else
    {
        if (comment.size() < 20)
            warnings.AddIssue(19, label, preset);
        if (std::strchr(".?!", comment.back()) == nullptr)
            warnings.AddIssue(1, label, preset);
        const bool exempt = id.mInstrumentId == 26 && comment.rfind(".IN", 0) == 0;
        if (!IsUpper(comment.front()) && !IsFreeInitial(comment.front()) && !exempt)
            warnings.AddIssue(0, label, preset);
    }

    // Only the first offending word is reported. Unlike the preset name rule further down, this
    // one has no exceptions for forms such as "d'" or "dB".
    for (const std::string& word : Words(id.mPackName))
        if (!word.empty() && SmallWords().count(word) == 0 && !IsFreeInitial(word.front()) && IsLower(word.front()))
        {
            errors.AddIssue(18, "Pack " + id.mPackName + forFile, preset);
            break;
        }
    if (Contains(id.mPackName, "_"))
        errors.AddIssue(6, id.mPackName, preset);
    std::string lowered = id.mName;
    // The lambda takes an unsigned char because std::tolower is undefined for negative values,
    // which bytes above 127 would be where char is signed.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The search finds the letters inside longer words too, so "Smooger Bass" would be reported
    // without its exemption. The exemption compares the name as written, so "smooger bass" is
    // still reported.
    if (Contains(lowered, "moog") && MoogExemptNames().count(id.mName) == 0)
        errors.AddIssue(29, id.mName, preset);
    if (id.mPackName.size() > 24)
        errors.AddIssue(21,
                        "24 characters max for instrument " +
                            InstrumentCatalog::GetNameWithOverride(static_cast<uint32_t>(id.mInstrumentId)),
                        preset);
    if (Contains(id.mName, "( "))
        errors.AddIssue(2, label, preset);
    if (Contains(id.mName, " )"))
        errors.AddIssue(3, label, preset);
    if (Contains(id.mName, "_"))
        errors.AddIssue(4, label, preset);
    for (const std::string& word : Words(id.mName))
    {
        if (word.empty() || SmallWords().count(word) != 0 || IsFreeInitial(word.front()) || !IsLower(word.front()))
            continue;
        // Lower-case starts that are allowed: "w" before a capital, as in "wDelay", the elided
        // "d'", as in "d'Or", and anything that starts with "dB".
        const bool allowedForm = word.size() >= 2 && ((word[0] == 'w' && IsUpper(word[1])) ||
                                                      word.rfind("d'", 0) == 0 || word.rfind("dB", 0) == 0);
        if (!allowedForm)
        {
            errors.AddIssue(5, label, preset);
            break;
        }
    }

    // The context decides severity: macro ranges go to the warnings, while switched-off parts and
    // changed mappings go to the errors. Both contexts hold references to the preset and the
    // reports, so they must not outlive them.
    PresetCheckContext onWarnings(preset, warnings, label);
    onWarnings.CheckSlotMacros(0);
    PresetCheckContext onErrors(preset, errors, label);
    if (id.mInstrumentId == 60)
    {
        onWarnings.CheckSlotMacros(1);
        onWarnings.CheckSlotMacros(2);
        onErrors.CheckPartOn(1);
        onErrors.CheckPartOn(2);
        // Outside two-part multis, instrument 60 must have no mapping on the unprefixed main slot
        // macros. An entry may exist as long as its target reads as -1, which is also the result
        // for text shorter than four bytes.
        if (!id.IsTwoPartMulti())
            for (int m = 1; m <= 4; ++m)
                for (int t = 1; t <= 36; ++t)
                {
                    const std::string name = "Macro" + std::to_string(m) + "_Mapped" + std::to_string(t);
                    const auto found = preset.mStringValues.find(name);
                    if (found != preset.mStringValues.end() && MappedTarget(found->second) != -1)
                        errors.AddIssue(13, name + " mapped in " + label, preset);
                }
    }
    for (const char* name :
         {"HardwareMappingChanged", "_Slot1_HardwareMappingChanged", "_Slot2_HardwareMappingChanged"})
        onErrors.CheckHardwareMappingChanged(name);
}

// ---- sample check ----
void PresetValidator::CheckSample(PresetValidationReport& report, const PresetData& preset, const std::string& path,
                                  const std::string& fileName, CaseChecker* caseChecker)
{
    // With an empty path the disk checks are skipped, but the file name is still validated at the
    // end.
    if (!path.empty())
    {
        std::error_code error;
        // The overload with an error code does not throw on a file system failure: it returns
        // false, so a path that cannot be queried is reported as not found.
        if (fs::exists(fs::u8path(path), error))
        {
            if (caseChecker != nullptr && caseChecker->IsCaseCheckEnabled())
            {
                // The case checker reports a mismatch by throwing. Catching it here turns it into
                // a finding, so one bad sample does not stop the validation; the second handler
                // covers exceptions not derived from std::exception and has no text to add.
                try
                {
                    caseChecker->CheckPath(path);
                }
                catch (const std::exception& failure)
                {
                    report.AddIssue(33, preset.mId.mName + " -> " + failure.what(), preset);
                }
                catch (...)
                {
                    report.AddIssue(33, preset.mId.mName, preset);
                }
            }
        }
        else
            report.AddIssue(28, preset.mId.mName + " -> \"" + Forward(path) + "\" not found. ", preset);
    }
    if (const int result = ValidateName(fileName); result != 0)
        report.AddBareIssue(31, GetNameErrorMessage(result, ""));
    // Sample names may use more punctuation than preset names. The finding is a bare one, so
    // unlike the code 33 findings above it carries no preset or path.
    if (!OnlyOf(fileName, std::string(kNameCharacters) + kExtraSampleCharacters))
        report.AddBareIssue(33, fileName);
}
} // namespace JuceVelmoraLib
