#include "core-lib/src/services/vault_repo/redact.h"

#include <cctype>

namespace tessaly::services::vault_repo {
namespace {

bool is_scheme_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// Characters that end the authority part of a URL (or the URL itself, in
// running text).
bool ends_authority(char c) {
  return c == '/' || c == '?' || c == '#' || c == '\'' || c == '"' || c == '<' || c == '>' ||
         std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::string redact_credentials(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t sep = text.find("://", pos);
    if (sep == std::string_view::npos) break;
    std::size_t scheme_start = sep;
    while (scheme_start > pos && is_scheme_char(text[scheme_start - 1])) --scheme_start;
    std::size_t authority = sep + 3;
    std::size_t end = authority;
    while (end < text.size() && !ends_authority(text[end])) ++end;
    // The last "@" of the authority ends the user part (a password may hold
    // an "@" of its own when it was not escaped).
    std::size_t at = text.substr(authority, end - authority).rfind('@');
    out.append(text.substr(pos, authority - pos));
    if (at != std::string_view::npos) {
      std::string_view scheme = text.substr(scheme_start, sep - scheme_start);
      std::string_view userinfo = text.substr(authority, at);
      std::size_t colon = userinfo.find(':');
      bool web = scheme == "http" || scheme == "https";
      if (colon != std::string_view::npos) {
        out.append(userinfo.substr(0, colon));
        out.append(":***");
      } else {
        out.append(web ? std::string_view("***") : userinfo);
      }
      out.push_back('@');
      pos = authority + at + 1;
    } else {
      pos = authority;
    }
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace tessaly::services::vault_repo
