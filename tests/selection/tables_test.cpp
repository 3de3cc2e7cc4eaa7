// The log's fields for figures beyond the dialogue's capacities.
#include "selection/tables.hpp"

#include <gtest/gtest.h>

namespace velmar::selection {
namespace {

struct WidthCase {
  int width;
  long long largest;
  int spaced, fitted;
};

// Within the capacities (600 series, 4096 years, 2,457,600 rings) every
// field keeps its width; beyond them a figure keeps a blank before it.
TEST(FieldWidths, WidenOnlyForFiguresBeyondTheirField) {
  const WidthCase cases[] = {
      {4, 600, 4, 4},       // series within the capacity
      {4, 999, 4, 4},       // the largest sequence number of three digits
      {4, 1000, 5, 4},      // a sequence number past 999
      {5, 4096, 5, 5},      // a length within the capacity
      {5, 12000, 6, 5},     // a length that fills its field
      {5, 123456, 7, 7},    // a length past its field
      {7, 2457600, 8, 7},   // rings at capacity fill their field
      {7, 12345678, 9, 9},  // rings past it
      {6, -63999, 6, 6},    // the span of no series: as it is
      {6, 0, 6, 6},
  };
  for (const WidthCase& c : cases) {
    EXPECT_EQ(spaced(c.width, c.largest), c.spaced) << c.width << " " << c.largest;
    EXPECT_EQ(fitted(c.width, c.largest), c.fitted) << c.width << " " << c.largest;
  }
}

}  // namespace
}  // namespace velmar::selection
