/*
 * Tracks which parts of a picture's record are in memory and which are left to its row in the
 * store. The colour counts can be let go and read back, while the thumbnail gives way to the row
 * for good once that is written. next() holds the whole table of transitions and changes nothing
 * itself; move() applies it, and the public methods then adjust the counts to the state reached.
 * They all take the one lock, so state, counts and row change together.
 */
#include "engine/EngPictureParts.h"

#include "platform/Log.h"

#include <QtGlobal>

#include <utility>

namespace {

const char *nameOf(EngPictureParts::State state)
{
    switch (state) {
    case EngPictureParts::State::Held:
        return "held";
    case EngPictureParts::State::HeldUntilStored:
        return "held until stored";
    case EngPictureParts::State::CountsHeld:
        return "colour counts held";
    case EngPictureParts::State::InStore:
        return "in the store";
    }
    return "?";
}

const char *nameOf(EngPictureParts::Event event)
{
    switch (event) {
    case EngPictureParts::Event::CountsMayGo:
        return "colour counts may go";
    case EngPictureParts::Event::CountsStay:
        return "colour counts stay";
    case EngPictureParts::Event::CountsReadBack:
        return "colour counts read back";
    case EngPictureParts::Event::RowWritten:
        return "row written";
    }
    return "?";
}

} // namespace

std::optional<EngPictureParts::State> EngPictureParts::next(State state, Event event)
{
    switch (event) {
    case Event::CountsMayGo:
        if (state == State::Held)
            return State::HeldUntilStored;
        // Counts may go at once only when a row already holds them. HeldUntilStored and InStore
        // stay as they are, so asking twice does no harm.
        return state == State::CountsHeld ? State::InStore : state;
    case Event::CountsStay:
        return state == State::HeldUntilStored ? State::Held : state;
    case Event::CountsReadBack:
        // Only counts that went to the row come back from it.
        if (state == State::InStore || state == State::CountsHeld)
            return State::CountsHeld;
        return std::nullopt;
    case Event::RowWritten:
        // A record's row is written once, right after it was signed.
        if (state == State::Held)
            return State::CountsHeld;
        if (state == State::HeldUntilStored)
            return State::InStore;
        return std::nullopt;
    }
    return std::nullopt;
}

// A picture that comes with a row starts as already written, so written() is refused for it; one
// with a thumbnail still waits for its row.
EngPictureParts::EngPictureParts(EngCompactHistogram counts, std::variant<QByteArray, StoredRow> thumbnailOrRow)
    : _state(std::holds_alternative<StoredRow>(thumbnailOrRow) ? State::CountsHeld : State::Held),
      _counts(std::move(counts)),
      _thumbnailOrRow(std::move(thumbnailOrRow))
{
}

EngPictureParts::State EngPictureParts::state() const
{
    std::lock_guard guard(_lock);
    return _state;
}

std::optional<EngCompactHistogram> EngPictureParts::heldCounts() const
{
    std::lock_guard guard(_lock);
    // In this state _counts is an emptied histogram, which must not pass for real counts.
    if (_state == State::InStore)
        return std::nullopt;
    return _counts;
}

std::optional<QByteArray> EngPictureParts::heldThumbnail() const
{
    std::lock_guard guard(_lock);
    if (const QByteArray *thumbnail = std::get_if<QByteArray>(&_thumbnailOrRow))
        return *thumbnail;
    return std::nullopt;
}

std::optional<EngPictureParts::StoredRow> EngPictureParts::row() const
{
    std::lock_guard guard(_lock);
    if (const StoredRow *row = std::get_if<StoredRow>(&_thumbnailOrRow))
        return *row;
    return std::nullopt;
}

void EngPictureParts::letCountsGo()
{
    std::lock_guard guard(_lock);
    // From Held the state becomes HeldUntilStored and the counts stay, since no row has them yet;
    // written() drops them later.
    if (move(Event::CountsMayGo) && _state == State::InStore)
        _counts = EngCompactHistogram();
}

bool EngPictureParts::keepCounts()
{
    std::lock_guard guard(_lock);
    move(Event::CountsStay);
    // True means the counts are gone from memory and have to come back through countsReadBack().
    return _state == State::InStore;
}

void EngPictureParts::countsReadBack(EngCompactHistogram counts)
{
    std::lock_guard guard(_lock);
    const State before = _state;
    // When two threads read the same counts back, the second finds CountsHeld: its event is
    // allowed, but its copy is dropped.
    if (move(Event::CountsReadBack) && before == State::InStore)
        _counts = std::move(counts);
}

void EngPictureParts::written(StoredRow row)
{
    std::lock_guard guard(_lock);
    if (!move(Event::RowWritten))
        return;
    // Assigning the row releases the thumbnail, so heldThumbnail() gives nothing from here on.
    _thumbnailOrRow = std::move(row);
    if (_state == State::InStore)
        _counts = EngCompactHistogram();
}

bool EngPictureParts::move(Event event)
{
    // The caller must hold _lock, as this reads and sets _state without taking it. A refused event
    // leaves the state unchanged and is logged; builds with assertions stop there.
    const std::optional<State> after = next(_state, event);
    if (!after) {
        platform::log(QStringLiteral("Picture parts: \"%1\" refused while %2")
                          .arg(QLatin1String(nameOf(event)), QLatin1String(nameOf(_state))));
        Q_ASSERT_X(false, "EngPictureParts::move", "a transition that is not allowed");
        return false;
    }
    _state = *after;
    return true;
}

std::size_t EngPictureParts::memoryUse() const
{
    std::lock_guard guard(_lock);
    const QByteArray *thumbnail = std::get_if<QByteArray>(&_thumbnailOrRow);
    // The counts' own size is taken off because sizeof(*this) already includes that member.
    return sizeof(*this) + _counts.memoryUse() - sizeof(_counts)
        + (thumbnail ? static_cast<std::size_t>(thumbnail->capacity()) : 0);
}
