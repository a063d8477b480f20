#include "core/src/error.h"

namespace tessaly {

Error::Error(std::string context, const std::exception& cause) {
  messages_.push_back(std::move(context));
  if (auto* inner = dynamic_cast<const Error*>(&cause)) {
    messages_.insert(messages_.end(), inner->messages_.begin(), inner->messages_.end());
  } else {
    messages_.emplace_back(cause.what());
  }
}

std::string Error::chain() const {
  std::string out;
  for (const auto& m : messages_) {
    if (!out.empty()) out += ": ";
    out += m;
  }
  return out;
}

std::string describe(const std::exception& e) {
  if (auto* err = dynamic_cast<const Error*>(&e)) return err->chain();
  return e.what();
}

}  // namespace tessaly
