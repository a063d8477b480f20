#include "core-lib/src/notes/spoken_answers_queue.h"

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>

#include "core-lib/src/notes/queued_notes.h"
#include "core/src/clock.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "core/src/quote.h"
#include "core/src/serial/serial.h"
#include "core/src/text/line_ends.h"

namespace tessaly::serial {

// The intent is kept as the object it was read as; anything but an object
// fails the read, and with it the whole queue.
template <>
struct Codec<notes::SpokenIntent> {
  static bool read(Source& s, notes::SpokenIntent& out, const StringTransform* tf) {
    nlohmann::ordered_json value;
    Codec<nlohmann::ordered_json>::read(s, value, tf);
    if (!value.is_object()) s.fail("the intent is not an object");
    out.json = value.dump();
    return true;
  }
  static void write(Sink& k, const notes::SpokenIntent& v, const StringTransform* tf) {
    Codec<nlohmann::ordered_json>::write(k, nlohmann::ordered_json::parse(v.json), tf);
  }
  static void describe(Sink& k) { Codec<nlohmann::ordered_json>::describe(k); }
};

}  // namespace tessaly::serial

namespace tessaly::notes {
namespace fs = std::filesystem;
using serial::Schema;

const Schema<QueuedSpokenAnswer>& serial_schema(const QueuedSpokenAnswer*) {
  static const Schema<QueuedSpokenAnswer> s("QueuedSpokenAnswer", [](auto& s) {
    s.field("id", &QueuedSpokenAnswer::id).required();
    s.field("asset", &QueuedSpokenAnswer::asset).required();
    s.field("intent", &QueuedSpokenAnswer::intent).required();
    s.field("typed", &QueuedSpokenAnswer::typed);
    s.field("attachments", &QueuedSpokenAnswer::attachments);
    s.field("seconds", &QueuedSpokenAnswer::seconds);
    s.field("locale", &QueuedSpokenAnswer::locale);
    s.field("language", &QueuedSpokenAnswer::language);
    s.field("from", &QueuedSpokenAnswer::from);
    s.field("queued_at", &QueuedSpokenAnswer::queued_at).required();
    s.field("retries", &QueuedSpokenAnswer::retries).skip_if_zero();
    s.field("gave_up", &QueuedSpokenAnswer::gave_up).skip_if_false();
    s.field("no_card", &QueuedSpokenAnswer::no_card).skip_if_false();
    s.field("card_copy", &QueuedSpokenAnswer::card_copy).skip_if_empty();
  });
  return s;
}

namespace {

auto logger() {
  return log::get("tessaly::notes");
}

std::string intent_member(const SpokenIntent& intent, const char* key) {
  auto value = nlohmann::json::parse(intent.json, nullptr, false);
  if (!value.is_object()) return {};
  auto it = value.find(key);
  return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void set_aside(const fs::path& queue, const std::string& why) {
  try {
    const fs::path aside = move_queue_file_aside(queue);
    logger()->error(
        "Spoken answers: the queue {} cannot be read ({}); moved it to {} and starting with an "
        "empty queue. Its answers can be copied back from there.",
        quoted_form(queue), why, quoted_form(aside));
  } catch (const fs::filesystem_error& e) {
    logger()->error(
        "Spoken answers: the queue {} cannot be read ({}) and could not be moved aside: {}; "
        "starting with an empty queue",
        quoted_form(queue), why, e.code().message());
  }
}

}  // namespace

std::string QueuedSpokenAnswer::intent_kind() const {
  return intent_member(intent, "kind");
}

std::string QueuedSpokenAnswer::intent_card() const {
  const std::string kind = intent_kind();
  return kind == "answer" || kind == "off" ? intent_member(intent, "card") : std::string();
}

std::mutex& spoken_answers_queue_lock() {
  static std::mutex mu;
  return mu;
}

std::vector<QueuedSpokenAnswer> read_spoken_answers_queue(const fs::path& queue) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(queue, ec))) return {};
  std::string why;
  auto text = read_queue_file(queue, why);
  if (text) {
    try {
      return serial::read_json_text<std::vector<QueuedSpokenAnswer>>(text::strip_bom(*text));
    } catch (const std::exception& e) {
      why = describe(e);
    }
  }
  set_aside(queue, why);
  return {};
}

void write_spoken_answers_queue(const fs::path& queue,
                                const std::vector<QueuedSpokenAnswer>& entries) {
  files::write_file_atomic(queue, serial::write_json_text(entries));
}

nlohmann::json spoken_answer_entry_json(const QueuedSpokenAnswer& entry) {
  nlohmann::json out;
  serial::write_json_value(entry, out);
  return out;
}

void append_spoken_answer(const fs::path& queue, const QueuedSpokenAnswer& entry) {
  std::lock_guard lock(spoken_answers_queue_lock());
  auto entries = read_spoken_answers_queue(queue);
  entries.push_back(entry);
  write_spoken_answers_queue(queue, entries);
}

std::string new_spoken_answer_id() {
  static std::atomic<std::int64_t> last{0};
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::microseconds>(clock().now().time_since_epoch())
          .count();
  std::int64_t prev = last.load();
  std::int64_t next = 0;
  do {
    next = now > prev ? now : prev + 1;
  } while (!last.compare_exchange_weak(prev, next));
  return "rec-" + std::to_string(next);
}

}  // namespace tessaly::notes
