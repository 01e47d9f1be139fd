/*
 * Holds the SQL text that builds the preset database and answers questions about that text. Tables
 * and Indexes each hand out one list that is built on first use and then shared by the callers.
 * IsSchemaIdentifier reads its known names out of the statements in Tables, so a table or column
 * added there is accepted without a second list to edit. Running the statements, tables before
 * indexes, is left to the caller.
 */
#include "jucevelmoralib/src/PresetDatabase/PresetDatabaseSchema.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

// The defaulted keys of Preset_Id, written into its statement from these constants.
#define ZV_DEFAULT_VARIATION_KEY "1"
// Both macros are string literals, so they join with the neighbouring pieces of the statement,
// which then reads DEFAULT 10000 or DEFAULT 1. The same digits are among the words that
// IsSchemaIdentifier removes; a changed value has to be changed there too, or the new number would
// pass as a name of the schema.
#define ZV_DEFAULT_FEATURED_INDEX "10000"

namespace JuceVelmoraLib::PresetDatabaseSchema
{

// The label and the created table can differ: the entry labelled Songs creates Playlist_Songs. The
// tables that Preset_Id refers to, such as Packs and Types_V2, stand before it. SQLite looks up
// the parent of a foreign key when rows change, not when the table is created, so Playlist_Presets
// can name Playlist_Songs one entry ahead of its creation. IF NOT EXISTS leaves a table that is
// already there untouched, so editing a column here does not alter an existing database.
const std::vector<TableStatement>& Tables()
{
    // Built once, on the first call, so the returned reference stays valid for later use. The
    // Booleans entry holds two statements in one text and needs a runner that goes on after the
    // first semicolon; its INSERT OR IGNORE can be repeated without an error on the rows 0 and 1.
    static const std::vector<TableStatement> tables {
        {"Status", "CREATE TABLE IF NOT EXISTS Status (name TEXT NOT NULL PRIMARY KEY, value TEXT NOT NULL, "
                   "timestamp TEXT NOT NULL)"},
        {"Booleans", "CREATE TABLE IF NOT EXISTS Booleans (value INTEGER NOT NULL PRIMARY KEY); "
                     "INSERT OR IGNORE INTO Booleans VALUES (0),(1);"},
        {"Characteristics_Types",
         "CREATE TABLE IF NOT EXISTS Characteristics_Types (key_id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL)"},
        {"Characteristics", "CREATE TABLE IF NOT EXISTS Characteristics (key_id INTEGER PRIMARY KEY, "
                            "name TEXT UNIQUE NOT NULL, type_key INTEGER, "
                            "FOREIGN KEY (type_key) REFERENCES Characteristics_Types(key_id))"},
        {"Instruments", "CREATE TABLE IF NOT EXISTS Instruments (key_id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                        "display_name TEXT NOT NULL DEFAULT '', version TEXT NOT NULL, category_id INTEGER)"},
        {"Types", "CREATE TABLE IF NOT EXISTS Types (key_id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL)"},
        {"Types_V2", "CREATE TABLE IF NOT EXISTS Types_V2 (key_id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL)"},
        {"Subtypes_V2", "CREATE TABLE IF NOT EXISTS Subtypes_V2 (key_id INTEGER NOT NULL PRIMARY KEY, "
                        "name TEXT NOT NULL DEFAULT '', type_key INTEGER NOT NULL, "
                        "FOREIGN KEY (type_key) REFERENCES Types_V2(key_id), "
                        "CONSTRAINT uc_Subtypes UNIQUE (name, type_key))"},
        {"Packs", "CREATE TABLE IF NOT EXISTS Packs (key_id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                  "factory INTEGER DEFAULT 0, CONSTRAINT uc_Pack UNIQUE (name, factory))"},
        {"Sound_Designers",
         "CREATE TABLE IF NOT EXISTS Sound_Designers (key_id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL)"},
        {"Artists", "CREATE TABLE IF NOT EXISTS Artists (key_id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL)"},
        {"Preset_Id", "CREATE TABLE IF NOT EXISTS Preset_Id (key_id INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                      "type INTEGER NOT NULL DEFAULT 0, type_v2 INTEGER NOT NULL DEFAULT 0, "
                      "subtype_v2 INTEGER NOT NULL DEFAULT 0, instrument_key INTEGER NOT NULL, "
                      "sound_designer INTEGER NOT NULL, rating REAL NOT NULL DEFAULT 0.0, pack INTEGER NOT NULL, "
                      "comment TEXT NOT NULL DEFAULT '', file_path TEXT UNIQUE NOT NULL, time_last_save TEXT NOT NULL, "
                      "time_last_open TEXT NOT NULL DEFAULT 0, favorite INTEGER DEFAULT 0, "
                      "instrument_variation_key_id INTEGER DEFAULT " ZV_DEFAULT_VARIATION_KEY ", "
                      "featured_idx INTEGER DEFAULT " ZV_DEFAULT_FEATURED_INDEX ", mode INTEGER DEFAULT 0, "
                      "instrument_key_part1 INTEGER DEFAULT 0, instrument_key_part2 INTEGER DEFAULT 0, "
                      "instrument_variation_part1_key_id INTEGER DEFAULT " ZV_DEFAULT_VARIATION_KEY ", "
                      "instrument_variation_part2_key_id INTEGER DEFAULT " ZV_DEFAULT_VARIATION_KEY ", "
                      "instrument_version TEXT NOT NULL DEFAULT '', instrument_version_part1 TEXT NOT NULL DEFAULT '', "
                      "instrument_version_part2 TEXT NOT NULL DEFAULT '', hide_in_browser INTEGER DEFAULT 0, "
                      "instrument_renamed INTEGER DEFAULT 0, tonarium_factory INTEGER DEFAULT 0, "
                      "sample_duration INTEGER DEFAULT 0, artist INTEGER DEFAULT 0, "
                      "FOREIGN KEY (instrument_key) REFERENCES Instruments(key_id), "
                      "FOREIGN KEY (pack) REFERENCES Packs(key_id), FOREIGN KEY (type_v2) REFERENCES Types_V2(key_id), "
                      "FOREIGN KEY (subtype_v2) REFERENCES Subtypes_V2(key_id), "
                      "FOREIGN KEY (sound_designer) REFERENCES Sound_Designers(key_id), "
                      "FOREIGN KEY (artist) REFERENCES Artists(key_id))"},
        {"Preset_Characteristics",
         "CREATE TABLE IF NOT EXISTS Preset_Characteristics (key_id INTEGER NOT NULL PRIMARY KEY, "
         "preset_key INTEGER, characteristic_key INTEGER, FOREIGN KEY (preset_key) REFERENCES Preset_Id(key_id), "
         "FOREIGN KEY (characteristic_key) REFERENCES Characteristics(key_id), "
         "CONSTRAINT uc_Preset_Char UNIQUE (preset_key, characteristic_key))"},
        {"Variations", "CREATE TABLE IF NOT EXISTS Variations (key_id INTEGER PRIMARY KEY, "
                       "name TEXT NOT NULL DEFAULT '', display_name TEXT NOT NULL DEFAULT '', "
                       "variation_idx INTEGER DEFAULT 0, instrument_id INTEGER DEFAULT 0, "
                       "FOREIGN KEY (instrument_id) REFERENCES Instruments(key_id), "
                       "CONSTRAINT uc_Variation UNIQUE (variation_idx, name, instrument_id))"},
        {"Playlists", "CREATE TABLE IF NOT EXISTS Playlists (key_id INTEGER PRIMARY KEY, "
                      "name TEXT NOT NULL DEFAULT '', idx INTEGER DEFAULT 0, instrument_id INTEGER DEFAULT 0, "
                      "factory INTEGER DEFAULT 0, notes TEXT NOT NULL DEFAULT '')"},
        {"Preset_Playlists", "CREATE TABLE IF NOT EXISTS Preset_Playlists (key_id INTEGER NOT NULL PRIMARY KEY, "
                             "preset_key INTEGER DEFAULT -1, playlist_key INTEGER, idx INTEGER DEFAULT 0, "
                             "FOREIGN KEY (preset_key) REFERENCES Preset_Id(key_id), "
                             "FOREIGN KEY (playlist_key) REFERENCES Playlists(key_id))"},
        {"Preset_Metadata", "CREATE TABLE IF NOT EXISTS Preset_Metadata (key_id INTEGER NOT NULL PRIMARY KEY, "
                            "preset_key INTEGER NOT NULL, name TEXT NOT NULL, value TEXT NOT NULL, "
                            "FOREIGN KEY (preset_key) REFERENCES Preset_Id(key_id), "
                            "CONSTRAINT uc_Metadata UNIQUE (preset_key, name))"},
        {"Tags", "CREATE TABLE IF NOT EXISTS Tags (key_id INTEGER PRIMARY KEY, name TEXT UNIQUE NOT NULL)"},
        {"Preset_Tags", "CREATE TABLE Preset_Tags (key_id INTEGER NOT NULL PRIMARY KEY, preset_key INTEGER, "
                        "tag_key INTEGER, FOREIGN KEY (preset_key) REFERENCES Preset_Id(key_id), "
                        "FOREIGN KEY (tag_key) REFERENCES Tags(key_id), "
                        "CONSTRAINT uc_Preset_tags UNIQUE (preset_key, tag_key))"},
        {"Tags_V2", "CREATE TABLE IF NOT EXISTS Tags_V2 (key_id INTEGER NOT NULL PRIMARY KEY, "
                    "idx INTEGER NOT NULL DEFAULT 0, name TEXT UNIQUE NOT NULL DEFAULT '', "
                    "display_name TEXT UNIQUE NOT NULL DEFAULT '', show_in_menu INTEGER NOT NULL DEFAULT 1, "
                    "color TEXT NOT NULL DEFAULT 'FFFFFF')"},
        {"Preset_Tags_V2", "CREATE TABLE IF NOT EXISTS Preset_Tags_V2 (preset_key INTEGER NOT NULL, "
                           "tag_key INTEGER NOT NULL, date_added TEXT NOT NULL, "
                           "FOREIGN KEY (preset_key) REFERENCES Preset_Id(key_id), "
                           "FOREIGN KEY (tag_key) REFERENCES Tags_V2(key_id), PRIMARY KEY (preset_key, tag_key))"},
        {"Playlists_V2", "CREATE TABLE IF NOT EXISTS Playlists_V2 (key_id INTEGER PRIMARY KEY, "
                         "name TEXT NOT NULL DEFAULT '', instrument_key INTEGER NOT NULL, idx INTEGER DEFAULT 0, "
                         "last_change TEXT NOT NULL, FOREIGN KEY (instrument_key) REFERENCES Instruments(key_id), "
                         "UNIQUE (name, instrument_key))"},
        {"Playlist_Presets", "CREATE TABLE IF NOT EXISTS Playlist_Presets (preset_key INTEGER NOT NULL PRIMARY KEY, "
                             "playlist_key INTEGER NOT NULL, song_key INTEGER NOT NULL, idx INTEGER DEFAULT 0, "
                             "uuid TEXT NOT NULL, FOREIGN KEY (preset_key) REFERENCES Preset_Id(key_id), "
                             "FOREIGN KEY (playlist_key) REFERENCES Playlists_V2(key_id), "
                             "FOREIGN KEY (song_key) REFERENCES Playlist_Songs(key_id))"},
        {"Songs", "CREATE TABLE IF NOT EXISTS Playlist_Songs (key_id INTEGER PRIMARY KEY, "
                  "playlist_key INTEGER NOT NULL, name TEXT NOT NULL, idx INTEGER DEFAULT 0, "
                  "FOREIGN KEY (playlist_key) REFERENCES Playlists_V2(key_id), UNIQUE (playlist_key, name))"},
        {"Featured", "CREATE TABLE IF NOT EXISTS Featured (key_id INTEGER NOT NULL PRIMARY KEY, "
                     "featured_idx INTEGER NOT NULL, instrument_key INTEGER NOT NULL, preset_key INTEGER NOT NULL, "
                     "FOREIGN KEY (instrument_key) REFERENCES Instruments(key_id), "
                     "FOREIGN KEY (preset_key) REFERENCES Preset_Id(key_id), "
                     "CONSTRAINT uc_Featured UNIQUE (preset_key, instrument_key, featured_idx))"},
        {"Descriptions", "CREATE TABLE IF NOT EXISTS Descriptions (key_id INTEGER NOT NULL PRIMARY KEY, "
                         "table_display_name TEXT NOT NULL, name TEXT NOT NULL, description TEXT, "
                         "CONSTRAINT uc_Descriptions UNIQUE (table_display_name, name))"},
        {"Preset_Recommendation_Coords",
         "CREATE TABLE IF NOT EXISTS Preset_Recommendation_Coords (key_id INTEGER PRIMARY KEY, "
         "note_value INTEGER NOT NULL, coordinates BLOB NOT NULL, file_path TEXT UNIQUE NOT NULL)"},
        {"Preset_Recommendation_Names", "CREATE TABLE IF NOT EXISTS Preset_Recommendation_Names "
                                        "(key_id INTEGER PRIMARY KEY, file_path TEXT UNIQUE NOT NULL)"},
        // The product ids a preset file carries, one row each; rewritten with the preset's row.
        {"Preset_ProductIds", "CREATE TABLE IF NOT EXISTS Preset_ProductIds (key_id INTEGER NOT NULL PRIMARY KEY, "
                              "preset_key INTEGER NOT NULL, product_id INTEGER NOT NULL, "
                              "FOREIGN KEY (preset_key) REFERENCES Preset_Id(key_id), "
                              "CONSTRAINT uc_Preset_ProductIds UNIQUE (preset_key, product_id))"},
    };
    return tables;
}

// The statements name Preset_Id, Packs, Characteristics and Characteristics_Types, so those tables
// must exist before these run. They carry no IF NOT EXISTS, and SQLite reports an error for an
// index name that is already taken.
const std::vector<const char*>& Indexes()
{
    static const std::vector<const char*> indexes {
        "CREATE INDEX pid_instkey ON Preset_Id(instrument_key)",
        "CREATE INDEX pack_name ON Packs(name)",
        "CREATE INDEX charac_name ON Characteristics(name)",
        "CREATE INDEX pid_instkey1 ON Preset_Id(instrument_key_part1)",
        "CREATE INDEX pid_instkey2 ON Preset_Id(instrument_key_part2)",
        "CREATE INDEX charac_type_name ON Characteristics_Types(name)",
    };
    return indexes;
}

// Removes the opening words of the statement, then keeps what stands before the next space or
// bracket. CREATE INDEX pack_name ON Packs(name) gives pack_name. For an entry with two statements
// the name comes from the first.
std::string CreatedName(const char* sql)
{
    // A null pointer becomes empty text, which passes through the steps below and comes back as an
    // empty name.
    std::string text = sql != nullptr ? sql : "";
    // The leads follow the order of the words in a statement, since only the start of the text is
    // compared. A lead that does not match is skipped, as INDEX is for a table. The comparison is
    // exact, so a new statement needs these capitals and single spaces.
    for (const char* lead : {"CREATE ", "TABLE ", "INDEX ", "IF NOT EXISTS "})
        if (text.compare(0, std::char_traits<char>::length(lead), lead) == 0)
            text.erase(0, std::char_traits<char>::length(lead));
    return text.substr(0, text.find_first_of(" ("));
}

// Tests the name against the words collected from the table statements, first exactly and then
// without regard to case. SQLite can bind values as parameters but not names, so
// SmartFilledController::Init passes its table and column names through here before they become
// part of a query.
bool IsSchemaIdentifier(const char* name)
{
    // The set is filled by a lambda that runs once, on the first call; C++ makes other threads
    // wait until it is done.
    static const std::set<std::string> names = [] {
        std::set<std::string> all;
        // Splits a statement into words of letters, digits and underscores. From "name TEXT NOT
        // NULL" it takes name, TEXT, NOT and NULL; the keywords are dropped further down.
        const auto add = [&](const std::string& sql) {
            std::string word;
            // A word is stored when the character after it is reached, so the added space makes
            // sure that a word at the very end of the text is stored too.
            for (const char c : sql + " ")
            {
                if (std::isalnum(static_cast<unsigned char>(c)) || c == '_')
                    word += c;
                else if (!word.empty())
                {
                    all.insert(word);
                    word.clear();
                }
            }
        };
        // The SQL is scanned, not the labels, so Playlist_Songs is known and Songs is not. A
        // keyword first used in a new statement has to join the list below, or it would count as a
        // name.
        for (const auto& table : Tables())
            add(table.sql);
        // Keywords of the statements are no identifiers.
        for (const char* keyword :
             {"CREATE", "TABLE",   "IF",   "NOT",     "EXISTS", "INTEGER", "TEXT",       "REAL",       "BLOB",
              "NULL",   "PRIMARY", "KEY",  "DEFAULT", "UNIQUE", "FOREIGN", "REFERENCES", "CONSTRAINT", "INSERT",
              "OR",     "IGNORE",  "INTO", "VALUES",  "0",      "1",       "10000",      "0.0",        "FFFFFF"})
            all.erase(keyword);
        return all;
    }();
    if (name == nullptr)
        return false;
    // The lookup settles names in their usual spelling without walking the set. An empty name
    // fails here and below, as no empty word is ever stored.
    if (names.count(name) != 0)
        return true;
    // SQLite compares identifiers without regard to case.
    return std::any_of(names.begin(), names.end(), [name](const std::string& known) {
        // The lengths are compared first so that std::equal, which takes its length from the
        // stored word, cannot read past the end of name. For preset_id against Preset_Id both are
        // 9 long and each pair of letters agrees once lowered.
        return known.size() == std::char_traits<char>::length(name) &&
               std::equal(known.begin(), known.end(), name, [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    });
}
} // namespace JuceVelmoraLib::PresetDatabaseSchema

#undef ZV_DEFAULT_VARIATION_KEY
#undef ZV_DEFAULT_FEATURED_INDEX
