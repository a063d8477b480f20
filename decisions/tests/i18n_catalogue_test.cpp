// The compiled message catalogue and the locale lookup over it: every file is
// a flat map of strings, regional tables override single Swedish texts,
// English is the last stop, and a missing text shows as a marker.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <tuple>

#include "core/src/error.h"
#include "decisions/src/i18n/catalogue.h"
#include "decisions/src/i18n/lookup.h"

namespace tessaly::decisions::i18n {
namespace {

const char* const kLanguages[] = {"ar", "cs", "da", "de", "en", "es", "et", "fi",
                                  "fr", "he", "id", "it", "ja", "ko", "nb", "nl",
                                  "pl", "pt", "ru", "sv", "tr", "uk", "vi", "zh"};
const char* const kNamespaces[] = {"app", "money", "firstrun", "shell", "phone", "sessions", "map"};

TEST(MessageCatalogue, HoldsEveryLocaleAndNamespaceOnce) {
  const auto files = message_files();
  EXPECT_EQ(files.size(), 171u);
  std::set<std::pair<std::string_view, std::string_view>> seen;
  for (const auto& f : files) {
    EXPECT_TRUE(seen.emplace(f.locale, f.ns).second) << f.locale << "/" << f.ns;
  }
  const Catalogue& c = message_catalogue();
  for (const char* lang : kLanguages) {
    for (const char* ns : kNamespaces) EXPECT_NE(c.table(lang, ns), nullptr) << lang << "/" << ns;
    EXPECT_EQ(c.table(lang, "brevant") != nullptr, std::string_view(lang) == "en") << lang;
  }
  ASSERT_NE(c.table("sv-FI", "app"), nullptr);
  ASSERT_NE(c.table("sv-SE", "app"), nullptr);
  EXPECT_EQ(c.table("sv-FI", "app")->size(), 1u);
  EXPECT_EQ(c.table("sv-SE", "app")->size(), 2u);
  EXPECT_EQ(c.table("sv-FI", "shell"), nullptr);
}

TEST(MessageCatalogue, EnglishTablesCarryEveryTextId) {
  const Catalogue& c = message_catalogue();
  const std::pair<const char*, std::size_t> sizes[] = {
      {"app", 168},   {"money", 295},    {"firstrun", 229}, {"shell", 620},
      {"phone", 127}, {"sessions", 235}, {"map", 205},      {"brevant", 57}};
  for (const auto& [ns, n] : sizes) {
    ASSERT_NE(c.table("en", ns), nullptr) << ns;
    EXPECT_EQ(c.table("en", ns)->size(), n) << ns;
  }
  // Every id another language carries exists in English too, so English can
  // always finish a lookup.
  for (const auto& [locale, ns] : c.pairs()) {
    const MessageTable* en = c.table("en", ns);
    ASSERT_NE(en, nullptr) << ns;
    for (const auto& [id, text] : *c.table(locale, ns)) {
      EXPECT_TRUE(en->count(id)) << locale << "/" << ns << ": " << id;
      EXPECT_FALSE(text.empty()) << locale << "/" << ns << ": " << id;
    }
  }
}

// (namespace, id, English text)
using EnglishRow = std::tuple<const char*, const char*, const char*>;

void expect_english(std::span<const EnglishRow> rows) {
  const Locale en{"en", std::nullopt};
  for (const auto& [ns, id, text] : rows) {
    EXPECT_EQ(i18n_text(ns, id, en), std::optional<std::string_view>(text)) << ns << "." << id;
  }
}

TEST(MessageCatalogue, EnglishTextsThatRulesRelyOn) {
  const EnglishRow rows[] = {
      {"app", "attached_label", "Attached"},
      {"app", "attach_empty", "{name} is empty, so it was not attached."},
      {"app", "attach_too_large", "{name} is over {limit} MB, so it was not attached."},
      {"app", "list_end", ", and "},
      {"shell", "note_stuck_question", "A note to {target} could not be delivered"},
      {"shell", "note_stuck_about", " (about {product})"},
      {"shell", "note_stuck_keep", "Keep trying"},
      {"shell", "note_stuck_drop", "Drop the note"},
      {"shell", "ae_open_settings", "Open Automation settings"},
      {"shell", "ae_ask_now", "Ask now"},
      {"shell", "ae_its_on", "It's on now"},
      {"money", "rows_count_other", "{count} rows"},
      {"sessions", "step_minutes_ago_one", "{count} min ago"},
      {"map", "inspector_hint",
       "Click a cell to see what it holds and where the number comes from. Click a sector's "
       "name to open it."},
  };
  expect_english(rows);
}

// The wording the person reads for check outcomes, screens and sheets. The
// photo-check texts once held the check's error code in place of a sentence,
// and other ids held a route, a failure message or a neighbouring screen's
// words; each row pins the sentence the id stands for.
TEST(MessageCatalogue, EnglishTextsReadAsWorded) {
  const EnglishRow rows[] = {
      {"shell", "verify_photos_opening", "Still opening your library — try again in a moment"},
      {"shell", "verify_photos_index_unreadable", "Could not read the photo index"},
      {"shell", "verify_photos_empty", "nothing there yet"},
      {"shell", "verify_photos_not_asked",
       "I haven't asked for your photos yet — the button above does it."},
      {"shell", "verify_photos_denied",
       "Photos access hasn't been given — check Privacy & Security → Photos."},
      {"shell", "verify_photos_read_text_one",
       "Found {count} photos and read the text off one of them."},
      {"shell", "verify_photos_read_text_other",
       "Found {count} photos and read the text off one of them."},
      {"shell", "verify_photos_read_no_text_one",
       "Found {count} photos. Read one of the most recent — no text in it, which is fine."},
      {"shell", "verify_photos_read_no_text_other",
       "Found {count} photos. Read one of the most recent — no text in it, which is fine."},
      {"shell", "verify_photos_in_icloud_one",
       "Found {found} photos, but the one I tried are still in iCloud. I'll read them once "
       "they're on this Mac."},
      {"shell", "verify_photos_in_icloud_other",
       "Found {found} photos, but the {count} I tried are still in iCloud. I'll read them once "
       "they're on this Mac."},
      {"shell", "verify_photos_unreadable_one",
       "Found {found} photos, but couldn't read any of the {count} most recent."},
      {"shell", "verify_photos_unreadable_other",
       "Found {found} photos, but couldn't read any of the {count} most recent."},
      {"shell", "verify_browser_installing",
       "Still installing what the browser check needs — carrying on."},
      {"shell", "verify_browser_install_stalled",
       "The {what} download has stopped moving — nothing new for three minutes. Check the "
       "internet connection, then try again."},
      {"shell", "verify_browser_port_taken",
       "Something else on this Mac is already running Chrome for automation on port {port}, and "
       "this account didn't start it — usually another macOS user who is still logged in. "
       "Anything I did would happen in THEIR browser, not yours. Quit Chrome there, or log that "
       "account out, then run this again."},
      {"shell", "verify_engine_usage_limit",
       "Your AI subscription has hit its usage limit. It resets {reset}."},
      {"shell", "verify_stage_chrome_downloading",
       "Downloading Google Chrome, the browser I work in — {mb} MB so far…"},
      {"shell", "verify_engine_ok", "Asked it something trivial and got the right answer back."},
      {"shell", "report_too_large",
       "That screenshot is {mb} MB, which is too big to send. It has not been attached — "
       "describe what you saw instead."},
      {"shell", "report_context_waiting", "The screen was waiting on: {what}."},
      {"shell", "update_waiting_since", "Waiting for the update to install, since {time}"},
      {"shell", "osl_documents_earlier", "Earlier versions ({count})"},
      {"shell", "areas_add_set", "+ Add a business…"},
      {"shell", "coordinator_show_card", "Show me the card"},
      {"shell", "coordinator_sent", "Sent to the coordinator."},
      {"shell", "live_step_read_other", "Looked through {count} of your notes"},
      {"map", "note_retry", "Try again"},
      {"map", "unknown", "unknown"},
      {"map", "last_touch_on", "Last touch {date}"},
      {"brevant", "send_heading", "Getting it to your {recipient}"},
      {"brevant", "send_heading_default", "Getting it to your accountant"},
      {"brevant", "send_move_files_button_pc", "Show the files"},
      {"firstrun", "screen_a_no_form",
       "No form, no fields, nothing to look up. Anything you leave out, I'll ask about when I "
       "hit it."},
      {"firstrun", "screen_a_example_quoted", "\"{hint}\""},
      {"money", "every_line_rows_other",
       "{count} rows this period, named and sorted, with what proved each name. If a name or a "
       "group is wrong, that is where you put it right."},
      {"sessions", "step_hours_ago_other", "{count} hr ago"},
      {"phone", "mac_asking_one", "Your Mac is asking you one thing."},
      {"app", "circles_me_fixed", "Me is a circle too and cannot be removed."},
  };
  expect_english(rows);
  // The check's arguments fill the named placeholders.
  EXPECT_EQ(i18n_lookup("shell", "verify_photos_unreadable_other",
                        {{"count", "5"}, {"found", "212"}}, {"en", std::nullopt}),
            "Found 212 photos, but couldn't read any of the 5 most recent.");
}

// True for a bare identifier such as "photos_not_authorized": lower-case
// letters and digits in at least two runs joined by single underscores.
bool looks_like_code(std::string_view text) {
  if (text.empty() || text.front() == '_' || text.back() == '_') return false;
  bool underscore = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      if (text[i - 1] == '_') return false;
      underscore = true;
    } else if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
      return false;
    }
  }
  return underscore;
}

