// The give-up rule for rounds held back (held-rounds.json): a round tried
// four times is given up, unless it waits for captions or for the person to
// sign in again, which no number of tries settles. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaly::decisions::cards {

// What the rule reads of a held round.
struct HeldRoundFacts {
  std::string cadence;  // the studio or map name the round is for
  std::optional<std::string> period;
  std::optional<std::string> map;
  std::string reason;  // why it is held: "captions", "signed_out", "stalled", ...
  std::uint32_t attempts = 0;
};

inline constexpr std::uint32_t kHeldRoundTries = 4;

// None when the round is kept; otherwise the warning line that says it was
// given up: held round {cadence} {period} {map} ({reason}) gave up after {n}
// tries, the optional keys in double quotes or "none".
std::optional<std::string> held_round_given_up(const HeldRoundFacts& round);

}  // namespace tessaly::decisions::cards
