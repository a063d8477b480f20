#include "core-lib/src/http/runtime_watch_layer.h"

namespace tessaly::http {

std::string in_flight_label(std::string_view method, std::string_view path) {
  std::string label(method);
  label += ' ';
  label += path.empty() ? std::string_view("/") : path;
  return label;
}

}  // namespace tessaly::http
