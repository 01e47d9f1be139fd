// The model's rows on a real "db.db3": presets, taxonomy, list query pieces, status, featured presets,
// tags and playlists, and names typed by users that must never change what a statement does.
#include "DatabaseTestSupport.h"

#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"
#include "testkit/LogCapture.h"

#include <fstream>
#include <iterator>
#include <map>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;

namespace
{
// Gives each test its own temporary folder with a new "db.db3" in it and a model opened on that
// file, so tests share no rows. Tests call the model for the behaviour under test and go through
// Db() to set up or check rows directly in SQL.
class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PresetBrowserModelSeams seams;
        seams.libraryPath = dbtest::ShimPath();
        // The clock reads mNow at the moment of each call, not when the seams are built. A test
        // therefore moves time forward by changing mNow and never has to wait.
        seams.clock = [this] { return mNow; };
        mModel = std::make_unique<PresetBrowserModel>(Path(), std::vector<std::string> {"Zorvek"}, seams);
    }

    std::string Path() const { return (mDir.Path() / "db.db3").string(); }
    Database& Db() { return mModel->GetDatabase(); }
    // Builds only the path text. Tests that need a real file behind the row create its folder and
    // the file themselves.
    std::string Preset(const std::string& name) const { return (mDir.Path() / "Zorvek/User/Bank" / name).string(); }

    // Gives a complete user preset identity that differs only in name and pack, so a test changes
    // just the fields it is about. mIsFactory is not set here; tests for factory presets set it
    // themselves.
    PresetDataId Identity(const std::string& name, const std::string& pack = "Bank") const
    {
        PresetDataId id;
        id.mName = name;
        id.mPackName = pack;
        id.mInstrumentId = 87;
        id.mSoundDesigner = "Designer";
        id.mType = "Bass";
        id.mSubtype = "Sub Bass";
        id.mCharacteristics = {{"Styles", {"Dark"}}};
        return id;
    }

    testkit::TempDir mDir;
    // Expected time stamps in the tests are this value plus what the test added, such as
    // '1700000100' after mNow += 100.
    int64_t mNow = 1700000000;
    // Declared last so that it is destroyed first: the model goes while the folder of its database
    // and the mNow its clock reads still exist.
    std::unique_ptr<PresetBrowserModel> mModel;
};

// Joins the name and SQL of each schema object into one text, so that comparing two results shows
// a dropped, added or altered table or index. The coalesce is needed because automatic indexes
// have a NULL sql; NULL would swallow the name as well, and group_concat skips NULL.
std::string SchemaOf(Database& db)
{
    return db.ExecuteText("SELECT group_concat(name || ':' || coalesce(sql, ''), ';') FROM sqlite_master");
}
} // namespace

TEST_F(ModelTest, TypedNamesRoundTripAndChangeNoStatement)
{
    // Taken once the model has set up its tables and before the first typed name is used; the same
    // call at the end must give the same text.
    const std::string schema = SchemaOf(Db());
    testkit::LogCapture log("database debug\n");
    // The names cover quotes, statement separators, comment marks, the LIKE wildcards, the
    // backslash and a letter outside ASCII. "a_c" and "abc" belong together: an underscore taken
    // as a wildcard would let a search for the first find the second too.
    const std::vector<std::string> names = {
        "a'b", "x' OR '1'='1", "'; DROP TABLE Packs; --", "%", "_", "\\", "Dämon", "Rock'n'Roll", "a_c", "abc"};
    for (size_t i = 0; i < names.size(); ++i)
    {
        const std::string& name = names[i];
        SCOPED_TRACE(name);
        const int pack = mModel->GetOrAddPack(name, false);
        EXPECT_NE(pack, 0);
        EXPECT_EQ(mModel->GetPackKey(name, false), std::to_string(pack));
        // A pack is identified by its name and the factory flag together, so the user pack just
        // added is not found as a factory pack.
        EXPECT_EQ(mModel->GetPackKey(name, true), "");
        mModel->AddTag(name, name + " shown", static_cast<int>(i), true, "FFFFFF");
        EXPECT_FALSE(mModel->GetTagKey(name).empty());
        EXPECT_EQ(mModel->GetTagNameFromDisplayName(name + " shown"), name);
        mModel->AddPlaylist(name, "87", static_cast<int>(i));
        EXPECT_FALSE(mModel->GetPlaylistKey(name, "87").empty());
        mModel->AddPlaylistSong(mModel->GetPlaylistKey(name, "87"), name, 0);
        EXPECT_TRUE(mModel->GetPlaylistSongKey(name, "87", name));

        // The row starts under a harmless path and gets the odd name through RenamePreset, so the
        // name also passes through the rename statement. The number in the path keeps the rows
        // apart, since a second save to one path would update the same row.
        const std::string first = Preset("p" + std::to_string(i));
        const int key = mModel->AddOrUpdatePreset(Identity("temp"), first, 1);
        ASSERT_NE(key, 0);
        const std::string renamed = Preset(name);
        mModel->RenamePreset(first, name, renamed);
        // The rename changes name and path but keeps the key, so rows elsewhere that refer to the
        // preset stay attached to it.
        EXPECT_EQ(mModel->GetPresetKey(renamed), std::to_string(key));
        EXPECT_EQ(Db().ExecuteText(SqlText("SELECT name FROM Preset_Id WHERE key_id = ?", {int64_t(key)})), name);
        EXPECT_TRUE(mModel->PresetNameExists(name));
        EXPECT_TRUE(mModel->PackNameExists(name));
    }
    // A row without a file does not take its name.
    const int key = mModel->AddOrUpdatePreset(Identity("temp"), Preset("pathless"), 1);
    // Name and path are set directly in SQL to make a row that has a name but an empty path.
    Db().Execute(SqlText("UPDATE Preset_Id SET name = 'Pathless', file_path = '' WHERE key_id = ?", {int64_t(key)}));
    EXPECT_FALSE(mModel->PresetNameExists("Pathless"));
    // The search rank matches each word literally, wildcards and escape character included.
    const auto ranked = [&](const std::string& word) {
        std::vector<std::string> found;
        Db().Execute(SqlText("SELECT name FROM (SELECT pi.name") + PresetBrowserModel::BuildSearchRankColumn(word) +
                         " FROM Preset_Id pi) WHERE search_found = 1 ORDER BY name",
                     Database::NameListCallback, &found);
        return found;
    };
    // The underscore is escaped in the pattern, so "abc" is not found although it has one
    // character between a and c.
    EXPECT_EQ(ranked("a_c"), std::vector<std::string>({"a_c"}));
    EXPECT_EQ(ranked("%"), std::vector<std::string>({"%"}));
    EXPECT_EQ(ranked("\\"), std::vector<std::string>({"\\"}));
    // Case is ignored: the word is typed in capitals, and the stored name comes back in its own
    // spelling.
    EXPECT_EQ(ranked("ROCK'N"), std::vector<std::string>({"Rock'n'Roll"}));
    EXPECT_EQ(ranked("x' or '1'='1"), std::vector<std::string>({"x' OR '1'='1"}));

    EXPECT_EQ(SchemaOf(Db()), schema);
    // The ten typed names give one pack each, and Identity adds "Bank" once however many presets
    // use it, so 11 rows are expected.
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Packs"), static_cast<int>(names.size()) + 1);
    for (const auto& line : log.Lines())
    {
        // Debug lines may carry the values of a statement. Lines of the other levels must not
        // repeat what a user typed, which the loop below checks for four of the names.
        if (line.level == "debug")
            continue;
        for (const char* value : {"Dämon", "Rock'n'Roll", "DROP TABLE Packs", "OR '1'='1"})
            EXPECT_EQ(line.message.find(value), std::string::npos) << line.level << ": " << line.message;
    }
}

