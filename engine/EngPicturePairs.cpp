/*
 * Stores the links a scan found between pictures in SQLite tables and gives them back to a later
 * scan with the same setting. Reading checks the setting first, then loads the known pictures and
 * the links, and forgets whole photos whose links do not hold together. Tables that cannot be read
 * are dropped and made again empty, which costs only a new comparison. Writing makes the tables if
 * needed and applies the setting and a scan's changes in one transaction. Between scans, triggers
 * on the pictures' table keep the known pictures in step with the rows, so the tables of pictures
 * must exist before these are made.
 */
#include "engine/EngPicturePairs.h"

#include "engine/EngSqlite.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace {

using EngSqlite::Connection;
using EngSqlite::Statement;

// The links by their rows, the smaller first; the known pictures with their
// photos; and one row of setting. None counts in the store's format: a store
// without them remembers no links. The triggers make a row's photo unknown
// when the pictures' table removes the row (a replace too, with recursive
// triggers on this connection) or gives its number to a new row (whoever
// removed it). Triggers of an older shape, which dropped only the row's own
// links, go.
constexpr char kCreateTables[] = R"sql(
    PRAGMA recursive_triggers = ON;
    DROP TRIGGER IF EXISTS picture_pairs_row_added;
    DROP TRIGGER IF EXISTS picture_pairs_row_gone;
    CREATE TABLE IF NOT EXISTS picture_pairs (
        first INTEGER NOT NULL,
        second INTEGER NOT NULL,
        distance REAL NOT NULL,
        histogram_first REAL NOT NULL,
        histogram_second REAL NOT NULL,
        PRIMARY KEY (first, second)
    ) WITHOUT ROWID;
    CREATE INDEX IF NOT EXISTS picture_pairs_by_second ON picture_pairs (second);
    CREATE TABLE IF NOT EXISTS paired_pictures (row INTEGER PRIMARY KEY, photo INTEGER NOT NULL);
    CREATE INDEX IF NOT EXISTS paired_pictures_by_photo ON paired_pictures (photo);
    CREATE TABLE IF NOT EXISTS picture_pairs_setting (
        id INTEGER PRIMARY KEY CHECK (id = 1),
        fingerprint INTEGER NOT NULL,
        fix_for_texts INTEGER NOT NULL,
        level REAL NOT NULL,
        threshold REAL NOT NULL,
        apart INTEGER NOT NULL
    );
    CREATE TRIGGER IF NOT EXISTS picture_photo_row_added AFTER INSERT ON pictures BEGIN
        DELETE FROM paired_pictures WHERE photo = (SELECT photo FROM paired_pictures WHERE row = NEW.rowid);
        DELETE FROM picture_pairs WHERE first = NEW.rowid OR second = NEW.rowid;
    END;
    CREATE TRIGGER IF NOT EXISTS picture_photo_row_gone AFTER DELETE ON pictures BEGIN
        DELETE FROM paired_pictures WHERE photo = (SELECT photo FROM paired_pictures WHERE row = OLD.rowid);
        DELETE FROM picture_pairs WHERE first = OLD.rowid OR second = OLD.rowid;
    END;
)sql";

// The triggers hang on the pictures' table, which stays, so dropping the other tables would not
// remove them; left behind, they would fail on each insert or delete there.
constexpr char kDropTables[] = "DROP TABLE IF EXISTS picture_pairs; DROP TABLE IF EXISTS paired_pictures; "
                               "DROP TABLE IF EXISTS picture_pairs_setting; "
                               "DROP TRIGGER IF EXISTS picture_photo_row_added; "
                               "DROP TRIGGER IF EXISTS picture_photo_row_gone";
constexpr char kSelectSetting[] =
    "SELECT fingerprint, fix_for_texts, level, threshold, apart FROM picture_pairs_setting";
// The order matters: photoOf() finds a row by binary search.
constexpr char kSelectKnown[] = "SELECT row, photo FROM paired_pictures ORDER BY row";
constexpr char kSelectPairs[] =
    "SELECT first, second, distance, histogram_first, histogram_second FROM picture_pairs";
// The fixed id 1 makes each write replace the one setting row instead of adding another.
constexpr char kReplaceSetting[] = "INSERT OR REPLACE INTO picture_pairs_setting (id, fingerprint, fix_for_texts, "
                                   "level, threshold, apart) VALUES (1, ?1, ?2, ?3, ?4, ?5)";
// The setting stays, since write() has its replacement ready in the same transaction.
constexpr char kForgetAll[] = "DELETE FROM picture_pairs; DELETE FROM paired_pictures";
constexpr char kForgetRow[] = "DELETE FROM paired_pictures WHERE row = ?1";
constexpr char kForgetRowLinks[] = "DELETE FROM picture_pairs WHERE first = ?1 OR second = ?1";
constexpr char kInsertKnown[] = "INSERT OR REPLACE INTO paired_pictures (row, photo) VALUES (?1, ?2)";
constexpr char kInsertPair[] = "INSERT OR REPLACE INTO picture_pairs (first, second, distance, histogram_first, "
                               "histogram_second) VALUES (?1, ?2, ?3, ?4, ?5)";

