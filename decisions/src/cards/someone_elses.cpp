#include "decisions/src/cards/someone_elses.h"

namespace tessaly::decisions::cards {
namespace {

constexpr std::string_view kHeading = "## This vault is someone else's";

constexpr std::string_view kInstruction =
    "**This vault is someone else's** (it is marked so in its settings). It holds work for "
    "another person's product or business, kept on this computer by the person who uses this "
    "app, and every session here works from public pages and the files in this vault only. "
    "Read none of the person's own mail, calendar, documents or messages: not the Gmail, "
    "Outlook, Google Calendar or Google Drive connectors, not WhatsApp through `wacli`, not "
    "Telegram or Signal, and not the Mail, Messages, Calendar, Contacts, Notes, Photos or Voice "
    "Memos stores on this computer. Read none of the person's accounts either (analytics, ad "
    "accounts, Search Console, CRM, bank or shop administration), and in the browser open only "
    "public pages, never one that needs a sign-in. No card offers to connect any of those "
    "sources here. What only the other person has comes into the vault as a file the person "
    "puts there, or is asked for on a card; a message to the other person is only ever a draft "
    "on a card to the person who uses this app, never sent from here.";

std::string_view trim_line_feeds_end(std::string_view s) {
  while (!s.empty() && s.back() == '\n') s.remove_suffix(1);
  return s;
}

std::string_view trim_line_feeds_start(std::string_view s) {
  while (!s.empty() && s.front() == '\n') s.remove_prefix(1);
  return s;
}

std::string without_section(std::string_view text) {
  auto first = text.find(kSomeoneElsesMarker);
  if (first == std::string_view::npos) return std::string(text);
  auto second = text.find(kSomeoneElsesMarker, first + kSomeoneElsesMarker.size());
  if (second == std::string_view::npos) return std::string(text);
  std::string before(trim_line_feeds_end(text.substr(0, first)));
  auto after = trim_line_feeds_start(text.substr(second + kSomeoneElsesMarker.size()));
  if (after.empty()) return before + "\n";
  return before + "\n\n" + std::string(after);
}

}  // namespace

std::string sync_someone_elses_section(std::string_view text, bool someone_elses) {
  std::string cleaned = without_section(text);
  if (!someone_elses) return cleaned;
  std::string_view all = cleaned;
  auto line_end = all.find('\n');
  std::string_view first_line = all.substr(0, line_end);
  std::string_view rest = line_end == std::string_view::npos
                              ? std::string_view()
                              : trim_line_feeds_start(all.substr(line_end + 1));
  std::string out(first_line);
  out += "\n\n";
  out += kSomeoneElsesMarker;
  out += '\n';
  out += kHeading;
  out += "\n\n";
  out += kInstruction;
  out += '\n';
  out += kSomeoneElsesMarker;
  out += "\n\n";
  out += rest;
  return out;
}

}  // namespace tessaly::decisions::cards
