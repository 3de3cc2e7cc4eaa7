#include "selection/tables.hpp"

#include <algorithm>

namespace velmar::selection {

namespace {

// Counts and spans are never negative: a negative figure (the span of no
// series) keeps its field as it is.
int digits(long long v) {
  int n = 1;
  for (; v >= 10; v /= 10) ++n;
  return n;
}

}  // namespace

int spaced(int width, long long largest) { return std::max(width, digits(largest) + 1); }

int fitted(int width, long long largest) { return digits(largest) > width ? digits(largest) + 1 : width; }

}  // namespace velmar::selection
