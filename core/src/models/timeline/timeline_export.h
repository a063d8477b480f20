// The JSON text of the "Progress Through Time" export, the whole content of
// the file the export-progress command writes. Nothing reads it back here, so
// the text is the contract: keys in declaration order, two spaces per level,
// empty lists as "[]", no newline after the final "}".
#pragma once

#include <string>

#include "core/src/models/timeline/timeline_data.h"

namespace tessaly::models::timeline {

// Appends the document to `out`. A text of the record that is not valid UTF-8
// cannot be carried by JSON: then serial::SerialError names its place
// ("items[2].title: cannot write a text that is not valid UTF-8 ...") and
// `out` is left as it was.
void write_timeline_export(const TimelineData& data, std::string& out);

}  // namespace tessaly::models::timeline