TEST(MessageCatalogue, EnglishTextsAreWordsNotCodes) {
  EXPECT_TRUE(looks_like_code("photos_not_authorized"));
  EXPECT_TRUE(looks_like_code("a1_b2"));
  for (const char* text : {"working", "_a", "a_", "a__b", "Not_asked", "a_b c", ""}) {
    EXPECT_FALSE(looks_like_code(text)) << text;
  }
  // No English text is an error code, a route or an unnamed placeholder
  // "{}", which placeholder filling can never fill.
  const Catalogue& c = message_catalogue();
  for (const auto& [locale, ns] : c.pairs()) {
    if (locale != "en") continue;
    for (const auto& [id, text] : *c.table(locale, ns)) {
      EXPECT_FALSE(looks_like_code(text)) << ns << "." << id << ": " << text;
      EXPECT_FALSE(text.starts_with('/')) << ns << "." << id << ": " << text;
      EXPECT_EQ(text.find("{}"), std::string::npos) << ns << "." << id << ": " << text;
    }
  }
}

TEST(MessageCatalogue, BuildRefusesFilesThatAreNotFlatStringMaps) {
  const std::pair<const char*, const char*> bad[] = {
      {"[]", "expected an object"},
      {R"({"a": 1})", "the value of \"a\" is number"},
      {R"({"a": {"b": "c"}})", "the value of \"a\" is object"},
      {R"({"a": "b")", "parse error"},
  };
  for (const auto& [text, why] : bad) {
    const MessageFile files[] = {{"en", "app", "{}"}, {"de", "map", text}};
    auto built = build_catalogue(files);
    ASSERT_TRUE(std::holds_alternative<std::string>(built)) << text;
    const auto& message = std::get<std::string>(built);
    EXPECT_EQ(message.rfind("data/messages/de/map.json is not a flat string map: ", 0), 0u)
        << message;
    EXPECT_NE(message.find(why), std::string::npos) << message;
  }
}

