#include "core-lib/src/notes/record_note.h"

#include <map>
#include <mutex>
#include <optional>
#include <system_error>

#include "core-lib/src/notes/asset_note.h"
#include "core/src/error.h"
#include "core/src/files/atomic_write.h"
#include "core/src/quote.h"
#include "core/src/serial/yaml.h"
#include "core/src/text/line_ends.h"
#include "core/src/text/utf8.h"
#include "core/src/text/white_space.h"
#include "decisions/src/frontmatter/split_patterns.h"

namespace tessaly::notes {
namespace {

namespace fs = std::filesystem;
using serial::YamlValue;

// What a note holds before a write: nothing, nothing worth keeping, a
// readable mapping, or something the writer must not replace blindly.
struct NoteState {
  enum class Kind { Missing, Blank, Record, Unreadable } kind = Kind::Missing;
  YamlValue mapping = YamlValue::mapping();
  std::string why;  // for Unreadable
};

NoteState inspect_note(const fs::path& path) {
  NoteState out;
  std::error_code ec;
  if (fs::symlink_status(path, ec).type() == fs::file_type::not_found) return out;
  out.kind = NoteState::Kind::Unreadable;
  std::string text;
  try {
    text = read_note_file(path);
  } catch (const Error& e) {
    out.why = "it cannot be read (" + e.chain() + ")";
    return out;
  }
  if (text::trim_white_space(text).empty()) {
    out.kind = NoteState::Kind::Blank;
    return out;
  }
  if (!text::is_valid_utf8(text)) {
    out.why = "it is not UTF-8 text";
    return out;
  }
  auto m = decisions::frontmatter::match_frontmatter_body(text::strip_bom(text));
  if (!m) {
    out.why = "it has no front matter block";
    return out;
  }
  // The split leaves out the line break before the closing line; a block
  // kept with "|+" needs it back.
  std::string yaml(m->frontmatter);
  yaml += '\n';
  try {
    YamlValue value = serial::read_yaml<YamlValue>(yaml);
    if (!value.is_mapping()) {
      out.why = "its front matter is not a mapping of keys";
      return out;
    }
    out.kind = NoteState::Kind::Record;
    out.mapping = std::move(value);
  } catch (const std::exception& e) {
    out.why = std::string("its front matter is not valid YAML (") + e.what() + ")";
  }
  return out;
}

// One mutex per note path while anyone uses it; entries go when the last
// user leaves, so the table holds only the notes being written right now.
class PathLocks {
  struct Slot {
    std::mutex mutex;
    int users = 0;
  };

 public:
  class Held {
   public:
    Held(PathLocks& owner, std::string key) : owner_(owner), key_(std::move(key)) {
      std::unique_lock table(owner_.mutex_);
      slot_ = &owner_.slots_[key_];  // std::map nodes stay put while users > 0
      ++slot_->users;
      table.unlock();
      slot_->mutex.lock();
    }
    ~Held() {
      slot_->mutex.unlock();
      std::lock_guard table(owner_.mutex_);
      if (--slot_->users == 0) owner_.slots_.erase(key_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

   private:
    PathLocks& owner_;
    std::string key_;
    Slot* slot_ = nullptr;
  };

 private:
  std::mutex mutex_;
  std::map<std::string, Slot> slots_;  // guarded by mutex_
};

// Process-wide: every writer of a record note in the engine must meet here.
PathLocks& record_note_locks() {
  static PathLocks locks;
  return locks;
}

std::string lock_key(const fs::path& path) {
  std::error_code ec;
  fs::path key = fs::weakly_canonical(path, ec);
  if (ec) key = fs::absolute(path, ec).lexically_normal();
  return key.string();
}

void write_locked(const fs::path& path, const YamlValue& mapping, std::string_view body) {
  NoteState state = inspect_note(path);
  if (state.kind == NoteState::Kind::Unreadable) {
    throw Error("Refusing to overwrite " + quoted_form(path.string()) + ": " + state.why +
                ", so writing it would lose what it holds; repair the note or move it "
                "away, then try again");
  }
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
      throw Error("Failed to create " + quoted_form(path.parent_path().string()),
                  std::system_error(ec));
    }
  }
  std::string yaml;
  try {
    yaml = serial::write_yaml(mapping);
  } catch (const std::exception& e) {
    throw Error("serialize frontmatter", e);
  }
  if (!yaml.empty() && yaml.back() != '\n') yaml += '\n';
  std::string note;
  note.reserve(yaml.size() + body.size() + 10);
  note += "---\n";
  note += yaml;
  note += "---\n\n";
  note += body;
  note += '\n';
  try {
    files::write_file_atomic(path, note);
  } catch (const std::exception& e) {
    throw Error("write " + quoted_form(path.string()), e);
  }
}

}  // namespace

YamlValue read_frontmatter_record(const fs::path& path) {
  NoteState state = inspect_note(path);
  if (state.kind == NoteState::Kind::Record) return std::move(state.mapping);
  return YamlValue::mapping();
}

void set_frontmatter_key(YamlValue& mapping, std::string_view key, YamlValue value) {
  for (auto& [k, v] : mapping.entries()) {
    if (k == key) {
      v = std::move(value);
      return;
    }
  }
  mapping.entries().emplace_back(std::string(key), std::move(value));
}

void write_note_with_frontmatter(const fs::path& path, const YamlValue& mapping,
                                 std::string_view body) {
  PathLocks::Held held(record_note_locks(), lock_key(path));
  write_locked(path, mapping, body);
}

void update_record_note(const fs::path& path,
                        const std::function<std::string(YamlValue&)>& change) {
  PathLocks::Held held(record_note_locks(), lock_key(path));
  YamlValue mapping = read_frontmatter_record(path);
  std::string body = change(mapping);
  write_locked(path, mapping, body);
}

}  // namespace tessaly::notes
