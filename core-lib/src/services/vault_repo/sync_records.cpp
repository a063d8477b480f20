#include "core-lib/src/services/vault_repo/sync_records.h"

namespace tessaly::services::vault_repo {

const serial::EnumTable<PlanAction>& serial_enum(const PlanAction*) {
  static constexpr serial::EnumEntry<PlanAction> entries[] = {
      {PlanAction::taken_from_theirs, "taken-from-theirs", "TakenFromTheirs"},
      {PlanAction::merged_by_lines, "merged-by-lines", "MergedByLines"},
      {PlanAction::resolved_by_rule, "resolved-by-rule", "ResolvedByRule"},
      {PlanAction::kept_change, "kept-change", "KeptChange"},
      {PlanAction::conflict, "conflict", "Conflict"},
      {PlanAction::kept_both_copies, "kept-both-copies", "KeptBothCopies"},
  };
  static const serial::EnumTable<PlanAction> table{"PlanAction", entries};
  return table;
}

const serial::Schema<PlanEntry>& serial_schema(const PlanEntry*) {
  using R = PlanEntry;
  static const serial::Schema<R> s("PlanEntry", [](auto& s) {
    s.field("path", &R::path).required();
    s.field("action", &R::action).required();
    s.field("detail", &R::detail).required();
  });
  return s;
}

}  // namespace tessaly::services::vault_repo