TEST_F(ModelTest, SavingAnIndexedPresetUpdatesItsRowInPlace)
{
    const std::string path = Preset("Acid");
    PresetDataId id = Identity("Acid");
    // "Old" is there to vanish: the second save brings metadata without it.
    id.mMetadata = {{"Mood", "dark"}, {"Old", "x"}};
    const int key = mModel->AddOrUpdatePreset(id, path, 10);
    ASSERT_NE(key, 0);
    const std::string keyText = std::to_string(key);
    mModel->LinkPresetToCharacteristics(id.mCharacteristics, keyText, mModel->GetCharacteristics());
    // Hiding is set outside the save, to show that a later save leaves this column alone.
    Db().Execute(SqlText("UPDATE Preset_Id SET hide_in_browser = 1 WHERE key_id = ?", {int64_t(key)}));

    id.mFavorite = true;
    id.mMetadata = {{"Mood", "bright"}};
    id.mSubtype = "";
    // The file path decides which row is meant, so saving to the same path again returns the same
    // key and adds no row.
    EXPECT_EQ(mModel->AddOrUpdatePreset(id, path, 20), key);
    // Favorite takes its new value 1, the hidden flag keeps the 1 set by hand, and the time
    // becomes 20, the last argument of the second save.
    EXPECT_EQ(Db().ExecuteText("SELECT favorite || '/' || hide_in_browser || '/' || time_last_save FROM Preset_Id"),
              "1/1/20");
    // Metadata is replaced as a whole and not merged: "Mood" has the new value and "Old" is gone.
    EXPECT_EQ(Db().ExecuteText("SELECT group_concat(name || '=' || value) FROM Preset_Metadata"), "Mood=bright");
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Preset_Id"), 1);
    // A type without a subtype gets the subtype row with the empty name under its type.
    EXPECT_EQ(Db().ExecuteText("SELECT st.name || '|' FROM Preset_Id pi JOIN Subtypes_V2 st ON st.key_id = "
                               "pi.subtype_v2"),
              "|");
    // The second save did not link characteristics again, so this one row is the link made after
    // the first save.
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Preset_Characteristics"), 1);

    // Hidden presets (playlist copies) never count as taken names.
    EXPECT_FALSE(mModel->IsPresetNameTaken(id, false));
    Db().Execute(SqlText("UPDATE Preset_Id SET hide_in_browser = 0 WHERE key_id = ?", {int64_t(key)}));
    EXPECT_TRUE(mModel->IsPresetNameTaken(id, true));
    EXPECT_EQ(mModel->GetPresetFilePath(id, true), path);
    // With a playlist preset number set, the lookup that found this row a line earlier returns an
    // empty path.
    PresetDataId copy = id;
    copy.mPlaylistPreset = 3;
    EXPECT_EQ(mModel->GetPresetFilePath(copy, true), "");

    // Unknown characteristics stop the linking with one line.
    testkit::LogCapture log("database debug\n");
    mModel->LinkPresetToCharacteristics({{"Genres", {"Nope"}}}, keyText, mModel->GetCharacteristics());
    EXPECT_EQ(log.Starting("Some characteristics are missing in the database").size(), 1u);
    // Linking removes the earlier links before it adds new ones, so when a name is unknown the
    // preset ends up with none rather than with its old "Dark" link.
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Preset_Characteristics"), 0);

    mModel->SetFavoriteForKeys({keyText}, false);
    EXPECT_EQ(Db().ExecuteInt("SELECT favorite FROM Preset_Id"), 0);
    mModel->SetFavoriteInDatabase(keyText, true);
    EXPECT_EQ(Db().ExecuteInt("SELECT favorite FROM Preset_Id"), 1);
    mModel->SetFavoriteForKeys({keyText, "1 OR 1=1"}, false); // a bad key runs nothing
    // Still 1: one key that is not a number stops the whole list, so the valid key beside it is
    // not changed either.
    EXPECT_EQ(Db().ExecuteInt("SELECT favorite FROM Preset_Id"), 1);

    mModel->ReplacePresetProductIds(keyText, {5, 5, 12});
    // The repeated 5 is stored once, so three given ids make two rows.
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Preset_ProductIds"), 2);
    mModel->DeletePresetRows(keyText, true);
    // Deleting a preset must also clear the tables that refer to its key; rows left there would
    // point to a preset that no longer exists.
    for (const char* table :
         {"Preset_Id", "Preset_Metadata", "Preset_Characteristics", "Preset_ProductIds", "Preset_Tags_V2"})
        EXPECT_EQ(Db().ExecuteInt(std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
}

TEST_F(ModelTest, ARootReachedThroughALinkKeepsOneKeyPerFile)
{
    testkit::TempDir other;
    // The link gives the model's folder a second name, so one file can be reached through two
    // different path texts.
    fs::create_symlink(mDir.Path(), other.Path() / "link");
    const std::string real = Preset("Linked");
    fs::create_directories(fs::path(real).parent_path());
    std::ofstream(real) << "x";
    const std::string viaLink = (other.Path() / "link/Zorvek/User/Bank/Linked").string();

    const int key = mModel->AddOrUpdatePreset(Identity("Linked"), real, 1);
    // Both spellings lead to one stored path, so the save through the link updates the existing
    // row instead of indexing the file twice.
    EXPECT_EQ(mModel->AddOrUpdatePreset(Identity("Linked"), viaLink, 2), key);
    EXPECT_EQ(mModel->GetPresetKey(viaLink), std::to_string(key));
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Preset_Id"), 1);
    // The root is cut off after the link is resolved, and the rest keeps its leading separator.
    EXPECT_EQ(mModel->GetRelativePresetPath(viaLink), "/Zorvek/User/Bank/Linked");

    testkit::LogCapture log("database debug\n");
    const std::string outside = (other.Path() / "elsewhere.zvp").string();
    // A path outside the root has no relative form, so it comes back whole in comparable form, and
    // the log says so.
    EXPECT_EQ(mModel->GetRelativePresetPath(outside), MakeComparablePath(outside, false));
    EXPECT_TRUE(log.Contains("Preset path outside the preset root kept whole: "));
    // A sibling folder whose name starts like the root is outside it too.
    const std::string sibling = mDir.Path().string() + "x/y.zvp";
    EXPECT_EQ(mModel->GetRelativePresetPath(sibling), MakeComparablePath(sibling, false));
    // A drive letter is raised to upper case, so "c:" and "C:" give the same comparable path.
    EXPECT_EQ(MakeComparablePath("c:/x/y", false).substr(0, 2), "C:");
}

TEST_F(ModelTest, TaxonomyRowsAndTheirKeys)
{
    const int user = mModel->GetOrAddPack("Bank", false);
    const int factory = mModel->GetOrAddPack("Bank", true);
    // The same name may exist once as a user pack and once as a factory pack, each with its own
    // key.
    EXPECT_NE(user, factory);
    // An empty name has no row, and 0 stands for that. Callers can therefore tell "none" from a
    // real key.
    EXPECT_EQ(mModel->GetOrAddPack("", true), 0);
    EXPECT_EQ(mModel->GetOrAddType(""), 0);
    const int type = mModel->GetOrAddType("Qu'ote");
    EXPECT_EQ(mModel->GetOrAddType("Qu'ote"), type);

    // An unknown type stores no subtype.
    EXPECT_EQ(mModel->GetOrAddSubtype("Sub", "Unknown"), 0);
    // One unknown type keeps the whole batch out. "A" is not stored here although its type
    // "Qu'ote" exists, so the count stays 0; the later call, where both types are known, stores
    // both.
    mModel->AddSubtypes({{"A", "Qu'ote"}, {"B", "Unknown"}});
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Subtypes_V2"), 0);
    mModel->AddTypes({"Bass"});
    mModel->AddSubtypes({{"A", "Qu'ote"}, {"Sub Bass", "Bass"}});
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Subtypes_V2"), 2);
    EXPECT_FALSE(mModel->GetSubtypeKey("Sub Bass", "Bass").empty());
    // Only "A" and "Sub Bass" are in Subtypes_V2 at this point, so these five names do not come
    // from that table. They are returned in alphabetical order.
    EXPECT_EQ(mModel->GetSubtypeNames("Bass", 87),
              std::vector<std::string>({"Bass Line", "Hard Bass", "Plucked Bass", "Soft Bass", "Sub Bass"}));
    EXPECT_TRUE(mModel->GetSubtypeNames("Nothing", 87).empty());

    // Variations: record 0 lists one value; other instruments use index 0.
    EXPECT_EQ(mModel->GetOrAddVariation(5, 87, true), 0);
    const int variation = mModel->GetOrAddVariation(5, 87, false);
    EXPECT_NE(variation, 0);
    EXPECT_EQ(mModel->GetOrAddVariation(0, 87, true), variation);
    EXPECT_EQ(mModel->GetOrAddVariation(1, 0, false), 1);

    // RegisterInstruments leaves a row that already exists as it is, so the changed name stays.
    // AddInstrument writes the row again and restores the name.
    Db().Execute("UPDATE Instruments SET display_name = 'Changed' WHERE key_id = 87");
    mModel->RegisterInstruments({87, 60});
    EXPECT_EQ(Db().ExecuteText("SELECT display_name FROM Instruments WHERE key_id = 87"), "Changed");
    mModel->AddInstrument(87);
    EXPECT_EQ(Db().ExecuteText("SELECT display_name FROM Instruments WHERE key_id = 87"), "Zorvek");
    // Instrument 99 has no row, so this variation refers to nothing, and registering instruments
    // removes such variations.
    Db().Execute("INSERT INTO Variations (name, instrument_id) VALUES ('orphan', 99)");
    mModel->RegisterInstruments({60});
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Variations WHERE instrument_id NOT IN (SELECT key_id FROM "
                              "Instruments)"),
              0);

    mModel->AddArtists({"Someone"});
    // Adding artists also makes the row with the empty name, which presets without an artist can
    // refer to.
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Artists WHERE name = ''"), 1);
    mModel->AddCharacteristics({{"Styles", {}}, {"Genres", {}}});
    // A characteristics type without values is not stored, so two types with empty lists leave the
    // table empty.
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Characteristics_Types"), 0);
    mModel->AddCharacteristics({{"Styles", {"Dark", "Warm"}}, {"Genres", {"Techno"}}});
    const TaxonomyCache cache = mModel->LoadTaxonomyCache();
    // Packs are cached under name and factory flag together, just as they are told apart in the
    // table.
    EXPECT_EQ(cache.packs.at({"Bank", true}), factory);
    EXPECT_EQ(cache.types.at("Qu'ote"), type);
    EXPECT_EQ(cache.characteristics.size(), 3u);
    EXPECT_EQ(cache.artists.count(""), 1u);

    // A NULL reference does not keep every row; names outside the schema run nothing.
    Db().Execute(SqlText("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                         "time_last_save) VALUES ('p', 87, 0, ?, '/a', '0')",
                         {int64_t(user)}));
    // In SQL, NOT IN over a list that holds a NULL is never true, so a plain statement would
    // delete nothing once this row exists. The three characteristics must still go.
    Db().Execute("INSERT INTO Preset_Characteristics (preset_key, characteristic_key) VALUES (1, NULL)");
    mModel->DeleteUnreferencedRows("Characteristics", "characteristic_key", "Preset_Characteristics");
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Characteristics"), 0);
    testkit::LogCapture log("database debug\n");
    // Table and column names cannot be bound as values, so they are checked against the schema
    // before they go into the statement. A text that is no such name is logged, and nothing runs.
    mModel->DeleteUnreferencedRows("Packs; DROP TABLE Packs", "pack", "Preset_Id");
    EXPECT_TRUE(log.Contains("DeleteUnreferencedRows: not a name of the schema: "));
    mModel->DeleteUnreferencedRows("Packs", "pack", "Preset_Id");
    // The inserted preset refers to the user pack "Bank", so that one stays, and the factory pack
    // of the same name goes.
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Packs"), 1);
}

