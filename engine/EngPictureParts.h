#pragma once

#include "engine/EngCompactHistogram.h"
#include "engine/EngStoredPictures.h"
#include "src/signature.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>

// The bulky parts of a picture record: its thumbnail (compressed, see
// EngThumbnailCache) and its colour counts, which together weigh more than
// all the rest of it. Each is either held here or left in the row a
// signature store wrote of the picture; which, is the one state below, and
// it changes only along the transitions allowed (see next()). A transition
// that is not allowed is a fault of the caller: it asserts in a debug build,
// is logged, and leaves the parts as they were.
//
// Reads nothing but memory: where a part is in the store, it hands out the
// row, and the record reads the store (or the file) itself.
class EngPictureParts {
public:
    // The row of a signature store the parts are read from once not held.
    struct StoredRow {
        std::shared_ptr<EngStoredPictures> store;
        EngStoredPictures::Row row;
    };

    enum class State : std::uint8_t {
        Held,            // both held; no row written yet
        HeldUntilStored, // both held, the colour counts to go once a row is written
        CountsHeld,      // the thumbnail in the row, the colour counts held
        InStore,         // both in the row
    };

    // What asks the parts to move.
    enum class Event : std::uint8_t {
        CountsMayGo,    // tests that read the counts will be few
        CountsStay,     // they will be many: keep them, or say they must be read back
        CountsReadBack, // the counts, read back from the row
        RowWritten,     // a store wrote the row: what it keeps need not be held
    };

    // Where `event` moves parts in `state`; none when it may not happen.
    static std::optional<State> next(State state, Event event);

    // Parts held, as a picture just signed has them (State::Held), or as
    // one read from a store's row has them: the counts held, the thumbnail
    // left in the row (State::CountsHeld).
    EngPictureParts(EngCompactHistogram counts, std::variant<QByteArray, StoredRow> thumbnailOrRow);
    EngPictureParts(const EngPictureParts &) = delete;
    EngPictureParts &operator=(const EngPictureParts &) = delete;

    State state() const;

    // Memory only: the colour counts, none while they are in the row.
    std::optional<EngCompactHistogram> heldCounts() const;
    // Memory only: the compressed thumbnail, none while it is in the row.
    std::optional<QByteArray> heldThumbnail() const;
    // The row written, none before a store wrote one. Once written, a row
    // stays: whatever is not held can always be asked of it.
    std::optional<StoredRow> row() const;

    // Lets the colour counts go once a row keeps them (Event::CountsMayGo).
    void letCountsGo();
    // Keeps the colour counts held from now on (Event::CountsStay); true
    // when they are in the row and must be read back, for countsReadBack().
    bool keepCounts();
    // The counts keepCounts() asked for (Event::CountsReadBack). Another
    // thread may have brought them back first: then these are not needed.
    void countsReadBack(EngCompactHistogram counts);
    // A store wrote the row (Event::RowWritten).
    void written(StoredRow row);

    std::size_t memoryUse() const;

private:
    // Moves to where `event` leads, or reports the fault; with _lock held.
    bool move(Event event);

    // Thread rule: any thread may call any member. Every member holds _lock
    // while it reads or changes the fields below, and only for as long as it
    // copies or moves them in memory: nothing here reads a store or a file,
    // so a view painting on the GUI thread never waits on a decode behind it.
    mutable std::mutex _lock;
    State _state;
    EngCompactHistogram _counts; // empty in State::InStore
    // The thumbnail while no row is written, then the row: one of the two
    // is all there is to know of where the thumbnail is.
    std::variant<QByteArray, StoredRow> _thumbnailOrRow;
};