// The catalogue the program runs on: a faulty file is an error its caller
// shows, never a print and a stop inside the rules.
TEST(MessageCatalogue, AFaultyFileIsAnErrorForTheCaller) {
  const MessageFile bad[] = {{"en", "app", R"({"a": "b"})"}, {"de", "map", "[]"}};
  try {
    (void)checked_catalogue(bad);
    ADD_FAILURE() << "a faulty file gave a catalogue";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(),
                 "The message catalogue compiled into this program is faulty; fix the file and "
                 "rebuild");
    EXPECT_EQ(e.root_cause(),
              "data/messages/de/map.json is not a flat string map: expected an object, found "
              "array");
  }
  const Catalogue good = checked_catalogue(std::span(bad, 1));
  ASSERT_NE(good.table("en", "app"), nullptr);
  EXPECT_EQ(good.table("en", "app")->at("a"), "b");
}

TEST(LocaleLookup, NormalisesTags) {
  const std::pair<const char*, Locale> rows[] = {
      {"pt_br", {"pt", "BR"}},          {" EN-gb ", {"en", "GB"}},  {"zh-Hant-TW", {"zh", "TW"}},
      {"sv", {"sv", std::nullopt}},     {"", {"en", std::nullopt}}, {"-", {"en", std::nullopt}},
      {"es-419", {"es", std::nullopt}}, {"-de-at", {"de", "AT"}},
  };
  for (const auto& [tag, locale] : rows) EXPECT_EQ(normalize_locale(tag), locale) << tag;
}