TEST_F(ModelTest, AKeyBeyondAnIntEndsItsTableReadAndKeepsTheRowsBefore)
{
    // 3000000000 is above 2147483647, the largest value of a 32-bit int, while SQLite keeps keys
    // in 64 bits. The small key comes first, so there is a row to keep before the read ends.
    Db().Execute("INSERT INTO Sound_Designers (key_id, name) VALUES (7, 'Small'), (3000000000, 'Huge')");
    Db().Execute("INSERT INTO Characteristics_Types (key_id, name) VALUES (1, 'Styles')");
    Db().Execute("INSERT INTO Characteristics (key_id, name, type_key) VALUES (5, 'Dark', 1), (4000000000, 'Warm', 1)");
    testkit::LogCapture log("database debug\n");
    const TaxonomyCache cache = mModel->LoadTaxonomyCache();
    EXPECT_EQ(cache.soundDesigners.at("Small"), 7);
    EXPECT_EQ(cache.soundDesigners.count("Huge"), 0u);
    // Both tables hold a key that is too large, and both still deliver their first row. The failed
    // read of one table does not stop the read of the other.
    EXPECT_EQ(cache.characteristics.at({"Dark", "Styles"}), 5);
    EXPECT_EQ(cache.characteristics.count({"Warm", "Styles"}), 0u);
    EXPECT_TRUE(log.Contains("[execute] PREVIOUS CMD THROW"));
}

