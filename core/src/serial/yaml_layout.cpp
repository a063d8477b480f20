#include "core/src/serial/yaml_layout.h"

#include <algorithm>
#include <map>

#include "core/src/serial/errors.h"
#include "core/src/serial/yaml_source.h"

namespace tessaly::serial {
namespace {

enum class LineKind { Blank, Comment, IndentedComment, Other };

LineKind line_kind(std::string_view line) {
  std::size_t p = line.find_first_not_of(" \t\r\n");
  if (p == std::string_view::npos) return LineKind::Blank;
  if (line[p] != '#') return LineKind::Other;
  return p == 0 ? LineKind::Comment : LineKind::IndentedComment;
}

struct Lines {
  std::string_view text;
  std::vector<std::size_t> starts;  // of each line; one past the last when the text ends in LF

  std::size_t count() const {
    return text.ends_with('\n') || text.empty() ? starts.size() - 1 : starts.size();
  }
  std::size_t offset(std::size_t line) const {
    return line < starts.size() ? starts[line] : text.size();
  }
  std::string_view line(std::size_t l) const {
    return text.substr(offset(l), offset(l + 1) - offset(l));
  }
};

}  // namespace

std::string yaml_lines_after(YamlBlockEnd end, std::string_view lines) {
  if (end == YamlBlockEnd::None) return std::string(lines);
  std::string out;
  out.reserve(lines.size());
  bool at_start = true;
  while (!lines.empty()) {
    std::size_t nl = lines.find('\n');
    std::string_view line = lines.substr(0, nl == std::string_view::npos ? lines.size() : nl + 1);
    lines.remove_prefix(line.size());
    if (at_start && line_kind(line) == LineKind::Blank) {
      if (end == YamlBlockEnd::Block) out += line.substr(line.find_first_not_of(" \t"));
      continue;
    }
    at_start = false;
    out += line;
  }
  return out;
}

std::optional<YamlSpans> cut_yaml_entries(std::string_view text,
                                          std::span<const YamlEntryLines> entries) {
  if (text.starts_with("\xEF\xBB\xBF")) return std::nullopt;
  Lines lines{text, {0}};
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') {
      lines.starts.push_back(i + 1);
    } else if (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
      return std::nullopt;  // a carriage return alone breaks the line for the reader
    } else if (c == '\xC2' && i + 1 < text.size() && text[i + 1] == '\x85') {
      return std::nullopt;  // the reader also breaks lines at U+0085, U+2028, U+2029
    } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
               (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
      return std::nullopt;
    }
  }
  const std::size_t count = lines.count();
  YamlSpans out;
  std::size_t next_free = 0;  // the first line no entry holds yet
  for (std::size_t k = 0; k < entries.size(); ++k) {
    const YamlEntryLines& e = entries[k];
    YamlEntrySpan& span = out.entries.emplace_back();
    span.key = e.key;
    span.block_end = e.block_end;
    std::string_view key_line = lines.line(e.key_line);
    span.usable = e.key_line >= next_free && !key_line.empty() && key_line[0] != ' ' &&
                  key_line[0] != '\t' && (e.key_column == 0 || key_line[0] == '?');
    const std::size_t first = std::max(e.key_line, next_free);
    for (std::size_t l = next_free; l < e.key_line; ++l) {
      if (line_kind(lines.line(l)) == LineKind::Other) span.usable = false;
    }
    // The indented comments right after the value belong to it.
    std::size_t limit = k + 1 < entries.size() ? entries[k + 1].key_line : count;
    std::size_t last = std::max(e.last_line, first);
    if (count > 0) last = std::min(last, count - 1);
    for (std::size_t l = last + 1; l < limit; ++l) {
      LineKind kind = line_kind(lines.line(l));
      if (kind == LineKind::IndentedComment) {
        last = l;
      } else if (kind != LineKind::Blank) {
        break;
      }
    }
    span.lead_begin = lines.offset(next_free);
    span.own_begin = lines.offset(first);
    span.own_end = lines.offset(std::max(last + 1, first));
    next_free = std::max(next_free, last + 1);
  }
  out.trailer_begin = lines.offset(next_free);
  for (std::size_t l = next_free; l < count; ++l) {
    if (line_kind(lines.line(l)) == LineKind::Other) out.trailer_comments_only = false;
  }
  return out;
}

