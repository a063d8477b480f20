#include "core-lib/src/services/consent_card/consent_card.h"

#include <chrono>
#include <system_error>

#include "core-lib/src/notes/asset_note.h"
#include "core-lib/src/paths/app_folder.h"
#include "core/src/clock.h"
#include "core/src/edition.h"
#include "core/src/files/atomic_write.h"
#include "core/src/log.h"
#include "core/src/models/config/vault_folders.h"
#include "core/src/serial/rfc3339.h"
#include "core/src/text/white_space.h"
#include "decisions/src/frontmatter/fields.h"
#include "platform/src/file_io.h"

namespace tessaly::services::consent_card {
namespace fs = std::filesystem;
namespace cards = decisions::cards;
using decisions::frontmatter::frontmatter_field;
using decisions::frontmatter::set_frontmatter_fields;
using decisions::frontmatter::yaml_quote;

namespace {

constexpr std::chrono::seconds kStaleAfter{86'400};

auto logger() {
  return log::get("tessaly::services::consent_card");
}

std::optional<std::string> read_text(const fs::path& path) {
  try {
    return notes::read_note_file(path);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// An identity id that names exactly one folder below the registry folder.
bool is_one_folder_name(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\\') == std::string_view::npos && id.find('\0') == std::string_view::npos;
}

// Whether the file changed less than a day ago; a time that cannot be read
// or lies in the future counts as stale.
bool changed_recently(const fs::path& path) {
  const auto info = platform::file_info(path);
  if (!info) return false;
  const auto now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(clock().now().time_since_epoch())
          .count();
  const auto age = now - info->mtime_ns;
  return age >= 0 && age < std::chrono::nanoseconds(kStaleAfter).count();
}

}  // namespace

std::string product_terms_page() {
  return "https://" + std::string(edition::current().id) + ".app/terms";
}

std::optional<fs::path> consent_card_path(const fs::path& vault, const AppConfig* config) {
  if (!config) return std::nullopt;
  std::error_code ec1, ec2;
  const fs::path configured = fs::canonical(config->tessaly_path, ec1);
  const fs::path given = fs::canonical(vault, ec2);
  if (config->tessaly_path.empty() || ec1 || ec2 || configured != given) {
    logger()->warn("Consent card: not raised; the refused vault {} is not this config's vault {}",
                   vault.string(), config->tessaly_path);
    return std::nullopt;
  }
  if (!config->active_identity_id) return std::nullopt;
  const std::string_view id = text::trim_white_space(*config->active_identity_id);
  if (id.empty()) return std::nullopt;
  if (!is_one_folder_name(id)) {
    logger()->warn("Consent card: not raised; the active identity {} cannot name a folder",
                   *config->active_identity_id);
    return std::nullopt;
  }
  return models::config::registry_path(*config) / std::string(id) / "questions" /
         (std::string(cards::kConsentSlug) + ".md");
}

std::string consent_timestamp() {
  const serial::TimePoint now = std::chrono::floor<std::chrono::seconds>(clock().now());
  return serial::format_rfc3339_utc(now, serial::Offset::z);
}

cards::AcceptanceWording consent_wording(const AppConfig* config) {
  const auto locale = decisions::i18n::normalize_locale(
      config && config->locale ? std::string_view(*config->locale) : std::string_view("en"));
  const bool openai = config && config->agent_harness == models::config::AgentHarnessKind::Codex;
  const auto& ed = edition::current();
  return cards::acceptance_wording(ed, ed.display_name, product_terms_page(), openai, locale);
}

void raise_consent_card(const fs::path& vault, const AppConfig* config, bool only_if_stale) {
  const auto path = consent_card_path(vault, config);
  if (!path) return;
  if (auto text = read_text(*path)) {
    if (frontmatter_field(*text, "status") == "open") return;
    if (only_if_stale && changed_recently(*path)) return;
  }
  const std::string card =
      cards::render_consent_card(consent_wording(config), consent_timestamp(), false);
  try {
    files::write_file_atomic(*path, card);
    logger()->info("Consent card: put on the queue at {}", path->string());
  } catch (const std::exception& e) {
    logger()->warn("Consent card: could not write {}: {}", path->string(), describe(e));
  }
}

void raise_consent_card_unless_accepted(const fs::path& vault, const AppConfig* config) {
  if (!read_browser_handover(vault)) raise_consent_card(vault, config, false);
}

fs::path browser_handover_path(const fs::path& vault) {
  return paths::app_folder(vault) / "browser-handover.json";
}

bool read_browser_handover(const fs::path& vault) {
  const auto record = cards::acceptance_record(read_text(browser_handover_path(vault)));
  return record && record->accepted_at;
}

bool take_consent_answer(const fs::path& card_path, const fs::path& vault,
                         const AppConfig* config) {
  const auto card = read_text(card_path);
  if (!card) return false;
  switch (cards::consent_answer_state(*card)) {
    case cards::ConsentAnswer::NotApplicable:
      return false;
    case cards::ConsentAnswer::Accepted: {
      const fs::path record_path = browser_handover_path(vault);
      const auto earlier = cards::acceptance_record(read_text(record_path));
      const std::string at = consent_timestamp();
      const auto record =
          cards::record_acceptance(earlier, at, std::string(cards::kConsentSlug),
                                   std::pair{std::string(cards::kConsentSlug),
                                             frontmatter_field(*card, "question").value_or("")},
                                   edition::current().display_name);
      try {
        files::write_file_atomic(record_path, cards::write_acceptance(record));
      } catch (const std::exception& e) {
        logger()->warn("Consent card: answered, but the record could not be written to {}: {}",
                       record_path.string(), describe(e));
        return false;
      }
      if (auto recorded = set_frontmatter_fields(*card, {{"consent_recorded", at}})) {
        try {
          files::write_file_atomic(card_path, *recorded);
        } catch (const std::exception&) {
          // The record holds the acceptance; the card only remembers it was read.
        }
      }
      logger()->info("Consent card: accepted from the queue; recorded in {}", record_path.string());
      return true;
    }
    case cards::ConsentAnswer::Declined:
      if (!cards::is_answered_with_decline(*card)) return false;
      try {
        files::write_file_atomic(card_path, cards::render_consent_card(consent_wording(config),
                                                                       consent_timestamp(), true));
        logger()->info("Consent card: declined on the queue; asked again with what that means");
      } catch (const std::exception& e) {
        logger()->warn("Consent card: declined, but could not reopen {}: {}", card_path.string(),
                       describe(e));
      }
      return false;
  }
  return false;
}

void retire_consent_card(const fs::path& vault, const AppConfig* config) {
  if (!read_browser_handover(vault)) return;
  const auto path = consent_card_path(vault, config);
  if (!path) return;
  const auto card = read_text(*path);
  if (!card || frontmatter_field(*card, "status") != "open") return;
  const std::string at = yaml_quote(consent_timestamp());
  const auto retired = set_frontmatter_fields(*card, {{"status", "dismissed"},
                                                      {"dismissed_by", "app"},
                                                      {"dismissed_at", at},
                                                      {"consent_recorded", at}});
  if (!retired) return;
  try {
    files::write_file_atomic(*path, *retired);
  } catch (const std::exception&) {
    // Left open: the next retirement tries again.
  }
}

}  // namespace tessaly::services::consent_card
