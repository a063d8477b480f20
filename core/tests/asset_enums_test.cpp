// The asset enums: value texts, printed names and their order, which is also
// the order an unknown-value error lists them in.
#include "core/src/models/asset/asset_enums.h"

#include <gtest/gtest.h>

#include "core/src/serial/serial.h"

namespace tessaly::models::asset {
namespace {

template <class E>
std::string texts() {
  std::string out;
  for (const auto& e : serial::enum_table<E>().entries) out += std::string(e.text) + " ";
  return out;
}
template <class E>
std::string names() {
  std::string out;
  for (const auto& e : serial::enum_table<E>().entries) out += std::string(e.name) + " ";
  return out;
}

TEST(AssetEnums, ValueTextsAndNamesInDeclarationOrder) {
  EXPECT_EQ(texts<AssetStatus>(), "pending processing done failed ");
  EXPECT_EQ(texts<VisualStatus>(), "pending processing done failed not_applicable ");
  EXPECT_EQ(texts<AudioStatus>(), "pending processing done failed not_applicable cancelled ");
  EXPECT_EQ(texts<TriageStatus>(), "pending done failed ");
  EXPECT_EQ(texts<VoiceSource>(),
            "apple_voice_memos app_recorded media_folder cli_imported documents_folder ");
  EXPECT_EQ(names<VoiceSource>(),
            "AppleVoiceMemos AppRecorded MediaFolder CliImported LegacyDocumentsFolder ");
  EXPECT_EQ(texts<ReviewStatus>(), "unreviewed reviewed auto_reviewed skipped ");
  EXPECT_EQ(names<ReviewStatus>(), "Unreviewed Reviewed AutoReviewed Skipped ");
  EXPECT_EQ(texts<AssetIntent>(), "memory task reminder reference temporary archive ");
  EXPECT_EQ(texts<DateSource>(), "original manual synced ");
  EXPECT_EQ(texts<SyncStatus>(), "synced pending_outbound pending_inbound conflict failed ");
  EXPECT_EQ(texts<DetectedOrigin>(),
            "camera screenshot whatsapp messages airdrop cloud_shared photo_stream unknown ");
}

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
