// The app skill guide: the shared first part of every skill the engine
// provisions for agents that run outside the app (in a terminal or another
// editor). It tells the agent how to find the app's command line, check that
// the app runs, get the person through first run and consent, hand the work
// to the app and report back. Agents run exactly what it says, so its
// commands, file names, JSON keys, state names and headings are an interface.
// Pure.
#pragma once

#include <string>
#include <string_view>

#include "core/src/edition.h"

namespace tessaly::decisions::skill_guide {

// The edition's download page, named when the app is not installed.
std::string_view download_page(const edition::Edition& edition);

// The guide as Markdown for one edition.
std::string app_skill_guide(const edition::Edition& edition);

}  // namespace tessaly::decisions::skill_guide