TEST(PresetListQueries, InstrumentConditionsSortsAndRows)
{
    // prefix is the WITH clause that goes in front of the SELECT, and condition is the part for
    // its WHERE. They belong together, because the condition names the lists that the prefix
    // defines.
    struct Case
    {
        std::vector<std::string> keys;
        bool ignoreReplaced;
        const char* prefix;
        const char* condition;
    };
    // Key 26 also requires pi.mode=1, while 3 and 4 are matched by key alone and are dropped when
    // ignoreReplaced is true. If nothing is left, as for {"3"} with true, the condition is (0=0),
    // which holds for each row. The number of keys given decides the form: {"26", "3"} with true
    // uses a list although only 26 remains in it.
    const Case cases[] = {
        {{}, false, "", "(0=0)"},
        {{"3"}, true, "", "(0=0)"},
        {{"3", "4"}, true, "", "(0=0)"},
        {{"3"}, false, "", "(pi.instrument_key=3)"},
        {{"26"}, false, "", "(pi.mode=1 AND pi.instrument_key=26)"},
        {{"3", "4"}, false, "WITH insts_any AS (VALUES (3),(4)) ", "(( (pi.instrument_key IN insts_any) ))"},
        {{"26", "3"},
         true,
         "WITH insts_multi AS (VALUES (26)) ",
         "(( (pi.mode=1 AND pi.instrument_key IN insts_multi) ))"},
        {{"26", "3"},
         false,
         "WITH insts_any AS (VALUES (3)) , insts_multi AS (VALUES (26)) ",
         "(( (pi.instrument_key IN insts_any) OR (pi.mode=1 AND pi.instrument_key IN insts_multi) ))"},
    };
    for (const auto& c : cases)
    {
        const auto [prefix, condition] = PresetBrowserModel::BuildInstrumentCondition(c.keys, c.ignoreReplaced);
        EXPECT_EQ(prefix, c.prefix);
        EXPECT_EQ(condition, c.condition);
    }
    // The keys are written into the SQL text itself, so a key that is not a number has to end in
    // an exception instead of reaching the statement.
    EXPECT_THROW(PresetBrowserModel::BuildInstrumentCondition({"x"}, false), std::invalid_argument);

    // A sort over two columns repeats the direction for each of them; a single DESC at the end
    // would apply to the last column only.
    EXPECT_EQ(PresetBrowserModel::GetSortColumn(2, true), "LOWER(t.name) DESC , LOWER(st.name) DESC ");
    EXPECT_EQ(PresetBrowserModel::GetSortColumn(5, false),
              "(CASE WHEN pi.tonarium_factory > 0 THEN LOWER('Tonarium Factory') ELSE LOWER(p.name) END) ASC ");
    // A column number without a sort gives an empty text, not an error.
    EXPECT_EQ(PresetBrowserModel::GetSortColumn(9, false), "");
    EXPECT_EQ(PresetBrowserModel::BuildOrderByClause(true, false, 1, false, 0, false, true),
              " ORDER BY LOWER(pi.name) ASC ");
    // The pair 1, false gives the name in ascending order, and the pair 3, true adds the designer
    // in descending order behind it. In the call above, the second pair starts with 0 and adds
    // nothing. The name and designer sorts stand last, so they only order rows that are equal in
    // the terms before them.
    EXPECT_EQ(PresetBrowserModel::BuildOrderByClause(true, true, 1, false, 3, true, true),
              " ORDER BY is_allowed.value DESC,  cast(search_found as text) ASC,  favorite DESC, f.featured_idx DESC, "
              "LOWER(pi.name) ASC , LOWER(sd.name) DESC ");
    EXPECT_EQ(PresetBrowserModel::BuildSearchRankColumn("").sql, "");
    // The word is put in lower case, its underscore is escaped and percent signs go around it. The
    // quote stays single, because the pattern is a bound value and not part of the SQL text.
    EXPECT_EQ(PresetBrowserModel::BuildSearchRankColumn("O'K_").values.front(), SqlValue(std::string("%o'k\\_%")));

    SqlText where;
    // An empty condition adds nothing, not even WHERE. The first real one therefore starts the
    // clause, and later ones join with AND, their values following in the order of the question
    // marks.
    PresetBrowserModel::AppendCondition(where, SqlText(""));
    PresetBrowserModel::AppendCondition(where, SqlText("a = ?", {int64_t(1)}));
    PresetBrowserModel::AppendCondition(where, SqlText("b = ?", {std::string("x")}));
    EXPECT_EQ(where.sql, " WHERE a = ? AND b = ?");
    EXPECT_EQ(where.values.size(), 2u);
}

TEST_F(ModelTest, ListRowsOfEveryWidthReadSafely)
{
    // Each column holds its own index as text, so a value found in a field shows which column it
    // was read from: key 4 comes from column 4.
    std::vector<std::string> texts(29);
    for (size_t i = 0; i < texts.size(); ++i)
        texts[i] = std::to_string(i);
    texts[12] = "1";
    texts[26] = "Artist";
    std::vector<char*> row;
    // The row holds pointers into texts, so texts must not grow or change its strings' storage
    // from here on.
    for (auto& t : texts)
        row.push_back(t.data());
    row[15] = nullptr; // not featured
    // The widths run from one below to one above the accepted range of 26 to 29.
    for (const int width : {25, 26, 27, 28, 29, 30})
    {
        mModel->ClearPresetList();
        std::vector<char*> cut(row.begin(), row.begin() + std::min<int>(width, 29));
        // Only 29 texts exist, so width 30 gets a null pointer as its last column instead of
        // reading past the end of the row.
        cut.resize(static_cast<size_t>(width), nullptr);
        PresetBrowserModel::ReadPresetListRow(mModel.get(), width, cut.data(), cut.data());
        // A row of any other width is dropped whole, so no column is read that the row does not
        // have.
        const bool taken = width >= 26 && width <= 29;
        ASSERT_EQ(mModel->GetResultList().size(), taken ? 1u : 0u) << width;
        if (!taken)
            continue;
        const PresetListEntry& entry = mModel->GetResultList().front();
        EXPECT_EQ(entry.mId.mName, "1");
        EXPECT_EQ(entry.mKey, 4);
        EXPECT_TRUE(entry.mId.mFavorite);
        EXPECT_FALSE(entry.mFeatured);
        // The artist is in column 26, which a row of 26 columns, numbered 0 to 25, does not reach;
        // it then reads as empty.
        EXPECT_EQ(entry.mId.mArtist, width == 26 ? "" : "Artist");
    }
    // Without a model there is no list to add to; the call only has to return.
    PresetBrowserModel::ReadPresetListRow(nullptr, 27, row.data(), row.data());

    std::vector<PresetDataId> records;
    // A row of five columns still makes a record: the designer comes from column 4, and fields
    // whose columns are absent keep their empty or zero value.
    std::vector<char*> shortRow(row.begin(), row.begin() + 5);
    AppendPresetRecordRow(&records, 5, shortRow.data(), shortRow.data());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].mSoundDesigner, "4");
    EXPECT_EQ(records[0].mInstrumentPart2, 0);

    PresetListEntry other;
    other.mId.mType = "Bass";
    other.mId.mSubtype = "Other";
    EXPECT_EQ(mModel->GetTypeDisplayText(other), "Other Bass");
    // The text follows the sort. With sort 2, which orders by type and then subtype, the type is
    // put first so that the rows read in the order they are sorted in.
    mModel->mSortKey = 2;
    EXPECT_EQ(mModel->GetTypeDisplayText(other), "Bass > Other");
}