std::optional<YamlTextLayout> yaml_text_layout(std::string_view text) {
  std::optional<YamlSpans> spans;
  try {
    spans = YamlSource(text).entry_spans();
  } catch (const SerialError&) {
    return std::nullopt;
  }
  if (!spans) return std::nullopt;
  YamlTextLayout out;
  auto view = [&](std::size_t from, std::size_t to) {
    from = std::min(from, text.size());
    return text.substr(from, std::min(to, text.size()) - from);
  };
  for (const auto& e : spans->entries) {
    if (!e.usable) return std::nullopt;
    out.entries.push_back(
        {e.key, view(e.lead_begin, e.own_begin), view(e.own_begin, e.own_end), e.block_end});
  }
  out.trailer = view(spans->trailer_begin, text.size());
  return out;
}

std::string keep_yaml_layout(std::string_view old_text, std::string_view new_text) {
  auto old_layout = yaml_text_layout(old_text);
  auto new_layout = yaml_text_layout(new_text);
  if (!old_layout || !new_layout) return std::string(new_text);
  const auto& olds = old_layout->entries;
  const auto& news = new_layout->entries;

  // The n-th entry of a key in the old text is the n-th of it in the new one.
  std::map<std::string_view, std::vector<int>> new_by_key;
  for (std::size_t j = 0; j < news.size(); ++j) {
    new_by_key[news[j].key].push_back(static_cast<int>(j));
  }
  std::map<std::string_view, std::size_t> seen;
  struct Slot {
    int old_index;
    int new_index;
  };
  std::vector<Slot> slots;
  std::vector<bool> placed(news.size(), false);
  for (std::size_t i = 0; i < olds.size(); ++i) {
    std::size_t n = seen[olds[i].key]++;
    const auto& candidates = new_by_key[olds[i].key];
    int j = n < candidates.size() ? candidates[n] : -1;
    if (j >= 0) placed[static_cast<std::size_t>(j)] = true;
    slots.push_back({static_cast<int>(i), j});
  }
  auto slot_of = [&](int j) {
    return std::find_if(slots.begin(), slots.end(),
                        [j](const Slot& s) { return s.new_index == j; });
  };
  // New entries follow the new entry before them; the first ones lead.
  int previous = -1;
  for (std::size_t j = 0; j < news.size(); ++j) {
    int jj = static_cast<int>(j);
    if (!placed[j]) {
      auto at = previous < 0 ? std::find_if(slots.begin(), slots.end(),
                                            [](const Slot& s) { return s.new_index >= 0; })
                             : slot_of(previous) + 1;
      slots.insert(at, Slot{-1, jj});
    }
    previous = jj;
  }

  std::string out;
  out.reserve(new_text.size() + old_text.size() / 4);
  YamlBlockEnd before = YamlBlockEnd::None;  // how the text so far ends
  auto append = [&](std::string_view piece) {
    if (piece.empty()) return;
    if (!out.empty() && out.back() != '\n') out += '\n';
    std::string fit = yaml_lines_after(before, piece);
    if (fit.empty()) return;  // only blank lines, left out: still after the block
    out += fit;
    before = YamlBlockEnd::None;
  };
  for (const Slot& s : slots) {
    const YamlEntryText* fresh =
        s.new_index >= 0 ? &news[static_cast<std::size_t>(s.new_index)] : nullptr;
    append(s.old_index >= 0 ? olds[static_cast<std::size_t>(s.old_index)].leading : fresh->leading);
    if (fresh && !fresh->own.empty()) {
      append(fresh->own);
      before = fresh->block_end;
    }
  }
  append(old_layout->trailer);
  if (!out.empty() && out.back() != '\n' && new_text.ends_with('\n')) out += '\n';
  return out;
}

}  // namespace tessaly::serial
