#include "decisions/src/i18n/lookup.h"

#include "core/src/text/letter_case.h"
#include "core/src/text/white_space.h"

namespace tessaly::decisions::i18n {
Locale normalize_locale(std::string_view tag) {
  std::string t(text::trim_white_space(tag));
  for (char& c : t) {
    if (c == '_') c = '-';
  }
  std::vector<std::string_view> pieces;
  std::string_view rest = t;
  while (true) {
    auto dash = rest.find('-');
    pieces.push_back(rest.substr(0, dash));
    if (dash == std::string_view::npos) break;
    rest.remove_prefix(dash + 1);
  }
  Locale locale{"en", std::nullopt};
  std::size_t i = 0;
  while (i < pieces.size() && pieces[i].empty()) ++i;
  if (i == pieces.size()) return locale;
  locale.language = text::ascii_lower(pieces[i]);
  for (++i; i < pieces.size(); ++i) {
    if (pieces[i].size() == 2) {
      locale.region = text::ascii_upper(pieces[i]);
      break;
    }
  }
  return locale;
}

std::vector<std::string> locale_chain(const Locale& locale) {
  std::vector<std::string> chain;
  if (locale.region) chain.push_back(locale.language + "-" + *locale.region);
  chain.push_back(locale.language);
  if (locale.language != "en") chain.push_back("en");
  return chain;
}

std::optional<std::string_view> i18n_text(const Catalogue& catalogue, std::string_view ns,
                                          std::string_view id, const Locale& locale) {
  for (const auto& tag : locale_chain(locale)) {
    const MessageTable* table = catalogue.table(tag, ns);
    if (!table) continue;
    if (auto it = table->find(std::string(id)); it != table->end()) return it->second;
  }
  return std::nullopt;
}

std::optional<std::string_view> i18n_text(std::string_view ns, std::string_view id,
                                          const Locale& locale) {
  return i18n_text(message_catalogue(), ns, id, locale);
}

std::string fill_placeholders(std::string_view text, const Placeholders& pairs) {
  std::string out(text);
  for (const auto& [name, value] : pairs) {
    const std::string needle = "{" + name + "}";
    std::string next;
    std::size_t from = 0;
    for (auto at = out.find(needle); at != std::string::npos; at = out.find(needle, from)) {
      next.append(out, from, at - from);
      next += value;
      from = at + needle.size();
    }
    next.append(out, from);
    out = std::move(next);
  }
  return out;
}

// "⟦{ns}.{id}⟧", what a lookup gives for a text no table has.
static std::string missing_text_marker(std::string_view ns, std::string_view id) {
  return "\u27E6" + std::string(ns) + "." + std::string(id) + "\u27E7";
}

std::string i18n_lookup(std::string_view ns, std::string_view id, const Placeholders& pairs,
                        const Locale& locale) {
  if (auto text = i18n_text(ns, id, locale)) return fill_placeholders(*text, pairs);
  return missing_text_marker(ns, id);
}

std::optional<std::string> i18n_text_pc(std::string_view ns, std::string_view id,
                                        const Locale& locale) {
  const Catalogue& catalogue = message_catalogue();
  for (const auto& tag : locale_chain(locale)) {
    const MessageTable* table = catalogue.table(tag, ns);
    if (!table) continue;
    if (auto it = table->find(std::string(id) + "_pc"); it != table->end()) return it->second;
    if (auto it = table->find(std::string(id)); it != table->end()) {
      std::string text = it->second;
      for (std::size_t at = 0; (at = text.find("Mac", at)) != std::string::npos; at += 2) {
        text.replace(at, 3, "PC");
      }
      return text;
    }
  }
  return std::nullopt;
}

std::string i18n_lookup_pc(std::string_view ns, std::string_view id, const Placeholders& pairs,
                           const Locale& locale) {
  if (auto text = i18n_text_pc(ns, id, locale)) return fill_placeholders(*text, pairs);
  return missing_text_marker(ns, id);
}

std::vector<Locale> catalogue_locales(std::string_view ns) {
  std::vector<Locale> out;
  for (const auto& tag : message_catalogue().locales_with(ns)) out.push_back(normalize_locale(tag));
  return out;
}

}  // namespace tessaly::decisions::i18n
