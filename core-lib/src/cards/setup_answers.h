// Spoken answers to set-up cards: once the recording a set-up card waits on
// (its `answer_clip`) is transcribed, its words become the card's answer; a
// recording without words unlinks the card so the person can answer again.
// Fits notes::ApplySpokenSetupAnswer, which the transcription worker and the
// start-up pass over waiting cards (settle_waiting_setup_answers) call.
//
// Blocking file work on the caller's thread; no lock. Logs with the prefix
// "Setup answer: ".
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tessaly::cards {

// The recording's path relative to the registry folder, its parts joined by
// "/", compared part by part; none when it does not lie under the folder.
std::optional<std::string> answer_clip_path(const std::filesystem::path& registry,
                                            const std::filesystem::path& recording);

// Applies `words` of the recording to every card of the registry folder that
// waits on it (answer_clip equal to the clip path, byte for byte), each card
// replaced through the atomic writer; a failure on one card is logged and
// the others go on. A recording outside the folder, or one no card waits
// on, changes nothing and logs nothing.
void apply_spoken_setup_answer(const std::filesystem::path& registry,
                               const std::filesystem::path& recording,
                               const std::optional<std::string>& words);

}  // namespace tessaly::cards
