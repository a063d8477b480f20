// The one exception type of the system. An error carries a chain of context
// messages, outermost first: what() gives the outermost alone, chain() the
// whole chain joined with ": " ("Failed to read config file: No such file").
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaly {

class Error : public std::exception {
 public:
  explicit Error(std::string message) { messages_.push_back(std::move(message)); }

  // An error whose outermost message is `context`, over the chain of `cause`
  // (a tessaly::Error keeps its chain; any other exception adds its what()).
  Error(std::string context, const std::exception& cause);

  const char* what() const noexcept override { return messages_.front().c_str(); }
  std::string chain() const;
  const std::vector<std::string>& messages() const { return messages_; }

  // The innermost message: what actually went wrong, without the context.
  const std::string& root_cause() const { return messages_.back(); }

 private:
  std::vector<std::string> messages_;
};

// Runs `f`; any exception it throws comes back as an Error whose outermost
// message is `context`.
template <class F>
auto with_context(std::string_view context, F&& f) -> decltype(f()) {
  try {
    return std::forward<F>(f)();
  } catch (const std::exception& e) {
    throw Error(std::string(context), e);
  }
}

// The full chain of any exception: Error::chain() or what().
std::string describe(const std::exception& e);

}  // namespace tessaly
