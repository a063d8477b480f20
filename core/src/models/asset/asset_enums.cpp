#include "core/src/models/asset/asset_enums.h"

namespace tessaly::models::asset {

using serial::EnumEntry;
using serial::EnumTable;

const EnumTable<AssetStatus>& serial_enum(const AssetStatus*) {
  using E = AssetStatus;
  static constexpr EnumEntry<E> entries[] = {
      {E::Pending, "pending", "Pending"},
      {E::Processing, "processing", "Processing"},
      {E::Done, "done", "Done"},
      {E::Failed, "failed", "Failed"},
  };
  static const EnumTable<E> table{"AssetStatus", entries};
  return table;
}

const EnumTable<VisualStatus>& serial_enum(const VisualStatus*) {
  using E = VisualStatus;
  static constexpr EnumEntry<E> entries[] = {
      {E::Pending, "pending", "Pending"},
      {E::Processing, "processing", "Processing"},
      {E::Done, "done", "Done"},
      {E::Failed, "failed", "Failed"},
      {E::NotApplicable, "not_applicable", "NotApplicable"},
  };
  static const EnumTable<E> table{"VisualStatus", entries};
  return table;
}

const EnumTable<AudioStatus>& serial_enum(const AudioStatus*) {
  using E = AudioStatus;
  static constexpr EnumEntry<E> entries[] = {
      {E::Pending, "pending", "Pending"},
      {E::Processing, "processing", "Processing"},
      {E::Done, "done", "Done"},
      {E::Failed, "failed", "Failed"},
      {E::NotApplicable, "not_applicable", "NotApplicable"},
      {E::Cancelled, "cancelled", "Cancelled"},
  };
  static const EnumTable<E> table{"AudioStatus", entries};
  return table;
}

const EnumTable<TriageStatus>& serial_enum(const TriageStatus*) {
  using E = TriageStatus;
  static constexpr EnumEntry<E> entries[] = {
      {E::Pending, "pending", "Pending"},
      {E::Done, "done", "Done"},
      {E::Failed, "failed", "Failed"},
  };
  static const EnumTable<E> table{"TriageStatus", entries};
  return table;
}

const EnumTable<VoiceSource>& serial_enum(const VoiceSource*) {
  using E = VoiceSource;
  static constexpr EnumEntry<E> entries[] = {
      {E::AppleVoiceMemos, "apple_voice_memos", "AppleVoiceMemos"},
      {E::AppRecorded, "app_recorded", "AppRecorded"},
      {E::MediaFolder, "media_folder", "MediaFolder"},
      {E::CliImported, "cli_imported", "CliImported"},
      {E::LegacyDocumentsFolder, "documents_folder", "LegacyDocumentsFolder"},
  };
  static const EnumTable<E> table{"VoiceSource", entries};
  return table;
}

const EnumTable<ReviewStatus>& serial_enum(const ReviewStatus*) {
  using E = ReviewStatus;
  static constexpr EnumEntry<E> entries[] = {
      {E::Unreviewed, "unreviewed", "Unreviewed"},
      {E::Reviewed, "reviewed", "Reviewed"},
      {E::AutoReviewed, "auto_reviewed", "AutoReviewed"},
      {E::Skipped, "skipped", "Skipped"},
  };
  static const EnumTable<E> table{"ReviewStatus", entries};
  return table;
}

const EnumTable<AssetIntent>& serial_enum(const AssetIntent*) {
  using E = AssetIntent;
  static constexpr EnumEntry<E> entries[] = {
      {E::Memory, "memory", "Memory"},          {E::Task, "task", "Task"},
      {E::Reminder, "reminder", "Reminder"},    {E::Reference, "reference", "Reference"},
      {E::Temporary, "temporary", "Temporary"}, {E::Archive, "archive", "Archive"},
  };
  static const EnumTable<E> table{"AssetIntent", entries};
  return table;
}

const EnumTable<DateSource>& serial_enum(const DateSource*) {
  using E = DateSource;
  static constexpr EnumEntry<E> entries[] = {
      {E::Original, "original", ""},
      {E::Manual, "manual", ""},
      {E::Synced, "synced", ""},
  };
  static const EnumTable<E> table{"DateSource", entries};
  return table;
}

const EnumTable<SyncStatus>& serial_enum(const SyncStatus*) {
  using E = SyncStatus;
  static constexpr EnumEntry<E> entries[] = {
      {E::Synced, "synced", ""},
      {E::PendingOutbound, "pending_outbound", ""},
      {E::PendingInbound, "pending_inbound", ""},
      {E::Conflict, "conflict", ""},
      {E::Failed, "failed", ""},
  };
  static const EnumTable<E> table{"SyncStatus", entries};
  return table;
}

const EnumTable<DetectedOrigin>& serial_enum(const DetectedOrigin*) {
  using E = DetectedOrigin;
  static constexpr EnumEntry<E> entries[] = {
      {E::Camera, "camera", ""},
      {E::Screenshot, "screenshot", ""},
      {E::Whatsapp, "whatsapp", ""},
      {E::Messages, "messages", ""},
      {E::Airdrop, "airdrop", ""},
      {E::CloudShared, "cloud_shared", ""},
      {E::PhotoStream, "photo_stream", ""},
      {E::Unknown, "unknown", ""},
  };
  static const EnumTable<E> table{"DetectedOrigin", entries};
  return table;
}

}  // namespace tessaly::models::asset
