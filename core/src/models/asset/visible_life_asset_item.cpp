#include "core/src/models/asset/visible_life_asset_item.h"

namespace tessaly::models::asset {

const serial::Schema<VisibleLifeAssetItem>& serial_schema(const VisibleLifeAssetItem*) {
  using I = VisibleLifeAssetItem;
  static const serial::Schema<I> s("VisibleLifeAssetItem", [](auto& s) {
    s.field("ref_label", &I::ref_label).required();
    s.field("file_path", &I::file_path).required();
    s.field("asset_type", &I::asset_type).required();
    s.field("date", &I::date).required();
    s.field("title", &I::title).required();
    s.rest(&I::extra);
  });
  return s;
}

}  // namespace tessaly::models::asset