TEST(PresetRecordRows, EveryColumnLandsInItsField)
{
    // The values stand in the column order ReadFromRow expects, and a column moved in the query
    // would land in another field. The "10" for the factory flag is chosen because it starts with
    // "1" and still must not count as true.
    std::vector<std::string> texts = {"99", "Name",       "87", "2.1", "Designer", "Bass",   "Pack", "1", "10", "Note",
                                      "1",  "1700000000", "4",  "1",   "Sub Bass", "Artist", "12",   "13"};
    std::vector<char*> row;
    for (std::string& text : texts)
        row.push_back(text.data());
    PresetDataId id;
    id.ReadFromRow(static_cast<int>(row.size()), row.data());
    EXPECT_EQ(id.mName, "Name");
    EXPECT_EQ(id.mInstrumentId, 87);
    EXPECT_EQ(id.mInstrumentVersion, "2.1");
    EXPECT_EQ(id.mSoundDesigner, "Designer");
    EXPECT_EQ(id.mType, "Bass");
    EXPECT_EQ(id.mPackName, "Pack");
    EXPECT_TRUE(id.mFavorite);
    // Only the exact text "1" is true.
    EXPECT_FALSE(id.mIsFactory);
    EXPECT_EQ(id.mComment, "Note");
    EXPECT_EQ(id.mMode, 1);
    EXPECT_EQ(id.mSaveTime, 1700000000u);
    EXPECT_EQ(id.mVariationIndex, 4);
    // The hidden value is its own field: the conversion flag stays clear.
    EXPECT_EQ(id.mHiddenInBrowser, 1);
    EXPECT_FALSE(id.mRuntimeFlag2);
    EXPECT_EQ(id.mSubtype, "Sub Bass");
    EXPECT_EQ(id.mArtist, "Artist");
    EXPECT_EQ(id.mInstrumentPart1, 12);
    EXPECT_EQ(id.mInstrumentPart2, 13);

    // NULL values read as empty text or 0.
    std::vector<char*> nulls(18, nullptr);
    // The same record is read again on purpose: its fields are filled from the first row, so a
    // NULL has to overwrite the old value and not just be skipped.
    id.ReadFromRow(18, nulls.data());
    EXPECT_EQ(id.mName, "");
    EXPECT_EQ(id.mInstrumentId, 0);
    EXPECT_FALSE(id.mFavorite);
    EXPECT_EQ(id.mSaveTime, 0u);
    EXPECT_EQ(id.mVariationIndex, 0);
    EXPECT_EQ(id.mInstrumentPart2, 0);
}

TEST(PresetListRows, AssignedValuesLandInTheirFields)
{
    PresetListEntry row;
    // Many arguments in a row have the same type, so the compiler would accept two of them
    // swapped. The texts all differ, and so do the numbers, which makes a swap show up in the
    // comparisons below.
    row.Assign("Pack", "Name", "Type", "Designer", 2, 87, 60, 61, 3, 4, "1.1", "1.2", "1.3", true, false, true, 5, 42,
               "/p/f", "Sub", true, "Artist");
    const PresetDataId& id = row.mId;
    EXPECT_EQ(
        std::vector<std::string>({id.mPackName, id.mName, id.mType, id.mSoundDesigner, id.mInstrumentVersion,
                                  id.mInstrumentVersionPart1, id.mInstrumentVersionPart2, row.mFilePath, id.mSubtype,
                                  id.mArtist}),
        std::vector<std::string>({"Pack", "Name", "Type", "Designer", "1.1", "1.2", "1.3", "/p/f", "Sub", "Artist"}));
    // The fields are gathered into one list of int64_t, so values of different integer types are
    // compared in a single step.
    EXPECT_EQ(std::vector<int64_t>({id.mMode, id.mInstrumentId, id.mInstrumentPart1, id.mInstrumentPart2,
                                    id.mVariationIndexPart1, id.mVariationIndexPart2, id.mVariationIndex, row.mKey}),
              std::vector<int64_t>({2, 87, 60, 61, 3, 4, 5, 42}));
    EXPECT_EQ(std::vector<bool>({id.mFavorite, id.mIsFactory, row.mHostFactory, row.mFeatured}),
              std::vector<bool>({true, false, true, true}));
}

TEST_F(ModelTest, TheResultListKeepsItsCurrentAndHighlightedRows)
{
    // This is the model's own list, taken by reference: rows added or removed here are what the
    // selection calls below work on.
    auto& list = mModel->GetResultList();
    for (const char* path : {"/a", "", "/c"})
    {
        PresetListEntry entry;
        entry.mId.mName = path;
        entry.mId.mPackName = "P";
        entry.mId.mInstrumentId = 87;
        entry.mFilePath = path;
        list.push_back(entry);
    }
    // Positions outside the list, here -1 and 3, are skipped, and the rest come back in the order
    // asked for, not in list order.
    EXPECT_EQ(mModel->GetFilePathsAt({-1, 2, 3, 0}), std::vector<std::string>({"/c", "/a"}));
    mModel->SelectNextFrom(1);
    EXPECT_EQ(mModel->GetCurrentIndex(), 2);
    // The step starts at the given position and not at the current one: the current index is 2,
    // and the result is 0, the row before 1.
    mModel->SelectPreviousFrom(1);
    EXPECT_EQ(mModel->GetCurrentIndex(), 0);
    EXPECT_EQ(mModel->ApplyPendingIndex(), 0);
    mModel->SetHighlightedIndex(7);
    // Position 7 is outside the list, so nothing is applied: the call returns -1, and the current
    // row stays 0.
    EXPECT_EQ(mModel->ApplyPendingIndex(), -1);
    EXPECT_EQ(mModel->GetCurrentIndex(), 0);
    mModel->SetHighlightedIndex(2);
    EXPECT_EQ(mModel->ApplyPendingIndex(), 2);
    EXPECT_EQ(mModel->GetCurrentPath(), "/c");
    PresetDataId wanted;
    wanted.mName = "/c";
    wanted.mPackName = "P";
    // The rows carry instrument 87 and the wanted record sets none, yet the row is found by its
    // name and pack.
    EXPECT_EQ(mModel->FindPresetIndex(wanted, 0), 2);
    list.resize(1);
    mModel->SelectNextFrom(1);
    // The list now has one row, so there is no next row and the index stays as it was. It is not
    // pulled back into the shorter list; a caller has to compare it with the size before using it.
    EXPECT_EQ(mModel->GetCurrentIndex(), 2);
    mModel->ClearCurrentPreset();
    EXPECT_EQ(mModel->GetCurrentIndex(), -1);
}

