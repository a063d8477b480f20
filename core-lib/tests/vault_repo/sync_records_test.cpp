// The sync records as they travel in the sync plan's reply.
#include "core-lib/src/services/vault_repo/sync_records.h"

#include <gtest/gtest.h>

#include "core/src/serial/serial.h"

namespace tessaly::services::vault_repo {
namespace {

TEST(SyncRecords, PlanActionsAreWrittenByTheirNames) {
  const std::vector<std::pair<PlanAction, std::string_view>> names = {
      {PlanAction::taken_from_theirs, "taken-from-theirs"},
      {PlanAction::merged_by_lines, "merged-by-lines"},
      {PlanAction::resolved_by_rule, "resolved-by-rule"},
      {PlanAction::kept_change, "kept-change"},
      {PlanAction::conflict, "conflict"},
      {PlanAction::kept_both_copies, "kept-both-copies"},
  };
  ASSERT_EQ(serial::enum_table<PlanAction>().entries.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The table's order is the order the names are listed in.
    EXPECT_EQ(serial::enum_table<PlanAction>().entries[i].value, names[i].first);
    EXPECT_EQ(serial::to_text(names[i].first), names[i].second);
  }
}

TEST(SyncRecords, PlanEntryKeepsItsMemberOrderBothWays) {
  const PlanEntry entry{"Notes/people/Ann.md", PlanAction::kept_both_copies,
                        "the other Mac's copy, kept beside this Mac's"};
  const std::string text = serial::write_json_text(entry, {.indent = 0});
  EXPECT_EQ(text, R"({"path":"Notes/people/Ann.md","action":"kept-both-copies",)"
                  R"("detail":"the other Mac's copy, kept beside this Mac's"})");
  EXPECT_EQ(serial::read_json_text<PlanEntry>(text), entry);
}

}  // namespace
}  // namespace tessaly::services::vault_repo