// EngPairDecision::figures caps the signature distance at 1, so a larger one was not made there.
constexpr double kLargestDistance = 1;
// Each picture's proportions sum to one: the chi-square terms to at most two.
constexpr double kLargestHistogramDistance = 2;

bool histogramInRange(double mean)
{
    // Positive infinity is a legitimate figure, meaning not compared or not read. Negative
    // infinity is refused, and so is NaN, which fails both comparisons.
    return std::isinf(mean) ? mean > 0 : mean >= 0 && mean <= kLargestHistogramDistance;
}

bool stepDone(Statement &statement)
{
    // The reset makes the statement ready for the next bindings; SQLite refuses to bind to one
    // that has been stepped and not reset.
    const bool done = statement.step() == SQLITE_DONE;
    statement.reset();
    return done;
}

// The difference steers read(): Missing leaves the tables as they are, Failed has them made
// afresh.
enum class Reading { Read, Missing, Failed };

// The setting recorded, or why there is none.
Reading readSetting(Connection &connection, EngPicturePairs::Setting *setting)
{
    Statement select(connection.handle(), kSelectSetting);
    if (select.code() != SQLITE_OK)
        return Reading::Failed;
    const int code = select.step();
    if (code == SQLITE_DONE)
        return Reading::Missing;
    if (code != SQLITE_ROW)
        return Reading::Failed;
    *setting = {select.unsignedInteger(0), select.integer(1) != 0, select.real(2), select.real(3),
                select.unsignedInteger(4)};
    return Reading::Read;
}

// Every row `sql` selects, each made a value by `valueOf`.
template <typename Value, typename ValueOf>
bool readEvery(Connection &connection, const char *sql, std::vector<Value> *values, ValueOf valueOf)
{
    Statement select(connection.handle(), sql);
    if (select.code() != SQLITE_OK)
        return false;
    int code = SQLITE_ROW;
    while ((code = select.step()) == SQLITE_ROW)
        values->push_back(valueOf(select));
    // Any other code means the reading broke off, and the values gathered so far are incomplete;
    // the caller must not use them.
    return code == SQLITE_DONE;
}

bool readKnown(Connection &connection, std::vector<EngPicturePairs::Known> *known)
{
    return readEvery(connection, kSelectKnown, known, [](const Statement &row) {
        return EngPicturePairs::Known{row.integer(0), row.integer(1)};
    });
}

bool readPairs(Connection &connection, std::vector<EngPicturePairs::Pair> *pairs)
{
    return readEvery(connection, kSelectPairs, pairs, [](const Statement &row) {
        return EngPicturePairs::Pair{row.integer(0), row.integer(1), {row.real(2), row.real(3), row.real(4)}};
    });
}

// Whether the link joins two known pictures of one photo, in order, with
// figures in range: writing leaves no other link.
bool fits(const EngPicturePairs::Remembered &remembered, const EngPicturePairs::Pair &pair)
{
    // The test that first has a value is needed because two empty optionals compare equal: two
    // unknown rows would otherwise pass as being of one photo.
    const std::optional<std::int64_t> first = remembered.photoOf(pair.first);
    return pair.figures.inRange() && pair.first < pair.second && first && first == remembered.photoOf(pair.second);
}

// A link that does not fit makes the photos of its rows unknown: their
// pictures are compared again.
void dropUnfit(EngPicturePairs::Remembered *remembered)
{
    // The photos are collected before anything is erased, because photoOf() needs the full list.
    // If photo 7 holds rows 3, 5 and 9 and link 3-5 is out of range, all three rows become
    // unknown, and the last step then drops link 5-9 as well, since its rows have no photo any
    // more.
    std::unordered_set<std::int64_t> unfit;
    for (const EngPicturePairs::Pair &pair : remembered->pairs) {
        if (fits(*remembered, pair))
            continue;
        // Rows of two different photos make both photos unknown, as nothing tells which of them is
        // wrong.
        for (const std::int64_t row : {pair.first, pair.second})
            if (const std::optional<std::int64_t> photo = remembered->photoOf(row))
                unfit.insert(*photo);
    }
    std::erase_if(remembered->known,
                  [&](const EngPicturePairs::Known &known) { return unfit.contains(known.photo); });
    std::erase_if(remembered->pairs, [&](const EngPicturePairs::Pair &pair) { return !fits(*remembered, pair); });
}

bool created(Connection &connection)
{
    return connection.run(kCreateTables);
}

// Whether the statements fit the tables (another program may have made ones
// of another shape, which the triggers would fail on too).
bool fit(Connection &connection)
{
    // Preparing a statement is enough to find a missing table or column; no row is read.
    for (const char *sql : {kSelectSetting, kSelectKnown, kSelectPairs}) {
        const Statement statement(connection.handle(), QByteArray(sql));
        if (statement.code() != SQLITE_OK)
            return false;
    }
    return true;
}

