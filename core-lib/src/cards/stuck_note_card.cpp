#include "core-lib/src/cards/stuck_note_card.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "core-lib/src/cards/card_files.h"
#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/notes/queued_notes.h"
#include "core-lib/src/paths/app_folder.h"
#include "core/src/clock.h"
#include "core/src/log.h"
#include "core/src/text/white_space.h"
#include "decisions/src/cards/card_text.h"
#include "decisions/src/cards/question_writer.h"
#include "decisions/src/cards/spoken_answer.h"
#include "decisions/src/cards/stuck_note.h"
#include "decisions/src/frontmatter/fields.h"

namespace tessaly::cards {
namespace fs = std::filesystem;
namespace dc = decisions::cards;
using ordered_json = nlohmann::ordered_json;

namespace {

auto logger() {
  return log::get("tessaly::cards");
}

// What the card reads of a queued note.
struct StuckNote {
  std::string id, cadence, note, queued_at;
  std::optional<std::string> map, about, last_error, period;
  std::uint32_t attempts = 0;
};

std::optional<std::string> text_member(const ordered_json& o, const char* key) {
  auto it = o.find(key);
  if (it == o.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<StuckNote> read_stuck_note(const notes::QueuedNote& queued) {
  const auto o = ordered_json::parse(queued.json, nullptr, false);
  if (!o.is_object()) return std::nullopt;
  StuckNote n;
  auto id = text_member(o, "id");
  auto cadence = text_member(o, "cadence");
  if (!id || !cadence) return std::nullopt;
  n.id = *id;
  n.cadence = *cadence;
  n.note = text_member(o, "note").value_or("");
  n.queued_at = text_member(o, "queued_at").value_or("");
  n.map = text_member(o, "map");
  n.about = text_member(o, "about");
  n.last_error = text_member(o, "last_error");
  n.period = text_member(o, "period");
  if (auto it = o.find("attempts"); it != o.end() && it->is_number_unsigned()) {
    n.attempts = static_cast<std::uint32_t>(it->get<std::uint64_t>());
  }
  return n;
}

std::string computer_local_time(serial::TimePoint t) {
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  if (!localtime_r(&secs, &tm)) return serial::format_rfc3339_utc(t);
  char buf[32];
  return std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm) ? std::string(buf)
                                                               : serial::format_rfc3339_utc(t);
}

}  // namespace

std::optional<std::string> map_display_name(const fs::path& vault, const std::string& slug) {
  if (!dc::checked_slug(slug)) return std::nullopt;
  const std::string_view edition = paths::app_folder_edition(vault).id;
  fs::path maps;
  if (edition == "tessaly") {
    maps = "Notes/tessaly/maps";
  } else if (edition == "tallowin" || edition == "corvath") {
    maps = "Notes/tallowin/maps";
  } else {
    return std::nullopt;
  }
  std::string text;
  try {
    text = notes::read_note_file(vault / maps / slug / "map.md");
  } catch (const Error&) {
    return std::nullopt;
  }
  auto name = decisions::frontmatter::frontmatter_field(text, "name");
  if (!name || text::is_blank(*name)) return std::nullopt;
  return std::string(text::trim_white_space(*name));
}

void set_queued_note_stuck_card(const fs::path& queue, const std::string& note_id,
                                const std::string& card_slug) {
  notes::with_queued_notes(queue, [&](std::vector<notes::QueuedNote>& list) {
    for (auto& queued : list) {
      auto o = ordered_json::parse(queued.json, nullptr, false);
      if (!o.is_object() || text_member(o, "id") != note_id) continue;
      o["stuck_card"] = card_slug;
      queued.json = o.dump();
      try {
        notes::write_queued_notes(queue, list);
      } catch (const std::exception& e) {
        logger()->warn("stuck note: could not save the queue {}: {}", queue.string(), describe(e));
      }
      return;
    }
  });
}

std::optional<std::string> raise_stuck_note_card(const StuckNoteContext& context,
                                                 const notes::QueuedNote& queued) {
  const auto note = read_stuck_note(queued);
  if (!note) {
    logger()->warn("stuck note: a queued note without an id or a cadence cannot be shown: {}",
                   queued.json);
    return std::nullopt;
  }
  const std::string asked_at = serial::format_rfc3339_utc(
      serial::TimePoint(std::chrono::floor<std::chrono::seconds>(clock().now())),
      serial::Offset::z);

  const bool studio = note->cadence == "studio" && note->map;
  std::optional<std::string> studio_name, map_name;
  if (studio) {
    if (context.list_studios) {
      for (const auto& s : context.list_studios(context.vault)) {
        if (s.slug == *note->map) studio_name = s.name;
      }
    }
    if (note->about) map_name = map_display_name(context.vault, *note->about);
  } else if (note->map) {
    map_name = map_display_name(context.vault, *note->map);
  }
  const std::optional<std::string> map_or_slug =
      studio ? std::nullopt : (map_name ? map_name : note->map);
  const std::string target = dc::stuck_note_target(studio_name, studio ? note->map : std::nullopt,
                                                   map_or_slug, note->cadence);

  const std::string question = dc::stuck_note_question(target, context.locale);
  std::string queued_at = note->queued_at;
  if (auto t = serial::parse_rfc3339(note->queued_at)) {
    queued_at = context.local_time ? context.local_time(*t) : computer_local_time(*t);
  }
  // Only a map's own name says which map a studio note is about; a bare
  // slug is not shown in its place.
  const std::optional<std::string> about_name = studio ? map_name : std::nullopt;
  const std::string text =
      dc::stuck_note_text(target, about_name, dc::stuck_note_words(note->note, note->about),
                          queued_at, note->attempts, note->last_error.value_or(""), context.locale);
  const auto [keep, drop] = dc::stuck_note_choices(context.locale);

  dc::QuestionCardFields card;
  card.question = question;
  card.asked_by = "app";
  card.asked_at = asked_at;
  card.period = note->period;
  if (context.allow_books) card.books = studio ? note->about : note->map;
  card.kind = "judgment";
  card.suggested_actions =
      dc::encode_suggested_actions({{keep, std::nullopt}, {drop, std::nullopt}}).value;
  card.urgency = "medium";
  card.note = text;

  const std::string slug = dc::new_question_slug(
      question, asked_at,
      std::chrono::duration_cast<std::chrono::milliseconds>(clock().now().time_since_epoch())
          .count());
  try {
    const auto written = write_new_card(context.questions, slug, [&](std::string_view chosen) {
      card.slug = chosen;
      std::vector<std::pair<std::string, std::string>> fields = {
          {"queued_note", decisions::frontmatter::yaml_quote(note->id)}};
      if (studio) fields.emplace_back("studio", dc::card_field_value(*note->map));
      const std::string rendered = dc::render_question_frontmatter(card);
      return dc::set_card_fields_keep_body(rendered, fields).value_or(rendered);
    });
    set_queued_note_stuck_card(context.queue, note->id, written.slug);
    logger()->info("stuck note: told the person on {} that a note for {} {} cannot be delivered",
                   written.slug, note->cadence,
                   note->map ? "\"" + *note->map + "\"" : std::string("(no map)"));
    return written.slug;
  } catch (const std::exception& e) {
    logger()->warn("stuck note: could not write {}: {}",
                   (context.questions / (slug + ".md")).string(), describe(e));
    return std::nullopt;
  }
}

}  // namespace tessaly::cards
