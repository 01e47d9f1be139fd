// The preset, bank and instrument lookups the remote console completes names with.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <cstdlib>
#include <string>

namespace JuceVelmoraLib
{
namespace
{
// The prefix is plain text: a typed % or _ matches itself, as in the browser's search, so "50%" does not
// complete to every name that starts with 50.
SqlText PrefixCondition(const char* column, const std::string& prefix)
{
    // The final % is added after escaping, so it is the one wildcard in the operand. An empty
    // prefix leaves just that wildcard and matches every name. Only the prefix is bound; the
    // column becomes part of the SQL text, so callers must pass a fixed column name.
    return SqlText(std::string(" WHERE ") + column + " LIKE ? ESCAPE '\\'", {EscapeLikeOperand(prefix) + "%"});
}

// The text starts with AND, so it must be appended to a query that already has its WHERE.
SqlText EqualCondition(const char* column, const std::string& value)
{
    // An empty value means "do not restrict": the empty SqlText adds neither text nor a bound
    // value.
    if (value.empty())
        return {};
    return SqlText(std::string(" AND ") + column + " = ?", {value});
}
} // namespace

// Fills condition with the instrument limit and returns true, or returns false when the asked
// instrument is not one of the model's. Key 0 asks for all of the model's instruments.
bool PresetBrowserController::InstrumentCondition(const char* column, int instrumentKey, SqlText& condition) const
{
    std::vector<SqlValue> keys;
    bool covered = false;
    for (const std::string& text : mModel->GetInstrumentKeys())
    {
        int64_t key = 0;
        // A key text that does not parse is skipped, so it can neither widen the IN list nor count
        // as covering the asked instrument.
        if (!ParseKey(text, key))
            continue;
        keys.emplace_back(key);
        covered = covered || key == instrumentKey;
    }
    if (instrumentKey != 0)
    {
        // With model keys 3 and 7, asking for 7 gives "= ?" bound to 7, asking for 0 gives an IN
        // list of 3 and 7, and asking for 5 stops here with condition untouched.
        if (!covered)
            return false;
        condition = SqlText(std::string(" AND ") + column + " = ?", {int64_t(instrumentKey)});
        return true;
    }
    condition = SqlText(std::string(" AND ") + column + " IN ") + SqlValueList(keys);
    return true;
}

void PresetBrowserController::FindPresetFiles(std::vector<std::pair<std::string, int>>& matches,
                                              const std::string& name, const std::string& bank, int instrumentKey)
{
    // Cleared before the early return, so a refused lookup gives an empty result and not the
    // previous one.
    matches.clear();
    SqlText instruments;
    if (!mModel || !InstrumentCondition("pi.instrument_key", instrumentKey, instruments))
        return;
    // The name must match exactly here, unlike the prefix lookups, and an empty name is still
    // compared. The bank is optional.
    const SqlText query = SqlText("SELECT pi.file_path, pi.instrument_key FROM Preset_Id pi INNER JOIN Packs p ON "
                                  "p.key_id = pi.pack WHERE pi.name = ?",
                                  {name}) +
                          EqualCondition("p.name", bank) + instruments;
    mModel->GetDatabase().Execute(query, AppendPathKeyRow, &matches);
}

// Shared end of the three name lookups. The query must already contain a WHERE, because the
// instrument condition is joined on with AND, and instrumentColumn must use an alias that the
// query defines.
void PresetBrowserController::FindNames(std::vector<std::string>& names, int instrumentKey,
                                        const char* instrumentColumn, const SqlText& query, const char* orderColumn)
{
    names.clear();
    SqlText instruments;
    if (!mModel || !InstrumentCondition(instrumentColumn, instrumentKey, instruments))
        return;
    // ORDER BY has to come last, after every condition.
    mModel->GetDatabase().Execute(query + instruments + " ORDER BY " + orderColumn, AppendItemNameRow, &names);
}

void PresetBrowserController::FindPresetNames(std::vector<std::string>& names, const std::string& prefix,
                                              const std::string& bank, int instrumentKey)
{
    // DISTINCT offers a name once even when several banks or instruments have a preset of that
    // name.
    FindNames(names, instrumentKey, "pi.instrument_key",
              SqlText("SELECT DISTINCT pi.name FROM Preset_Id pi INNER JOIN Packs p ON p.key_id = pi.pack") +
                  PrefixCondition("pi.name", prefix) + EqualCondition("p.name", bank),
              "pi.name");
}

void PresetBrowserController::FindBankNames(std::vector<std::string>& names, const std::string& prefix,
                                            const std::string& presetName, int instrumentKey)
{
    // The inner join leaves out banks that hold no preset, since nothing could be completed from
    // them.
    FindNames(names, instrumentKey, "pi.instrument_key",
              SqlText("SELECT DISTINCT p.name FROM Packs p INNER JOIN Preset_Id pi ON pi.pack = p.key_id") +
                  PrefixCondition("p.name", prefix) + EqualCondition("pi.name", presetName),
              "p.name");
}

void PresetBrowserController::FindInstrumentNames(std::vector<std::string>& names, const std::string& prefix,
                                                  const std::string& presetName, const std::string& bank)
{
    // Always within the browser's instruments.
    FindNames(names, 0, "i.key_id",
              SqlText("SELECT DISTINCT i.name FROM Instruments i INNER JOIN Preset_Id pi ON i.key_id = "
                      "pi.instrument_key INNER JOIN Packs p ON p.key_id = pi.pack") +
                  PrefixCondition("i.name", prefix) + EqualCondition("pi.name", presetName) +
                  EqualCondition("p.name", bank),
              "i.name");
}
} // namespace JuceVelmoraLib
