// A batch's row takes a run's figures from the run's record read as JSON:
// any spacing, any order of members, escapes undone.
#include <gtest/gtest.h>

#include "commands/batch.hpp"

namespace velmar::commands {
namespace {

// The record is built to defeat a search by text. "series" and "rings" stand in both "selection"
// and "collection", and selection comes first, so taking the first "series" would give 12 where
// the row needs 34. The first warning's text also holds an escaped "kind" that must stay text.
TEST(TakeRecord, ReadsTheRecordAsJsonNotAsText) {
  const std::string record =
      R"({"selection":{"rings":900,"series":12,"every_series_needed":false,"years_below_target_after":3,)"
      R"("years_below_target_before":40},"collection":{"last":1983,"first":626,"rings":23276,"series":34},)"
      R"("layout":"measurement","reading_warnings":[{"kind":"layout-note","text":"\"kind\": \"x\""},)"
      "\n{\"kind\": \"missing-rings\", \"count\": 2}],"
      R"("log":"a\"b,c.LOG","record":null,"parameters":{"target":10},)"
      R"("statistics":{"rbar":0.25,"target_eps":null,"eps_target_reached":false},)"
      R"("reliable_period":{"from_collection":1700,"from_selection":null,"sss_min":0.5}})";
  BatchRow row;
  ASSERT_TRUE(take_record(record, row));
  EXPECT_EQ(row.status, "selected");
  EXPECT_EQ((std::vector<std::string>{row.layout, row.series, row.rings, row.first, row.last, row.selected,
                                      row.selected_rings, row.below_before, row.below_after, row.warnings}),
            (std::vector<std::string>{"measurement", "34", "23276", "626", "1983", "12", "900", "40", "3", "2"}));
  // The writer's \" comes back as a bare quote, and the comma inside the name does not cut it.
  EXPECT_EQ(row.log, "a\"b,c.LOG");
  EXPECT_EQ(row.record, "");
  // A null becomes an empty cell, as for the target EPS here, and false becomes the word FALSE.
  EXPECT_EQ((std::vector<std::string>{row.target, row.rbar, row.eps_target, row.eps_reached}),
            (std::vector<std::string>{"10", "0.25", "", "FALSE"}));
  EXPECT_EQ((std::vector<std::string>{row.reliable_from_collection, row.reliable_from_selection, row.sss_min}),
            (std::vector<std::string>{"1700", "", "0.5"}));
}

// The series count stands complete in the text before the break, yet it must not reach the row.
TEST(TakeRecord, ARecordCutShortIsNoRecord) {
  BatchRow row;
  EXPECT_FALSE(take_record(R"({"collection": {"series": 34)", row));
  EXPECT_EQ(row.series, "");
}

}  // namespace
}  // namespace velmar::commands