TEST_F(ModelTest, StatusFlagsSwapWithTheirTimes)
{
    std::string value;
    // Starts at a value other than 0 to show that reading an unknown status clears the stamp and
    // does not leave the caller's old value in place.
    uint64_t stamp = 5;
    EXPECT_EQ(mModel->GetStatus("Never", value, stamp), 0);
    EXPECT_EQ(value, "");
    EXPECT_EQ(stamp, 0u);

    // swap carries the new value in and the previous value out. Nothing was stored before, so the
    // first exchange returns an empty text and time 0.
    std::string swap = "1";
    EXPECT_EQ(mModel->ExchangeUpdateStatus(swap, stamp), 0);
    EXPECT_EQ(swap, "");
    EXPECT_EQ(stamp, 0u);
    mNow += 40;
    swap = "0";
    EXPECT_EQ(mModel->ExchangeUpdateStatus(swap, stamp), 0);
    EXPECT_EQ(swap, "1");
    // The returned time belongs to the previous value: it is when "1" was stored, not the present
    // time, which is 40 seconds later. A caller can tell from it how old the earlier flag is.
    EXPECT_EQ(stamp, 1700000000u);
    mModel->SetStatus("UpdateCounter", "1");
    // Setting a status again replaces its row, which is why the count below finds one row for this
    // name.
    mModel->SetStatus("UpdateCounter", "x'y");
    EXPECT_EQ(mModel->GetStatus("UpdateCounter", value, stamp), 0);
    EXPECT_EQ(value, "x'y");
    // The two flags written here, beside the preset root the model keeps.
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Status WHERE name <> 'PresetRoot'"), 2);
}

// The rows of a data folder copied or moved whole name the folder the database is now opened in, with their keys;
// rows outside the old folder, and those of a database that kept no root (an older one), stay as they are.
TEST_F(ModelTest, RowsFollowTheirDataFolderWhenItIsCopiedOrMoved)
{
    // Writes the row directly, so the path is stored exactly as given and no preset file is
    // created.
    const auto row = [&](const std::string& path) {
        Db().Execute(SqlText("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                             "time_last_save) VALUES ('p', 87, 0, 0, ?, '0')",
                             {path}));
    };
    const std::string first = MakeComparablePath(mDir.Path(), true);
    row(first + "/Zorvek/User/Bank/Mine1");
    row("/elsewhere/Zorvek/User/Bank/Mine2");
    // A scan of the copy made a row for the same file before this opening.
    testkit::TempDir other;
    // The new folder has a letter outside ASCII in its name, given as UTF-8 bytes, so replacing
    // the old folder in the paths must also work where bytes and characters differ in number.
    const fs::path copy = other.Path() / "Pr\xc3\xa9sets";
    std::string value;
    uint64_t stamp = 0;
    ASSERT_EQ(mModel->GetStatus("PresetRoot", value, stamp), 0);
    EXPECT_EQ(value, first);
    const std::string key = Db().ExecuteText(
        "SELECT key_id FROM Preset_Id WHERE name = 'p' AND file_path LIKE '%Mine1'");
    // The model is closed before the copy, so the copied files are those of a database nobody has
    // open.
    mModel.reset();
    fs::copy(mDir.Path(), copy, fs::copy_options::recursive);
    const std::string second = MakeComparablePath(copy, true);

    const auto paths = [](Database& db) {
        std::vector<std::string> names;
        db.Execute("SELECT file_path FROM Preset_Id ORDER BY file_path", Database::NameListCallback, &names);
        return names;
    };
    {
        // The block ends the life of this connection before the model opens the same file. Its row
        // already has the path that the moved row is about to take.
        PresetBrowserModelSeams seams;
        seams.libraryPath = dbtest::ShimPath();
        Database early((copy / "db.db3").string(), seams.libraryPath);
        ASSERT_EQ(early.Execute(SqlText("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                                        "time_last_save) VALUES ('scan', 87, 0, 0, ?, '0')",
                                        {second + "/Zorvek/User/Bank/Mine1"})),
                  0);
    }
    PresetBrowserModelSeams seams;
    seams.libraryPath = dbtest::ShimPath();
    // Opening is the step that does the work: it compares the stored PresetRoot with the folder
    // the database is now in and rewrites the paths below the old one.
    auto moved = std::make_unique<PresetBrowserModel>((copy / "db.db3").string(), std::vector<std::string> {"Zorvek"},
                                                      seams);
    Database& db = moved->GetDatabase();
    EXPECT_EQ(paths(db),
              (std::vector<std::string> {"/elsewhere/Zorvek/User/Bank/Mine2", second + "/Zorvek/User/Bank/Mine1"}));
    // The copied row wins over the scanned one, so the file keeps the key that other tables may
    // refer to.
    EXPECT_EQ(db.ExecuteText(
                  SqlText("SELECT key_id FROM Preset_Id WHERE file_path = ?", {second + "/Zorvek/User/Bank/Mine1"})),
              key);
    ASSERT_EQ(moved->GetStatus("PresetRoot", value, stamp), 0);
    EXPECT_EQ(value, second);

    // An older database, which kept no root, is read as before and keeps this folder from now on.
    db.Execute("DELETE FROM Status WHERE name = 'PresetRoot'");
    db.Execute(SqlText("UPDATE Preset_Id SET file_path = ? WHERE name = 'p' AND file_path LIKE '%Mine1'",
                       {first + "/Zorvek/User/Bank/Mine1"}));
    moved.reset();
    moved = std::make_unique<PresetBrowserModel>((copy / "db.db3").string(), std::vector<std::string> {"Zorvek"},
                                                 seams);
    // This test writes no preset files, so the copy has no "Mine1" to name. The row keeps its path
    // in the first folder, but the present folder is stored as the root.
    EXPECT_EQ(paths(moved->GetDatabase()),
              (std::vector<std::string> {"/elsewhere/Zorvek/User/Bank/Mine2", first + "/Zorvek/User/Bank/Mine1"}));
    ASSERT_EQ(moved->GetStatus("PresetRoot", value, stamp), 0);
    EXPECT_EQ(value, second);
}

