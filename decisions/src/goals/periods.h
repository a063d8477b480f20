// Goal periods of the Zembrel edition: a week, a sprint of two weeks or a
// cycle of six weeks, laid on ISO weeks. The period of a day gives the label
// that names its goals file ("2026-W48", "2026-S24", "2026-C08"). Pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly::decisions::goals {

enum class PeriodKind { Week, Sprint, Cycle };

// "week", "sprint", "cycle": the word the period note's `length` holds.
std::string_view period_word(PeriodKind kind);

// The word trimmed and ASCII lower-cased; none for any other word.
std::optional<PeriodKind> parse_goal_period_kind(std::string_view word);

// The label of the period of `kind` that holds the ISO date `date`
// ("YYYY-MM-DD"); none when the text is not such a date.
std::optional<std::string> current_period_label(std::string_view date, PeriodKind kind);

// The slug of a title: letters and digits lower-cased, every run of other
// characters one "-", none at either end.
std::string title_slug(std::string_view title);

}  // namespace tessaly::decisions::goals
