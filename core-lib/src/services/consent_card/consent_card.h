// The consent card service: puts the card `may-i-work-as-you` on the
// person's queue, reads their answer, records an acceptance in
// `browser-handover.json` and retires the card once the acceptance was given
// elsewhere. The card's text and the meaning of an answer are the rules of
// decisions/src/cards/consent_card.h.
//
// Every function works from the configuration it is handed (nullptr when it
// could not be loaded), reads the time from tessaly::clock(), does blocking
// file work on the caller's thread and takes no lock. Failures are logged
// ("Consent card: ..."), never thrown. Every file is replaced through the
// atomic writer, so a failed write leaves the card and the record as they
// were.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/src/models/config/app_config.h"
#include "decisions/src/cards/consent_card.h"

namespace tessaly::services::consent_card {

using models::config::AppConfig;

// The address of the product's terms page.
std::string product_terms_page();

// The card's path: <registry>/<active identity>/questions/may-i-work-as-you.md.
// None when there is no configuration, no usable active identity (silently),
// or `vault` is not the configuration's vault (with a warning naming both).
std::optional<std::filesystem::path> consent_card_path(const std::filesystem::path& vault,
                                                       const AppConfig* config);

// Puts the card on the queue unless it is open already or, with
// `only_if_stale`, its file changed less than a day ago.
void raise_consent_card(const std::filesystem::path& vault, const AppConfig* config,
                        bool only_if_stale);

// raise_consent_card(vault, config, false) unless an acceptance is recorded.
void raise_consent_card_unless_accepted(const std::filesystem::path& vault,
                                        const AppConfig* config);

// The current UTC time as "%Y-%m-%dT%H:%M:%SZ".
std::string consent_timestamp();

// The wording for the configuration: its language (English by default) and
// its agent engine's provider (Anthropic unless Codex is chosen).
decisions::cards::AcceptanceWording consent_wording(const AppConfig* config);

// Acts on a changed card: records an accepted one (true), asks again after a
// refusal; false in every other case.
bool take_consent_answer(const std::filesystem::path& card, const std::filesystem::path& vault,
                         const AppConfig* config);

// Dismisses the open card once an acceptance is recorded.
void retire_consent_card(const std::filesystem::path& vault, const AppConfig* config);

// <app folder of the vault>/browser-handover.json.
std::filesystem::path browser_handover_path(const std::filesystem::path& vault);

// Whether the vault's acceptance record holds an acceptance.
bool read_browser_handover(const std::filesystem::path& vault);

}  // namespace tessaly::services::consent_card