// An older database, which kept no root, opened in a copy of its data folder while the first folder stays: the
// first folder is read from its user presets' rows, and each of its rows whose file the copy holds names the copy,
// with its key (a row a scan made there gives way). The bundle's factory rows and the rows whose file the copy
// lacks keep their paths.
TEST_F(ModelTest, AnOlderDatabaseInACopiedDataFolderNamesTheFilesOfTheCopy)
{
    testkit::TempDir bundleDir;
    // Creates the file with its folders and returns the path in comparable form, the form in which
    // the paths are compared and used as map keys further down.
    const auto write = [](const fs::path& path) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "x";
        return MakeComparablePath(path, true);
    };
    PresetDataId glow = Identity("Glow", "Factory");
    glow.mIsFactory = true;
    // One row for each outcome: a user file that the copy will have, one it will lack, a factory
    // file inside the data folder, and a factory file in a folder outside it. The last two have
    // the same identity and differ only in their path.
    const std::pair<std::string, PresetDataId> rows[] = {
        {write(mDir.Path() / "Zorvek/User/Bank/Mine1"), Identity("Mine1")},
        {write(mDir.Path() / "Zorvek/User/Bank/Kept"), Identity("Kept")},
        {write(mDir.Path() / "Zorvek/Factory/Factory/Glow"), glow},
        {write(bundleDir.Path() / "Zorvek/Factory/Factory/Glow"), glow},
    };
    std::map<std::string, int> keys;
    for (const auto& [path, id] : rows)
        keys[path] = mModel->AddOrUpdatePreset(id, path, 1);
    // Removing the stored root turns this into a database from before the root was kept.
    ASSERT_EQ(Db().Execute("DELETE FROM Status WHERE name = 'PresetRoot'"), 0);
    mModel.reset();

    testkit::TempDir other;
    const fs::path copy = other.Path() / "Presets";
    fs::copy(mDir.Path(), copy, fs::copy_options::recursive);
    // Takes this file out of the copy only; its row must then go on naming the first folder, where
    // the file still exists.
    fs::remove(copy / "Zorvek/User/Bank/Kept");
    const std::string first = MakeComparablePath(mDir.Path(), true);
    const std::string second = MakeComparablePath(copy, true);
    PresetBrowserModelSeams seams;
    seams.libraryPath = dbtest::ShimPath();
    {
        Database early((copy / "db.db3").string(), seams.libraryPath);
        ASSERT_EQ(early.Execute(SqlText("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                                        "time_last_save) VALUES ('scan', 87, 0, 0, ?, '0')",
                                        {second + "/Zorvek/User/Bank/Mine1"})),
                  0);
    }
    PresetBrowserModel moved((copy / "db.db3").string(), std::vector<std::string> {"Zorvek"}, seams);
    std::map<std::string, int> found;
    // The callback returns 0 for each row because any other value makes SQLite stop the query.
    moved.GetDatabase().Execute("SELECT file_path, key_id FROM Preset_Id", [&](int, char** values, char**) {
        found[values[0]] = std::stoi(values[1]);
        return 0;
    });
    const std::string bundleGlow = MakeComparablePath(bundleDir.Path() / "Zorvek/Factory/Factory/Glow", true);
    // Four rows and no more: comparing whole maps also shows that the scanned row is gone. The
    // factory file inside the data folder moves with it, while the one outside keeps its path, and
    // all four keep their first keys.
    const std::map<std::string, int> expected = {
        {second + "/Zorvek/User/Bank/Mine1", keys[first + "/Zorvek/User/Bank/Mine1"]},
        {first + "/Zorvek/User/Bank/Kept", keys[first + "/Zorvek/User/Bank/Kept"]},
        {second + "/Zorvek/Factory/Factory/Glow", keys[first + "/Zorvek/Factory/Factory/Glow"]},
        {bundleGlow, keys[bundleGlow]},
    };
    EXPECT_EQ(found, expected);
}

// The population's claim is read by every connection from the log; it writes nothing into the database file
// itself (a checkpoint would, after two syncs).
TEST_F(ModelTest, AClaimWritesOnlyTheLog)
{
    mModel->SetStatus("UpdateCounter", "0");
    // The checkpoint moves everything in the log into the database file and empties the log.
    // Without it, the comparison would start while earlier writes were still waiting to be moved.
    ASSERT_EQ(Db().wal_checkpoint_v2(Db().GetConnection(), nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr), 0);
    const auto readFile = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = readFile(Path());
    // Two failed reads would both give an empty text and compare as equal, so an empty file must
    // end the test here.
    ASSERT_FALSE(before.empty());
    std::string swap = "1";
    uint64_t stamp = 0;
    ASSERT_EQ(mModel->ExchangeUpdateStatus(swap, stamp), 0);
    EXPECT_EQ(readFile(Path()), before);

    PresetBrowserModelSeams seams;
    seams.libraryPath = dbtest::ShimPath();
    // Opened while mModel still holds its connection. Closing the last connection would move the
    // log into the file, and this check is about a second connection reading the claim from the
    // log.
    PresetBrowserModel other(Path(), std::vector<std::string> {"Zorvek"}, seams);
    std::string value;
    ASSERT_EQ(other.GetStatus("DBUpdate", value, stamp), 0);
    EXPECT_EQ(value, "1");
}

TEST_F(ModelTest, FeaturedPresetsFollowTheirFile)
{
    const std::string a = Preset("A");
    const std::string c = Preset("C");
    mModel->AddOrUpdatePreset(Identity("A"), a, 1);
    mModel->AddOrUpdatePreset(Identity("C"), c, 1);
    const auto featured = [&] {
        // The inner SELECT sorts the rows first, because group_concat joins them in the order they
        // arrive.
        return Db().ExecuteText("SELECT group_concat(featured_idx) FROM (SELECT featured_idx FROM Featured WHERE "
                                "instrument_key = 87 ORDER BY featured_idx)");
    };
    EXPECT_FALSE(mModel->LoadFeaturedPresets(87));
    // Three items are listed, and "B" is in the middle without a row in the database. The flag
    // text goes into the element of "B" only.
    const auto write = [&](const std::string& flag) {
        mDir.Write("Zorvek/presets.featured.xml",
                   "<featured><item path=\"/Zorvek/User/Bank/A\"/><item path=\"/Zorvek/User/Bank/B\"" + flag +
                       "/><item path=\"/Zorvek/User/Bank/C\"/></featured>");
    };
    for (const std::string& flag : {std::string(), std::string(" ignore-not-existing=\"true\"")})
    {
        testkit::LogCapture log("database debug\n");
        write(flag);
        EXPECT_TRUE(mModel->LoadFeaturedPresets(87));
        // The index is the position in the file counted from 1, so the missing "B" leaves a gap
        // and "C" keeps 3.
        EXPECT_EQ(featured(), "1,3");
        EXPECT_EQ(log.Starting("Preset " + mModel->GetPresetRoot().generic_string() +
                               "/Zorvek/User/Bank/B from presets.featured.xml not found in db.")
                      .size(),
                  flag.empty() ? 1u : 0u);
    }
    fs::remove(mDir.Path() / "Zorvek/presets.featured.xml");
    EXPECT_FALSE(mModel->LoadFeaturedPresets(87));
    // Without a file the call returns false and leaves the featured rows of the last successful
    // load in place.
    EXPECT_EQ(featured(), "1,3");
    mDir.Write("Zorvek/presets.featured.xml", "<featured><item/></featured>");
    EXPECT_FALSE(mModel->LoadFeaturedPresets(87));
    // A file that exists replaces the old rows even when none of its items can be used. Here the
    // item has no path, so the table ends up empty and the call returns false.
    EXPECT_EQ(featured(), "");
}

