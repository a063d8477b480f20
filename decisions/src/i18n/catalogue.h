// The message catalogue: the texts the person sees, per locale tag and
// namespace, built once from the compiled message files and never changed
// afterwards, so readers on any thread share it without locks.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "decisions/src/i18n/message_files.h"

namespace tessaly::decisions::i18n {

// One file's texts: text id -> text.
using MessageTable = std::unordered_map<std::string, std::string>;

class Catalogue {
 public:
  // The table of (locale tag, namespace), or nullptr when there is none.
  const MessageTable* table(std::string_view locale, std::string_view ns) const;

  // Every (locale tag, namespace) pair, sorted.
  std::vector<std::pair<std::string, std::string>> pairs() const;

  // The locale tags that have a table of `ns`, sorted.
  std::vector<std::string> locales_with(std::string_view ns) const;

  // Later files for the same pair replace earlier ones.
  void insert(std::string locale, std::string ns, MessageTable table);

 private:
  using PairView = std::pair<std::string_view, std::string_view>;
  // Orders (locale, namespace) pairs and lets lookups use views.
  struct PairLess {
    using is_transparent = void;
    static PairView view(const std::pair<std::string, std::string>& p) {
      return {p.first, p.second};
    }
    static PairView view(const PairView& p) { return p; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
      return view(a) < view(b);
    }
  };
  std::map<std::pair<std::string, std::string>, MessageTable, PairLess> tables_;
};

// Builds a catalogue from files; a file that is not a flat JSON object of
// strings gives the message "data/messages/{locale}/{namespace}.json is not a
// flat string map: {error}" in place of a catalogue.
std::variant<Catalogue, std::string> build_catalogue(std::span<const MessageFile> files);

// build_catalogue for a catalogue the program cannot do without: a faulty
// file throws tessaly::Error, "The message catalogue compiled into this
// program is faulty; fix the file and rebuild", over the file's message.
Catalogue checked_catalogue(std::span<const MessageFile> files);

// The catalogue of the compiled files, built on first use (concurrent first
// callers wait for the one build). A faulty compiled file is a defect of the
// build: every call throws checked_catalogue's error, for the caller to show
// as it shows any error.
const Catalogue& message_catalogue();

}  // namespace tessaly::decisions::i18n
