// The activity, status, count and live-progress members as the views write
// them: the JSON text and the JSON value agree, and read back the same.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/src/serial/serial.h"
#include "decisions/src/cards/work_records.h"

namespace tessaly::decisions::cards {
namespace {

template <class T>
void expect_json(const T& value, const std::string& want) {
  const std::string text = serial::write_json_text(value, {0});
  EXPECT_EQ(text, want);
  nlohmann::json v;
  serial::write_json_value(value, v);
  EXPECT_EQ(v, nlohmann::json::parse(want)) << want;
  EXPECT_EQ(serial::read_json_text<T>(text), value) << want;
}

TEST(WorkRecords, Activity) {
  expect_json(WorkActivity{activity::Working{}}, R"({"state":"working"})");
  expect_json(WorkActivity{activity::Next{1700, std::nullopt}}, R"({"state":"next","at":1700})");
  expect_json(WorkActivity{activity::Next{-5, "weekly"}},
              R"({"state":"next","at":-5,"repeat":"weekly"})");
  expect_json(WorkActivity{activity::Idle{}}, R"({"state":"idle"})");
  LiveProgress live;
  live.started_at = 10;
  live.steps = {{11, "tool", 1, std::nullopt}, {12, "text", 3, "reading"}};
  live.health = true;
  expect_json(WorkActivity{activity::Working{"the books", 9, live}},
              R"({"state":"working","what":"the books","since":9,"live":{"started_at":10,)"
              R"("steps":[{"at":11,"kind":"tool"},{"at":12,"kind":"text","count":3,)"
              R"("words":"reading"}],"health":true}})");
  expect_json(LiveProgress{}, "{}");
}

TEST(WorkRecords, StatusAndCount) {
  expect_json(WorkStatus{}, "{}");
  expect_json(WorkStatus{std::nullopt, "ship it", std::nullopt}, R"({"you_said":"ship it"})");
  expect_json(WorkStatus{"drafting", "ship it", 4},
              R"({"doing":"drafting","you_said":"ship it","since":4})");
  expect_json(CountEstimate::unknown(), R"({"state":"unknown","n":null})");
  expect_json(CountEstimate::exact(0), R"({"state":"exact","n":0})");
  expect_json(CountEstimate::at_least(18446744073709551615u),
              R"({"state":"at_least","n":18446744073709551615})");
}

}  // namespace
}  // namespace tessaly::decisions::cards
