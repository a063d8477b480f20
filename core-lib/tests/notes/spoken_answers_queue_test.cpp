// The spoken-answers queue file: its form, its reading rules, an unreadable
// file kept aside, concurrent appends and entry ids.
#include "core-lib/src/notes/spoken_answers_queue.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "core/src/clock.h"
#include "core/src/error.h"
#include "core/src/log.h"
#include "core/src/serial/rfc3339.h"
#include "test_support.h"

namespace tessaly::notes {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

QueuedSpokenAnswer entry(std::string id, std::string asset = "/v/rec.md") {
  QueuedSpokenAnswer e;
  e.id = std::move(id);
  e.asset = std::move(asset);
  e.intent.json = R"({"kind":"answer","card":"Cards/a.md"})";
  e.queued_at = "2025-03-04T05:06:07Z";
  return e;
}

class SpokenQueue : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  fs::path file_ = dir_ / "cache" / "spoken-answers.json";
  ManualClock clock_{*serial::parse_rfc3339("2025-03-04T05:06:07Z")};
  ScopedClock use_clock_{clock_};
};

TEST_F(SpokenQueue, WrittenIndentedWithNullsAndOmissions) {
  EXPECT_TRUE(read_spoken_answers_queue(file_).empty());
  write_spoken_answers_queue(file_, {});
  EXPECT_EQ(read_file(file_), "[]");

  auto full = entry("rec-2");
  full.typed = "also";
  full.attachments = {"a.png"};
  full.seconds = 12;
  full.locale = "en";
  full.retries = 2;
  full.gave_up = true;
  full.no_card = true;
  full.card_copy = "---\nstatus: open\n---\n";
  write_spoken_answers_queue(file_, {entry("rec-1"), full});
  EXPECT_EQ(read_file(file_), R"([
  {
    "id": "rec-1",
    "asset": "/v/rec.md",
    "intent": {
      "kind": "answer",
      "card": "Cards/a.md"
    },
    "typed": "",
    "attachments": [],
    "seconds": 0,
    "locale": null,
    "language": null,
    "from": null,
    "queued_at": "2025-03-04T05:06:07Z"
  },
  {
    "id": "rec-2",
    "asset": "/v/rec.md",
    "intent": {
      "kind": "answer",
      "card": "Cards/a.md"
    },
    "typed": "also",
    "attachments": [
      "a.png"
    ],
    "seconds": 12,
    "locale": "en",
    "language": null,
    "from": null,
    "queued_at": "2025-03-04T05:06:07Z",
    "retries": 2,
    "gave_up": true,
    "no_card": true,
    "card_copy": "---\nstatus: open\n---\n"
  }
])");
  EXPECT_EQ(read_spoken_answers_queue(file_), (std::vector{entry("rec-1"), full}));
  EXPECT_EQ(full.intent_kind(), "answer");
  EXPECT_EQ(full.intent_card(), "Cards/a.md");

  auto value = spoken_answer_entry_json(entry("rec-1"));
  EXPECT_EQ(value["locale"], nullptr);
  EXPECT_FALSE(value.contains("retries"));
  EXPECT_FALSE(value.contains("card_copy"));
  EXPECT_EQ(value["intent"]["card"], "Cards/a.md");
}

TEST_F(SpokenQueue, MinimalEntriesTakeDefaultsAndUnknownMembersAreDropped) {
  write_file(file_, R"([{"id":"rec-1","asset":"/v/rec.md","queued_at":"2025-03-04T05:06:07Z",
    "intent":{"kind":"map","map":"m","extra":[1]},"mood":"calm"}])");
  auto read = read_spoken_answers_queue(file_);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].intent.json, R"({"kind":"map","map":"m","extra":[1]})");
  EXPECT_EQ(read[0].intent_card(), "");
  EXPECT_EQ(read[0].retries, 0u);
  EXPECT_FALSE(read[0].locale);
  write_spoken_answers_queue(file_, read);
  EXPECT_EQ(read_file(file_).find("mood"), std::string::npos);
}

// A queue that cannot be read counts as empty, but is kept aside with an
// error in the log before any write can replace it, and new answers are
// still taken.
TEST_F(SpokenQueue, AnUndecodableFileIsKeptAsideAndNewAnswersAreAccepted) {
  for (const char* bad :
       {R"({"id":"rec-1"})", R"([{"id":"rec-1","asset":"/a","intent":{"kind":"off"}}])",
        R"([{"id":"rec-1","asset":"/a","queued_at":"x","intent":"answer"}])",
        "[{\"id\": ", "[\"caf\xe9\"]"}) {
    SCOPED_TRACE(bad);
    fs::remove_all(dir_.path() / "cache");
    write_file(file_, bad);
    log::Capture capture;
    append_spoken_answer(file_, entry("rec-9"));
    const fs::path aside = dir_ / "cache" / "spoken-answers.json.unreadable-20250304T050607Z";
    EXPECT_EQ(read_file(aside), bad);
    EXPECT_EQ(read_spoken_answers_queue(file_), std::vector{entry("rec-9")});
    EXPECT_EQ(capture.find(spdlog::level::err, "cannot be read").size(), 1u);
  }
}

TEST_F(SpokenQueue, AFailedWriteKeepsTheQueueAsItWas) {
  write_spoken_answers_queue(file_, {entry("rec-1")});
  const std::string before = read_file(file_);
  // A file where the queue's folder should be makes the write fail.
  write_file(dir_ / "plain", "x");
  const fs::path blocked = dir_ / "plain" / "spoken-answers.json";
  EXPECT_THROW(write_spoken_answers_queue(blocked, {entry("rec-2")}), tessaly::Error);
  EXPECT_THROW(append_spoken_answer(blocked, entry("rec-2")), tessaly::Error);
  EXPECT_EQ(read_file(file_), before);
}

TEST_F(SpokenQueue, ConcurrentAppendsLoseNothing) {
  constexpr int kThreads = 4, kEach = 10;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) append_spoken_answer(file_, entry(new_spoken_answer_id()));
    });
  }
  for (auto& t : threads) t.join();
  std::set<std::string> ids;
  for (const auto& e : read_spoken_answers_queue(file_)) ids.insert(e.id);
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kEach));
}

TEST_F(SpokenQueue, IdsStayUniqueWithinOneMicrosecond) {
  // The clock stands still: every id still differs and ids keep rising.
  const std::string first = new_spoken_answer_id();
  const std::string second = new_spoken_answer_id();
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind("rec-", 0), 0u);
  EXPECT_LT(std::stoll(first.substr(4)), std::stoll(second.substr(4)));
  clock_.advance(std::chrono::seconds(1));
  EXPECT_EQ(new_spoken_answer_id(), "rec-1741064768000000");
}

}  // namespace
}  // namespace tessaly::notes
