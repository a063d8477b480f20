// One reference to a life asset in an asset note's `visible_life_assets` list.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/src/serial/codec.h"
#include "core/src/serial/yaml_value.h"

namespace tessaly::models::asset {

// Five plain texts, all required, taken as written: `date` is not checked as a
// date, `file_path` is not resolved.
struct VisibleLifeAssetItem {
  std::string ref_label;
  std::string file_path;
  std::string asset_type;
  std::string date;
  std::string title;
  // Other keys of the item, kept so a rewrite gives them back.
  std::vector<std::pair<std::string, serial::YamlValue>> extra;

  bool operator==(const VisibleLifeAssetItem&) const = default;
};

const serial::Schema<VisibleLifeAssetItem>& serial_schema(const VisibleLifeAssetItem*);

}  // namespace tessaly::models::asset
