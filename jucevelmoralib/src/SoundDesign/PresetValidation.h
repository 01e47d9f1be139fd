#pragma once
// The checks of a pack's presets against the house rules for factory content: findings grouped by issue
// code in an errors report and a warnings report, the titles and help texts of the codes, the preset
// file's header check, and the general rules every preset goes through. The validator never writes files:
// some rules correct the working copy, and each finding keeps a copy of it as it stood.

#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Utils/SpellChecker.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class CaseChecker;

struct PresetValidationIssue
{
    std::string mPath;
    // The preset file the finding belongs to, kept when a fix moves or renames the file.
    std::string mRecordedPath;
    std::string mMessage;
    PresetData mPreset;
    int32_t mCode = 0;
};

using JuceVelmoraLib::ISpellChecker;

class PresetValidationReport
{
public:
    explicit PresetValidationReport(std::filesystem::path root = {}) : mRoot(std::move(root)) {}

    // Appends a finding carrying the preset's full file path (twice) and a copy of the preset.
    PresetValidationIssue& AddIssue(int32_t code, const std::string& message, const PresetData& preset);
    // A finding with a code and a message only.
    PresetValidationIssue& AddBareIssue(int32_t code, const std::string& message);
    // Removes the first finding of the issue's code recorded for the issue's file.
    void RemoveIssue(const PresetValidationIssue& issue);
    // After a fix was written: removes the fixed finding and hands the fixed copy and path to every finding of
    // other codes recorded for the same file.
    void ResolveIssue(const PresetValidationIssue& fixed);
    void AddGuideline(const PresetData& preset, const std::string& text);
    void AddFailedGuideline(const PresetData& preset, const std::string& text);
    // The record version digit of the file's first line (-1 when there is none); codes 34 and 38.
    int CheckHeader(const std::filesystem::path& path);
    // Code 44 for every word of the comment the checker rejects (not for instruments 16 and 18).
    void CheckCommentSpelling(const PresetData& preset, ISpellChecker& checker);
    // The rule sets of particular instruments (none for this product's own); this report takes the errors,
    // warnings the advice. Corrections change the working copy and set changed.
    void CheckInstrumentRules(PresetValidationReport& warnings, PresetData& preset, bool& changed);

    const std::map<int32_t, std::vector<PresetValidationIssue>>& Issues() const { return mIssues; }
    bool Empty() const { return mIssues.empty(); }
    void Clear() { mIssues.clear(); }
    const std::filesystem::path& Root() const { return mRoot; }
    // root / instrument display name / the identity's file path, with forward slashes.
    std::string FullPath(const PresetData& preset) const;

private:
    std::map<int32_t, std::vector<PresetValidationIssue>> mIssues;
    std::filesystem::path mRoot;
};

// Group titles by code (codes 0 to 47 but 41) and the help texts of the fixes (codes 10 to 14).
const std::map<int32_t, std::string>& PresetValidationMessages();
const std::map<int32_t, std::string>& PresetValidationFixTexts();

// Versions "major.minor.patch"; missing parts count as 0.
bool CompareVersionLess(const std::string& a, const std::string& b);
bool CompareVersionLessOrEqual(const std::string& a, const std::string& b);

// Instrument display name with version, "/", the identity's file path under an empty root.
std::string PresetLabel(const PresetData& preset);
// One or two spelling tokens of a comment word.
std::vector<std::string> SplitSpellToken(const std::string& word);
bool IsVariationIndexInRange(int32_t instrumentId, int32_t index);

// The reference data the rules test membership in.
const std::set<std::string>& AcceptedSoundDesigners();
const std::set<std::string>& AcceptedTributeArtists();

class PresetValidator
{
public:
    // The identity rules: flags, mode, variation, type, designer, tribute, characteristics, pack, reserved
    // names, comment (trimmed in place), wording, macros and hardware-mapping flags. changed is set by the
    // flag and pack findings.
    static void CheckIdentity(PresetValidationReport& errors, PresetValidationReport& warnings, PresetData& preset,
                              const PresetCatalog::TypeTable& types, const PresetCatalog::TypeTable& characteristics,
                              const std::set<std::string>& acceptedPacks, bool& changed);
    // One sample file of the preset: existence, letter case (through the checker when it checks), file name.
    static void CheckSample(PresetValidationReport& report, const PresetData& preset, const std::string& path,
                            const std::string& fileName, CaseChecker* caseChecker);
};

// The macro and switch checks of the identity rules.
class PresetCheckContext
{
public:
    PresetCheckContext(const PresetData& preset, PresetValidationReport& report, std::string label)
        : mPreset(preset), mReport(report), mLabel(std::move(label))
    {
    }
    void CheckSlotMacros(int slot);
    void CheckMacroBound(const std::string& name);
    void CheckPartOn(int part);
    void CheckHardwareMappingChanged(const std::string& name);

private:
    const PresetData& mPreset;
    PresetValidationReport& mReport;
    std::string mLabel;
};

// A text value cut at its first NUL; empty when absent.
std::string GetPresetStringValue(const PresetData& preset, const std::string& name);
bool IsOneOfFive(const std::array<float, 5>& values, float x);

// The 32-bit value in the first four bytes of a mapped-macro text; -1 (unmapped) for a shorter text.
int32_t MappedTarget(const std::string& data);
} // namespace JuceVelmoraLib
