// The outermost layer of every request, "/status" included: while a request
// is served it is an item of the process's in-flight table
// (runtime/in_flight.h), so the runtime watch can name the requests that
// were running when the runtime stopped answering. The server registers a
// request once its head is read and unregisters it when the reply is ready,
// or when the request is abandoned (the connection closed, the server
// stopped).
#pragma once

#include <string>
#include <string_view>

namespace tessaly::http {

// "<METHOD> <path>": the path without its query, "/" when empty.
std::string in_flight_label(std::string_view method, std::string_view path);

}  // namespace tessaly::http
