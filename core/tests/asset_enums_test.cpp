// The asset enums: printed names and exact lookup of value texts.
#include "core/src/models/asset/asset_enums.h"

#include <gtest/gtest.h>

#include "core/src/serial/serial.h"

namespace tessaly::models::asset {
namespace {

TEST(AssetEnums, LowerCasedPrintedNames) {
  EXPECT_EQ(lower_name(AudioStatus::NotApplicable), "notapplicable");
  EXPECT_EQ(lower_name(VisualStatus::Processing), "processing");
  EXPECT_EQ(serial::display_name(VoiceSource::AppRecorded), "AppRecorded");
}

TEST(AssetEnums, LookupIsExact) {
  EXPECT_EQ(serial::from_text<AudioStatus>("not_applicable"), AudioStatus::NotApplicable);
  for (const char* wrong :
       {"notapplicable", "NotApplicable", "not-applicable", " done", "Done", "2", ""}) {
    SCOPED_TRACE(wrong);
    EXPECT_FALSE(serial::from_text<AudioStatus>(wrong));
  }
}

}  // namespace
}  // namespace tessaly::models::asset
