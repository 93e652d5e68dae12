// A record's thumbnail and colour counts are held or left in the store's row
// as the grouping and the store's writer say, from any thread, and never both
// gone from memory before a row keeps them.

#include "engine/EngPictureParts.h"

#include "platform/Log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using State = EngPictureParts::State;
using Event = EngPictureParts::Event;

EngCompactHistogram someCounts()
{
    SigHistogram_ counts{};
    counts.sizeof_pixels = 64 * 48;
    counts.sizeof_panels = 3;
    for (int panel = 0; panel < 3; ++panel)
        counts.valueCount[panel][panel * 40] = 64 * 48;
    return EngCompactHistogram(counts);
}

EngPictureParts::StoredRow rowNumbered(std::uint64_t fingerprint)
{
    return {std::make_shared<EngStoredPictures>(QStringLiteral("/nonexistent/signatures.sqlite")), {{}, fingerprint}};
}

bool areSomeCounts(const EngCompactHistogram &compact)
{
    const SigHistogram_ counts = compact.expanded();
    const SigHistogram_ some = someCounts().expanded();
    return counts.sizeof_pixels == some.sizeof_pixels && counts.sizeof_panels == some.sizeof_panels
        && std::memcmp(counts.valueCount, some.valueCount, sizeof some.valueCount) == 0;
}

const QByteArray kThumbnail("compressed thumbnail");

// What the grouping and the store's writer ask, as the record asks it.
void apply(EngPictureParts &parts, Event event)
{
    switch (event) {
    case Event::CountsMayGo:
        parts.letCountsGo();
        break;
    case Event::CountsStay:
        if (parts.keepCounts())
            parts.countsReadBack(someCounts());
        break;
    case Event::CountsReadBack:
        parts.countsReadBack(someCounts());
        break;
    case Event::RowWritten:
        parts.written(rowNumbered(1));
        break;
    }
}

struct LifeCase {
    const char *name;
    bool fromStore; // made from a store's row rather than signed
    std::vector<Event> events;
    State state;
    bool countsHeld, thumbnailHeld;
};

class PartsLife : public ::testing::TestWithParam<LifeCase> {};

TEST_P(PartsLife, HoldWhatNoRowKeeps)
{
    const LifeCase &c = GetParam();
    EngPictureParts parts(someCounts(), c.fromStore ? std::variant<QByteArray, EngPictureParts::StoredRow>(rowNumbered(1))
                                                    : std::variant<QByteArray, EngPictureParts::StoredRow>(kThumbnail));
    for (const Event event : c.events)
        apply(parts, event);
    EXPECT_EQ(parts.state(), c.state);
    const std::optional<EngCompactHistogram> counts = parts.heldCounts();
    ASSERT_EQ(counts.has_value(), c.countsHeld);
    if (counts) {
        EXPECT_TRUE(areSomeCounts(*counts));
    }
    EXPECT_EQ(parts.heldThumbnail(), c.thumbnailHeld ? std::optional(kThumbnail) : std::nullopt);
    // What is not held is in a row.
    EXPECT_EQ(parts.row().has_value(), !c.countsHeld || !c.thumbnailHeld);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PartsLife,
    ::testing::Values(
        LifeCase{"SignedHoldsBoth", false, {}, State::Held, true, true},
        LifeCase{"WrittenLetsTheThumbnailGo", false, {Event::RowWritten}, State::CountsHeld, true, false},
        LifeCase{"CountsThatMayGoWaitForTheRow", false, {Event::CountsMayGo}, State::HeldUntilStored, true, true},
        LifeCase{"CountsThatMayGoGoWithTheRow",
                 false,
                 {Event::CountsMayGo, Event::RowWritten},
                 State::InStore,
                 false,
                 false},
        LifeCase{"CountsNeededAgainBeforeTheRowStay",
                 false,
                 {Event::CountsMayGo, Event::CountsStay, Event::RowWritten},
                 State::CountsHeld,
                 true,
                 false},
        LifeCase{"FromTheStoreHoldsTheCounts", true, {}, State::CountsHeld, true, false},
        LifeCase{"FromTheStoreTheCountsGo", true, {Event::CountsMayGo}, State::InStore, false, false},
        LifeCase{"FromTheStoreTheCountsComeBack",
                 true,
                 {Event::CountsMayGo, Event::CountsStay},
                 State::CountsHeld,
                 true,
                 false},
        // Two threads read them back at once: the later reading is not needed.
        LifeCase{"CountsReadBackTwice",
                 true,
                 {Event::CountsMayGo, Event::CountsReadBack, Event::CountsReadBack},
                 State::CountsHeld,
                 true,
                 false}),
    [](const auto &instance) { return std::string(instance.param.name); });

// A row is written once, right after the picture was signed; a second
// writing, or counts read back that never went, is a fault: it asserts in a
// debug build, and otherwise is logged and changes nothing.
TEST(PictureParts, TransitionNotAllowedChangesNothingAndIsLogged)
{
    const std::vector<std::pair<std::function<void(EngPictureParts &)>, State>> faults = {
        {[](EngPictureParts &parts) { parts.written(rowNumbered(2)); }, State::CountsHeld},
        {[](EngPictureParts &parts) { parts.countsReadBack(EngCompactHistogram()); }, State::Held}};
    for (const auto &[fault, state] : faults) {
        platform::LogCapture log;
        EngPictureParts parts(someCounts(), state == State::Held
                                                ? std::variant<QByteArray, EngPictureParts::StoredRow>(kThumbnail)
                                                : std::variant<QByteArray, EngPictureParts::StoredRow>(rowNumbered(1)));
        EXPECT_DEBUG_DEATH(fault(parts), "not allowed");
#ifdef NDEBUG
        EXPECT_EQ(log.lines().size(), 1);
        EXPECT_EQ(parts.state(), state);
        EXPECT_TRUE(areSomeCounts(*parts.heldCounts()));
        if (state == State::CountsHeld) {
            EXPECT_EQ(parts.row()->row.fingerprint, 1u);
        }
#endif
    }
}

// The store's writer writes the row while grouping workers let the counts go
// and bring them back and views read the thumbnail: every reader sees the
// counts whole or not held, and the row once written stays.
TEST(PictureParts, ChangedAndReadFromManyThreads)
{
    constexpr int kRounds = 2000;
    constexpr int kWorkers = 3;
    EngPictureParts parts(someCounts(), kThumbnail);
    std::atomic<bool> wholeEverywhere{true};
    std::vector<std::thread> threads;
    threads.emplace_back([&] { parts.written(rowNumbered(1)); });
    for (int worker = 0; worker < kWorkers; ++worker)
        threads.emplace_back([&, worker] {
            for (int round = 0; round < kRounds; ++round) {
                apply(parts, (round + worker) % 2 == 0 ? Event::CountsMayGo : Event::CountsStay);
                if (const std::optional<EngCompactHistogram> counts = parts.heldCounts())
                    if (!areSomeCounts(*counts))
                        wholeEverywhere = false;
            }
        });
    threads.emplace_back([&] {
        for (int round = 0; round < kRounds; ++round) {
            const std::optional<QByteArray> thumbnail = parts.heldThumbnail();
            if (thumbnail ? *thumbnail != kThumbnail : !parts.row())
                wholeEverywhere = false;
        }
    });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_TRUE(wholeEverywhere);
    EXPECT_TRUE(parts.row().has_value());
    EXPECT_FALSE(parts.heldThumbnail().has_value());
}

} // namespace