TEST_F(ModelTest, FeaturedPathsWithoutALeadingSeparatorJoinTheRootWithOne)
{
    mModel->AddOrUpdatePreset(Identity("A"), Preset("A"), 1);
    mModel->AddOrUpdatePreset(Identity("C"), Preset("C"), 1);
    testkit::LogCapture log("database debug\n");
    mDir.Write("Zorvek/presets.featured.xml",
               "<featured><item path=\"Zorvek/User/Bank/A\"/><item path=\"/Zorvek/User/Bank/C\"/></featured>");
    EXPECT_TRUE(mModel->LoadFeaturedPresets(87));
    // Both items are found, so the indexes have no gap: the path without a leading separator was
    // joined to the root as if it had one.
    EXPECT_EQ(Db().ExecuteText("SELECT group_concat(featured_idx) FROM (SELECT featured_idx FROM Featured WHERE "
                               "instrument_key = 87 ORDER BY featured_idx)"),
              "1,2");
    EXPECT_TRUE(log.Containing("not found in db").empty());
}

TEST_F(ModelTest, TagsAndPlaylists)
{
    mModel->AddTag("Red", "Red", 1, true, "E41D1D");
    mModel->AddTag("Mine", "My tag", 0, false, "123456");
    testkit::LogCapture log("database debug\n");
    mModel->AddTag("Mine", "Other", 2, true, "000000"); // a taken name fails, logged
    // 19 is SQLite's code for a violated constraint. The failed call adds no row, so two tags
    // remain.
    EXPECT_TRUE(log.Contains("[execute] query failed with error code 19"));
    ASSERT_EQ(mModel->GetTags(false).size(), 2u);
    // Tags come back by their index and not in the order they were added: "Mine" has 0 and "Red"
    // has 1.
    EXPECT_EQ(mModel->GetTags(false).front().name, "Mine");
    ASSERT_EQ(mModel->GetTags(true).size(), 1u);
    mModel->SetTagShownInMenu(mModel->GetTagKey("Mine"), true);
    EXPECT_EQ(mModel->GetTags(true).size(), 2u);
    mModel->UpdateTag(mModel->GetTagKey("Mine"), "Mine2", "My tag 2", 5, false, "654321");
    EXPECT_EQ(mModel->GetTagNameFromDisplayName("My tag 2"), "Mine2");

    const std::string path = Preset("Tagged");
    const int key = mModel->AddOrUpdatePreset(Identity("Tagged"), path, 1);
    Db().Execute(SqlText("INSERT INTO Preset_Tags_V2 (preset_key, tag_key, date_added) VALUES (?, ?, '0')",
                         {int64_t(key), int64_t(std::stoll(mModel->GetTagKey("Mine2")))}));
    EXPECT_EQ(mModel->GetPresetTagNames(path), std::vector<std::string>({"Mine2"}));
    // A path without a row adds nothing to the set and does not disturb the result for the other
    // path.
    EXPECT_EQ(mModel->GetTagNamesOfPresets({path, "/none"}), std::set<std::string>({"Mine2"}));
    EXPECT_TRUE(mModel->GetTagNamesOfPresets({}).empty());
    // Removes the user's tag although it was renamed and a preset carries it; "Red" stays.
    mModel->DeleteNonDefaultTags();
    ASSERT_EQ(mModel->GetTags(false).size(), 1u);
    EXPECT_EQ(mModel->GetTags(false).front().name, "Red");

    mModel->AddPlaylist("Live", "87", 3);
    // A second playlist with the same name and instrument is not added, and the first keeps its
    // index 3. The same name for instrument 60 is a playlist of its own.
    mModel->AddPlaylist("Live", "87", 9);
    mModel->AddPlaylist("Live", "60", 1);
    EXPECT_EQ(mModel->GetPlaylistNames("87"), std::vector<std::string>({"Live"}));
    EXPECT_EQ(Db().ExecuteInt("SELECT idx FROM Playlists_V2 WHERE instrument_key = 87"), 3);
    mNow += 100;
    // Only the name is given, so "Live" of both instruments gets the new time, 1700000000 plus
    // 100.
    mModel->TouchPlaylist("Live");
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Playlists_V2 WHERE last_change = '1700000100'"), 2);
    const std::string live = mModel->GetPlaylistKey("Live", "87");
    mModel->AddPlaylistSong(live, "Intro", 0);
    mModel->AddPlaylistSong(live, "Outro", 1);
    mModel->SetPlaylistSongIndex(live, "Intro", 4);
    mModel->RenamePlaylistSong(live, "Intro", "Outro"); // taken: fails
    mModel->RenamePlaylistSong(live, "Intro", "Opening");
    EXPECT_FALSE(mModel->GetSongKey(live, "Opening").empty());
    EXPECT_TRUE(mModel->GetPlaylistSongKey("Live", "87", "Opening"));
    // Songs belong to one playlist: "Live" of instrument 60 has the same name but not this song.
    EXPECT_FALSE(mModel->GetPlaylistSongKey("Live", "60", "Opening"));
    Db().Execute(
        SqlText("INSERT INTO Playlist_Presets (preset_key, playlist_key, song_key, uuid) VALUES (1, ?, 1, 'u')",
                {int64_t(std::stoll(live))}));
    // Deleting a playlist takes its songs and preset entries along, so nothing is left that refers
    // to its key.
    mModel->DeletePlaylist(live);
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Playlist_Songs"), 0);
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Playlist_Presets"), 0);
    EXPECT_EQ(mModel->GetPlaylistKey("Live", "87"), "");
    // An instrument key that is not a number finds nothing; its text does not widen the condition.
    EXPECT_EQ(mModel->GetPlaylistKey("Live", "87 OR 1=1"), "");
}

TEST_F(ModelTest, ThePresetManagersSeamFindsSavedRows)
{
    // The calls go through the interface, so the test covers the methods as a user of
    // IPresetDatabase reaches them. The rows are saved through the model itself.
    IPresetDatabase& seam = *mModel;
    // The folder is compared in its canonical form, because the temporary folder may itself be
    // reached through a link.
    EXPECT_EQ(seam.GetDatabaseFolder(), fs::canonical(mDir.Path()));
    const std::string path = Preset("Saved");
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
    PresetDataId id = Identity("Saved");
    EXPECT_GT(mModel->AddOrUpdatePreset(id, path, 1), 0);
    EXPECT_TRUE(seam.PresetExists(id, true));
    id.mIsFactory = true;
    // With true as the second argument the factory flag must match too, and the saved row is a
    // user preset. With false the flag is ignored, and the same row is found.
    EXPECT_FALSE(seam.PresetExists(id, true));
    EXPECT_TRUE(seam.PresetExists(id, false));
    EXPECT_EQ(seam.GetPresetFilePath(Identity("Saved")), fs::canonical(path).string());
    EXPECT_TRUE(seam.PackNameExists("Bank"));
    EXPECT_FALSE(seam.PresetNameExists("Other"));
}
