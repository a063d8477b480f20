// Names in the bookkeeping folders: which folder names are periods, which
// names a set of books may not take, and which files of a sets folder are
// set files. Pure functions of their arguments; none fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly::decisions::books {

// The kinds of sets of books, each in its own folder (see set_kind_folder).
enum class SetKind : std::uint8_t { Books = 0, Money = 1, Household = 2 };

// The kind's folder below the vault root, "/" between its parts:
// "Notes/bookkeeping/books", "Notes/money/sets", "Notes/ostrel/sets".
std::string_view set_kind_folder(SetKind kind);

// A year ("2024"), a month ("2024-03"; any two digits) or a quarter
// ("2024-q1", "2024-Q1").
bool is_period_id(std::string_view text);

// Whether a set of that kind may not be called `name`: kind Books only
// "books"; the others names of what a set keeps in its own folder, "sets",
// empty names and names that could leave the folder.
bool reserved_set_name(SetKind kind, std::string_view name);

// The slug of a set file of the Money and Household kinds: "<slug>.md" with
// a slug that is no hidden name, holds no "/" or "\", is not reserved for the
// kind and is no period. None for anything else.
std::optional<std::string> set_slug_from_file_name(SetKind kind, std::string_view name);

}  // namespace tessaly::decisions::books
