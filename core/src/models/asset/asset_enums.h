// The closed value sets of the asset record. Each value has one text, the only
// spelling written into or read from an asset note's front matter; seven of the
// enums also have a printed name ("NotApplicable") that the registry index and
// the workers' reports use outside the front matter.
#pragma once

#include <string>

#include "core/src/serial/enum_table.h"
#include "core/src/text/letter_case.h"

namespace tessaly::models::asset {

enum class AssetStatus { Pending, Processing, Done, Failed };
enum class VisualStatus { Pending, Processing, Done, Failed, NotApplicable };
enum class AudioStatus { Pending, Processing, Done, Failed, NotApplicable, Cancelled };
enum class TriageStatus { Pending, Done, Failed };
enum class VoiceSource {
  AppleVoiceMemos,
  AppRecorded,
  MediaFolder,
  CliImported,
  LegacyDocumentsFolder,  // "documents_folder": voice files of versions before 0.6.0
};
enum class ReviewStatus { Unreviewed, Reviewed, AutoReviewed, Skipped };
enum class AssetIntent { Memory, Task, Reminder, Reference, Temporary, Archive };
enum class DateSource { Original, Manual, Synced };
enum class SyncStatus { Synced, PendingOutbound, PendingInbound, Conflict, Failed };
enum class DetectedOrigin {
  Camera,
  Screenshot,
  Whatsapp,
  Messages,
  Airdrop,
  CloudShared,
  PhotoStream,
  Unknown,
};

// The value tables, in declaration order. DateSource, SyncStatus and
// DetectedOrigin have no printed names: their entries carry an empty name.
const serial::EnumTable<AssetStatus>& serial_enum(const AssetStatus*);
const serial::EnumTable<VisualStatus>& serial_enum(const VisualStatus*);
const serial::EnumTable<AudioStatus>& serial_enum(const AudioStatus*);
const serial::EnumTable<TriageStatus>& serial_enum(const TriageStatus*);
const serial::EnumTable<VoiceSource>& serial_enum(const VoiceSource*);
const serial::EnumTable<ReviewStatus>& serial_enum(const ReviewStatus*);
const serial::EnumTable<AssetIntent>& serial_enum(const AssetIntent*);
const serial::EnumTable<DateSource>& serial_enum(const DateSource*);
const serial::EnumTable<SyncStatus>& serial_enum(const SyncStatus*);
const serial::EnumTable<DetectedOrigin>& serial_enum(const DetectedOrigin*);

// The printed name in lower case, as the registry index stores `status`,
// `visual_status`, `audio_status` and `triage_status` ("notapplicable").
template <serial::SerialEnum E>
std::string lower_name(E v) {
  return text::ascii_lower(serial::display_name(v));
}

}  // namespace tessaly::models::asset