TEST(LocaleLookup, FallsBackFromRegionToLanguageToEnglish) {
  EXPECT_EQ(locale_chain({"sv", "FI"}), (std::vector<std::string>{"sv-FI", "sv", "en"}));
  EXPECT_EQ(locale_chain({"en", "GB"}), (std::vector<std::string>{"en-GB", "en"}));
  EXPECT_EQ(locale_chain({"en", std::nullopt}), (std::vector<std::string>{"en"}));

  const Catalogue& c = message_catalogue();
  const Locale sv_fi = normalize_locale("sv_FI");
  const Locale sv = normalize_locale("sv");
  const auto fi_text = i18n_text("app", "setup_banks_neutral", sv_fi);
  ASSERT_TRUE(fi_text);
  EXPECT_EQ(*fi_text, c.table("sv-FI", "app")->at("setup_banks_neutral"));
  EXPECT_NE(*fi_text, *i18n_text("app", "setup_banks_neutral", sv));
  // Every other id of a Finland-Swedish person comes from Swedish, then English.
  EXPECT_EQ(i18n_text("app", "pnw_setup_answer_hint", sv_fi),
            i18n_text("app", "pnw_setup_answer_hint", sv));
  EXPECT_EQ(i18n_text("app", "attached_label", sv_fi), "Attached");
  // Sweden's table overrides both of its texts.
  const Locale sv_se{"sv", "SE"};
  EXPECT_EQ(i18n_text("app", "pnw_setup_answer_hint", sv_se),
            c.table("sv-SE", "app")->at("pnw_setup_answer_hint"));
  // Only English has "brevant"; other languages reach it through English.
  EXPECT_EQ(i18n_text("brevant", "send_ready_grey_one", {"de", std::nullopt}),
            "It's drafted — one row below is still grey.");
  EXPECT_EQ(i18n_text("shell", "no_such_text", {"de", std::nullopt}), std::nullopt);
}

TEST(LocaleLookup, FillsPlaceholdersInTheOrderGiven) {
  EXPECT_EQ(fill_placeholders("{a}", {{"a", "{b}"}, {"b", "x"}}), "x");
  EXPECT_EQ(fill_placeholders("{a}", {{"b", "x"}, {"a", "{b}"}}), "{b}");
  EXPECT_EQ(fill_placeholders("{n} and {n}, {m}", {{"n", "1"}}), "1 and 1, {m}");
  EXPECT_EQ(i18n_lookup("app", "attach_too_large", {{"name", "a.pdf"}, {"limit", "25"}},
                        {"fi", std::nullopt}),
            "a.pdf is over 25 MB, so it was not attached.");
  EXPECT_EQ(i18n_lookup("map", "no_such_text", {}, {"en", std::nullopt}),
            "\u27E6map.no_such_text\u27E7");
}

TEST(LocaleLookup, ShellTablesExistForEveryLanguage) {
  auto locales = catalogue_locales("shell");
  EXPECT_EQ(locales.size(), 24u);
  EXPECT_EQ(catalogue_locales("app").size(), 26u);
}

}  // namespace
}  // namespace tessaly::decisions::i18n
