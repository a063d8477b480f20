// Identities and their sources: who feeds the vault, and from where.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/src/serial/codec.h"

namespace tessaly::models::config {

// A person or group whose material the vault keeps.
struct Identity {
  std::string id;  // slug; first component of its source folders
  std::string display_name;
  std::string created_at;
  bool is_default = false;  // owns material that carries no identity of its own
  std::optional<std::string> demo_dataset_root;  // set: a demo identity
};

// A cloud account (photos, files) of an identity.
struct CloudSource {
  std::string id;
  std::string identity_id;
  std::string provider;  // "icloud", "google-drive", ...
  std::string label;
  std::optional<std::string> auth_token;  // credential
  std::vector<std::string> known_tokens;  // credentials
  std::vector<std::string> content_types;
  std::string created_at;
  std::string last_seen;
};

struct Partition {
  std::string name;
  std::optional<std::string> mount_point;
  std::optional<std::string> volume_uuid;
};

// A device (external disk, computer) of an identity, with its partitions.
struct DeviceSource {
  std::string id;
  std::string identity_id;
  std::string device_name;  // slug
  std::string label;
  std::vector<Partition> partitions;
  std::string created_at;
  std::optional<std::string> last_seen;
};

// An account of the older layout that came before identities.
struct AccountInfo {
  std::string id;
  std::string name;
  std::string folder_name;
  std::string token;  // credential
  std::string token_source;
  std::string first_seen;
  std::string last_seen;
};

// The kinds of breadcrumb source, an internally tagged enum (tag "type").
struct GitRepo {
  std::string path;
  std::optional<std::string> author_email;
};
struct GitLogFile {
  std::string path;
  std::string repo_name;
};
struct BrowserHistory {
  std::string browser;
  std::optional<std::string> profile_path;
  std::vector<std::string> exclude_patterns;
};
struct IMessage {
  std::vector<std::string> filter_contacts;
};
struct AppleHealthExport {
  std::string path;
};
struct SlackApi {
  std::string token;  // credential
  std::vector<std::string> channels;
};
struct Telegram {
  std::vector<std::string> filter_chats;
};
struct WhatsApp {
  std::optional<std::string> store_path;
  std::vector<std::string> filter_chats;
};
struct ChatExportFile {
  std::string path;
  std::string platform;
  std::string channel;
};
struct Transactions {
  std::string path;
  std::string account_name;
};

using BreadcrumbSourceType =
    std::variant<GitRepo, GitLogFile, BrowserHistory, IMessage, AppleHealthExport, SlackApi,
                 Telegram, WhatsApp, ChatExportFile, Transactions>;

// A source of trails of the person's days (git history, messages, ...).
struct BreadcrumbSource {
  std::string id;
  std::string identity_id;  // only sources of the active identity are imported
  std::string account_id;
  bool enabled = false;
  BreadcrumbSourceType source_type;
  std::string label;
  std::optional<std::string> last_imported_at;
};

const serial::Schema<Identity>& serial_schema(const Identity*);
const serial::Schema<CloudSource>& serial_schema(const CloudSource*);
const serial::Schema<Partition>& serial_schema(const Partition*);
const serial::Schema<DeviceSource>& serial_schema(const DeviceSource*);
const serial::Schema<AccountInfo>& serial_schema(const AccountInfo*);
const serial::Schema<GitRepo>& serial_schema(const GitRepo*);
const serial::Schema<GitLogFile>& serial_schema(const GitLogFile*);
const serial::Schema<BrowserHistory>& serial_schema(const BrowserHistory*);
const serial::Schema<IMessage>& serial_schema(const IMessage*);
const serial::Schema<AppleHealthExport>& serial_schema(const AppleHealthExport*);
const serial::Schema<SlackApi>& serial_schema(const SlackApi*);
const serial::Schema<Telegram>& serial_schema(const Telegram*);
const serial::Schema<WhatsApp>& serial_schema(const WhatsApp*);
const serial::Schema<ChatExportFile>& serial_schema(const ChatExportFile*);
const serial::Schema<Transactions>& serial_schema(const Transactions*);
const serial::TaggedTable<BreadcrumbSourceType>& serial_tagged(const BreadcrumbSourceType*);
const serial::Schema<BreadcrumbSource>& serial_schema(const BreadcrumbSource*);

}  // namespace tessaly::models::config