// Tables that cannot be read go, and are made again empty.
bool remake(Connection &connection)
{
    // The setting goes with the rest, so the next read() finds it Missing until a scan writes
    // again.
    return connection.run(kDropTables) && created(connection);
}

} // namespace

bool EngPicturePairs::Setting::serves(const Setting &scan) const
{
    // Levels and thresholds are compared exactly, without a tolerance: links found at a slightly
    // different level could join other pictures.
    return fingerprint == scan.fingerprint && fixForTexts == scan.fixForTexts && level == scan.level
        && threshold == scan.threshold && apart == scan.apart;
}

bool EngPicturePairs::Figures::inRange() const
{
    // A NaN distance fails these comparisons and counts as out of range.
    return distance >= 0 && distance <= kLargestDistance && histogramInRange(histogramFirst)
        && histogramInRange(histogramSecond);
}

std::optional<std::int64_t> EngPicturePairs::Remembered::photoOf(std::int64_t row) const
{
    const auto found = std::lower_bound(known.begin(), known.end(), row,
                                        [](const Known &entry, std::int64_t wanted) { return entry.row < wanted; });
    if (found == known.end() || found->row != row)
        return std::nullopt;
    return found->photo;
}

bool EngPicturePairs::createTables(Connection &connection)
{
    // Tables that exist in another shape pass created(), because of IF NOT EXISTS, and are caught
    // only by fit().
    return (created(connection) && fit(connection)) || remake(connection);
}

std::optional<EngPicturePairs::Remembered> EngPicturePairs::read(Connection &connection, const Setting &scan)
{
    Remembered remembered;
    const Reading setting = readSetting(connection, &remembered.setting);
    // Links of another setting are left in the file, not deleted here.
    if (setting == Reading::Missing || (setting == Reading::Read && !remembered.setting.serves(scan)))
        return std::nullopt;
    if (setting == Reading::Read && readKnown(connection, &remembered.known)
        && readPairs(connection, &remembered.pairs)) {
        dropUnfit(&remembered);
        return remembered;
    }
    // The result does not matter here: whether or not the tables could be made again, nothing is
    // remembered for this scan.
    remake(connection);
    return std::nullopt;
}

bool EngPicturePairs::write(Connection &connection, const Setting &setting, const Change &change, QString *error)
{
    const auto written = [&] {
        Statement replaceSetting(connection.handle(), kReplaceSetting);
        Statement forgetRow(connection.handle(), kForgetRow);
        Statement forgetRowLinks(connection.handle(), kForgetRowLinks);
        Statement insertKnown(connection.handle(), kInsertKnown);
        Statement insertPair(connection.handle(), kInsertPair);
        // All statements are checked before the first change is made.
        for (const Statement *statement : {&replaceSetting, &forgetRow, &forgetRowLinks, &insertKnown, &insertPair})
            if (statement->code() != SQLITE_OK)
                return false;
        if (change.fresh && !connection.run(kForgetAll))
            return false;
        replaceSetting.bind(1, setting.fingerprint);
        replaceSetting.bind(2, setting.fixForTexts ? 1 : 0);
        replaceSetting.bind(3, setting.level);
        replaceSetting.bind(4, setting.threshold);
        replaceSetting.bind(5, setting.apart);
        if (!stepDone(replaceSetting))
            return false;
        // Rows go before the known pictures are written, so a row listed in both ends up known
        // with its new photo. Unlike the triggers, this forgets only the listed row and its links,
        // so the other pictures of its photo stay known unless the change lists them too.
        for (const std::int64_t row : change.rowsGone) {
            forgetRow.bind(1, row);
            forgetRowLinks.bind(1, row);
            if (!stepDone(forgetRow) || !stepDone(forgetRowLinks))
                return false;
        }
        // A row already known is replaced, which is how a picture moves to another photo.
        for (const Known &picture : change.known) {
            insertKnown.bind(1, picture.row);
            insertKnown.bind(2, picture.photo);
            if (!stepDone(insertKnown))
                return false;
        }
        // Nothing checks the links here. One with first 9 and second 4 would be stored, and the
        // next read() would then forget the photos of both rows. Infinite figures are stored as
        // they are, while SQLite turns NaN into NULL, which the NOT NULL columns refuse, so the
        // write fails.
        for (const Pair &pair : change.links) {
            insertPair.bind(1, pair.first);
            insertPair.bind(2, pair.second);
            insertPair.bind(3, pair.figures.distance);
            insertPair.bind(4, pair.figures.histogramFirst);
            insertPair.bind(5, pair.figures.histogramSecond);
            if (!stepDone(insertPair))
                return false;
        }
        return true;
    };
    // The tables come first, because written() cannot prepare its statements against tables that
    // do not exist.
    return connection.inTransaction(error, [&] { return createTables(connection) && written(); });
}
