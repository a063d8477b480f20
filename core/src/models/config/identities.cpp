#include "core/src/models/config/identities.h"

#include "core/src/models/config/credentials.h"

namespace tessaly::models::config {

using serial::Schema;

const Schema<Identity>& serial_schema(const Identity*) {
  static const Schema<Identity> s("Identity", [](auto& s) {
    s.field("id", &Identity::id).required();
    s.field("display_name", &Identity::display_name).required();
    s.field("created_at", &Identity::created_at).required();
    s.field("is_default", &Identity::is_default);
    s.field("demo_dataset_root", &Identity::demo_dataset_root);
  });
  return s;
}

const Schema<CloudSource>& serial_schema(const CloudSource*) {
  static const Schema<CloudSource> s("CloudSource", [](auto& s) {
    s.field("id", &CloudSource::id).required();
    s.field("identity_id", &CloudSource::identity_id).required();
    s.field("provider", &CloudSource::provider).required();
    s.field("label", &CloudSource::label).required();
    s.field("auth_token", &CloudSource::auth_token).transform(&kCredential);
    s.field("known_tokens", &CloudSource::known_tokens).transform(&kCredential);
    s.field("content_types", &CloudSource::content_types);
    s.field("created_at", &CloudSource::created_at).required();
    s.field("last_seen", &CloudSource::last_seen).required();
  });
  return s;
}

const Schema<Partition>& serial_schema(const Partition*) {
  static const Schema<Partition> s("Partition", [](auto& s) {
    s.field("name", &Partition::name).required();
    s.field("mount_point", &Partition::mount_point);
    s.field("volume_uuid", &Partition::volume_uuid);
  });
  return s;
}

const Schema<DeviceSource>& serial_schema(const DeviceSource*) {
  static const Schema<DeviceSource> s("DeviceSource", [](auto& s) {
    s.field("id", &DeviceSource::id).required();
    s.field("identity_id", &DeviceSource::identity_id).required();
    s.field("device_name", &DeviceSource::device_name).required();
    s.field("label", &DeviceSource::label).required();
    s.field("partitions", &DeviceSource::partitions);
    s.field("created_at", &DeviceSource::created_at).required();
    s.field("last_seen", &DeviceSource::last_seen);
  });
  return s;
}

const Schema<AccountInfo>& serial_schema(const AccountInfo*) {
  static const Schema<AccountInfo> s("AccountInfo", [](auto& s) {
    s.field("id", &AccountInfo::id).required();
    s.field("name", &AccountInfo::name).required();
    s.field("folder_name", &AccountInfo::folder_name);
    s.field("token", &AccountInfo::token).required().transform(&kCredential);
    s.field("token_source", &AccountInfo::token_source).required();
    s.field("first_seen", &AccountInfo::first_seen).required();
    s.field("last_seen", &AccountInfo::last_seen).required();
  });
  return s;
}

const Schema<GitRepo>& serial_schema(const GitRepo*) {
  static const Schema<GitRepo> s("GitRepo", [](auto& s) {
    s.field("path", &GitRepo::path).required();
    s.field("author_email", &GitRepo::author_email);
  });
  return s;
}

const Schema<GitLogFile>& serial_schema(const GitLogFile*) {
  static const Schema<GitLogFile> s("GitLogFile", [](auto& s) {
    s.field("path", &GitLogFile::path).required();
    s.field("repo_name", &GitLogFile::repo_name).required();
  });
  return s;
}

const Schema<BrowserHistory>& serial_schema(const BrowserHistory*) {
  static const Schema<BrowserHistory> s("BrowserHistory", [](auto& s) {
    s.field("browser", &BrowserHistory::browser).required();
    s.field("profile_path", &BrowserHistory::profile_path);
    s.field("exclude_patterns", &BrowserHistory::exclude_patterns);
  });
  return s;
}

const Schema<IMessage>& serial_schema(const IMessage*) {
  static const Schema<IMessage> s(
      "IMessage", [](auto& s) { s.field("filter_contacts", &IMessage::filter_contacts); });
  return s;
}

const Schema<AppleHealthExport>& serial_schema(const AppleHealthExport*) {
  static const Schema<AppleHealthExport> s(
      "AppleHealthExport", [](auto& s) { s.field("path", &AppleHealthExport::path).required(); });
  return s;
}

const Schema<SlackApi>& serial_schema(const SlackApi*) {
  static const Schema<SlackApi> s("SlackApi", [](auto& s) {
    s.field("token", &SlackApi::token).required().transform(&kCredential);
    s.field("channels", &SlackApi::channels);
  });
  return s;
}

const Schema<Telegram>& serial_schema(const Telegram*) {
  static const Schema<Telegram> s(
      "Telegram", [](auto& s) { s.field("filter_chats", &Telegram::filter_chats); });
  return s;
}

const Schema<WhatsApp>& serial_schema(const WhatsApp*) {
  static const Schema<WhatsApp> s("WhatsApp", [](auto& s) {
    s.field("store_path", &WhatsApp::store_path);
    s.field("filter_chats", &WhatsApp::filter_chats);
  });
  return s;
}

const Schema<ChatExportFile>& serial_schema(const ChatExportFile*) {
  static const Schema<ChatExportFile> s("ChatExportFile", [](auto& s) {
    s.field("path", &ChatExportFile::path).required();
    s.field("platform", &ChatExportFile::platform).required();
    s.field("channel", &ChatExportFile::channel).required();
  });
  return s;
}

const Schema<Transactions>& serial_schema(const Transactions*) {
  static const Schema<Transactions> s("Transactions", [](auto& s) {
    s.field("path", &Transactions::path).required();
    s.field("account_name", &Transactions::account_name).required();
  });
  return s;
}

const serial::TaggedTable<BreadcrumbSourceType>& serial_tagged(const BreadcrumbSourceType*) {
  static const serial::TaggedTable<BreadcrumbSourceType> t{
      "BreadcrumbSourceType",
      "type",
      {"GitRepo", "GitLogFile", "BrowserHistory", "IMessage", "AppleHealthExport", "SlackApi",
       "Telegram", "WhatsApp", "ChatExportFile", "Transactions"}};
  return t;
}

const Schema<BreadcrumbSource>& serial_schema(const BreadcrumbSource*) {
  static const Schema<BreadcrumbSource> s("BreadcrumbSource", [](auto& s) {
    s.field("id", &BreadcrumbSource::id).required();
    s.field("identity_id", &BreadcrumbSource::identity_id);
    s.field("account_id", &BreadcrumbSource::account_id);
    s.field("enabled", &BreadcrumbSource::enabled).required();
    s.field("source_type", &BreadcrumbSource::source_type).required();
    s.field("label", &BreadcrumbSource::label).required();
    s.field("last_imported_at", &BreadcrumbSource::last_imported_at);
  });
  return s;
}

}  // namespace tessaly::models::config
