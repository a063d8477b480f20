#include "core/src/edition.h"

#include <array>

namespace tessaly::edition {
namespace {

constexpr std::array<Edition, 8> kEditions{{
    {"tessaly", "Tessaly", ".tessaly", "tessalyd", 21436, "com.ombrevale.tessaly", "Tessaly"},
    {"quillon", "Quillon", ".quillon", "quillond", 21437, "com.ombrevale.quillon", "Quillon"},
    {"brevant", "Brevant", ".brevant", "brevantd", 21438, "com.ombrevale.brevant", "Brevant"},
    {"ostrel", "Ostrel", ".ostrel", "ostreld", 21439, "com.ombrevale.ostrel", "AI"},
    {"pennrow", "Pennrow", ".pennrow", "pennrowd", 21440, "com.ombrevale.pennrow", "Pennrow"},
    {"tallowin", "Tallowin", ".tallowin", "tallowind", 21441, "com.ombrevale.tallowin", "Tallowin"},
    {"corvath", "Corvath", ".corvath", "corvathd", 21442, "com.ombrevale.corvath", "Corvath"},
    {"zembrel", "Zembrel", ".zembrel", "zembreld", 21443, "com.ombrevale.zembrel", "Zembrel"},
}};

}  // namespace

std::span<const Edition> all() {
  return kEditions;
}

const Edition* find(std::string_view id) {
  for (const auto& e : kEditions) {
    if (e.id == id) return &e;
  }
  return nullptr;
}

const Edition& current() {
  static const Edition* const e = find(TESSALY_EDITION);
  return *e;
}

}  // namespace tessaly::edition
