/*
 * Checks that the sorts agree on one order, equal keys included, and that sorting and reversing
 * leave entries past the given count alone. The same keys go through each sort, and the companion
 * list starts as 1 to n, so afterwards it shows where each key came from. That makes the order of
 * ties visible, which the sorted keys alone could not.
 */
#include "selection/sorting.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace velmar::selection {
namespace {

using Ints = console::Table<std::int32_t, 600>;
using Reals = console::Table<float, 600>;

template <class T>
std::vector<T> first_n(const console::Table<T, 600>& t, int n) {
  // Tables count from 1 and vectors from 0, so this copy lets whole results be compared at once.
  std::vector<T> v;
  for (int k = 1; k <= n; ++k) v.push_back(t[k]);
  return v;
}

struct TieCase {
  std::vector<std::int32_t> keys;
  char direction;
  std::vector<std::int32_t> sorted;
  // Entry k is the original position of the key that ends up in place k.
  std::vector<std::int32_t> order;
};

class SortTies : public ::testing::TestWithParam<TieCase> {};

// Equal keys end up in the order the exchanges leave them; every sort of
// the family must give exactly that order.
TEST_P(SortTies, FollowTheExchanges) {
  const TieCase& c = GetParam();
  const int n = static_cast<int>(c.keys.size());
  Ints ikeys, order, order2, order3;
  Reals rkeys, rcompanion;
  for (int k = 1; k <= n; ++k) {
    ikeys[k] = c.keys[k - 1];
    rkeys[k] = static_cast<float>(c.keys[k - 1]);
    order[k] = order2[k] = order3[k] = k;
    rcompanion[k] = static_cast<float>(k);
  }
  // The sorts work in place, so the copies must be taken before the first one runs.
  Ints only = ikeys;
  Ints ikeys2 = ikeys;

  SORTII(n, ikeys, order, c.direction);
  EXPECT_EQ(first_n(ikeys, n), c.sorted);
  EXPECT_EQ(first_n(order, n), c.order);

  SORTRI(n, rkeys, order2, c.direction);
  EXPECT_EQ(first_n(order2, n), c.order);
  for (int k = 1; k <= n; ++k) EXPECT_EQ(rkeys[k], static_cast<float>(c.sorted[k - 1]));

  SORTIR(n, ikeys2, rcompanion, c.direction);
  for (int k = 1; k <= n; ++k) EXPECT_EQ(rcompanion[k], static_cast<float>(c.order[k - 1]));

  SORTI(n, only, c.direction);
  EXPECT_EQ(first_n(only, n), c.sorted);
}

// The orders are not those of a stable sort. For 5, 5, 7 descending, the 7 changes places with the
// first 5, which lands behind the second: 3, 2, 1 where a stable sort gives 3, 1, 2.
INSTANTIATE_TEST_SUITE_P(
    Family, SortTies,
    ::testing::Values(TieCase{{5, 5, 7}, 'D', {7, 5, 5}, {3, 2, 1}}, TieCase{{5, 7, 5}, 'D', {7, 5, 5}, {2, 1, 3}},
                      TieCase{{5, 5, 7}, 'A', {5, 5, 7}, {1, 2, 3}}, TieCase{{5, 7, 5}, 'A', {5, 5, 7}, {3, 1, 2}},
                      // Any direction but A leaves the lists descending.
                      TieCase{{1, 3, 2}, 'X', {3, 2, 1}, {2, 3, 1}},
                      TieCase{{4, 4, 4, 4}, 'D', {4, 4, 4, 4}, {1, 2, 3, 4}}, TieCase{{9}, 'A', {9}, {1}}));

TEST(Sort, TouchesOnlyTheFirstNEntries) {
  Ints keys, order;
  for (int k = 1; k <= 600; ++k) keys[k] = order[k] = k;
  SORTII(3, keys, order, 'D');
  EXPECT_EQ(first_n(keys, 5), (std::vector<std::int32_t>{3, 2, 1, 4, 5}));
  EXPECT_EQ(keys[600], 600);
  // Sorting the full capacity puts the first three back, so every entry equals its index again.
  SORTII(600, keys, order, 'A');
  for (int k = 1; k <= 600; ++k) ASSERT_EQ(keys[k], k);
  SORTI(0, keys, 'A');  // nothing to sort
  EXPECT_EQ(keys[1], 1);
}

TEST(Flip, ReversesOddAndEvenCounts) {
  Ints i;
  Reals r;
  for (int k = 1; k <= 5; ++k) {
    i[k] = k;
    r[k] = static_cast<float>(k) / 2;
  }
  FLIPI(5, i);
  // The middle 3 stays in place, and the sixth entry still has its initial 0.
  EXPECT_EQ(first_n(i, 6), (std::vector<std::int32_t>{5, 4, 3, 2, 1, 0}));
  FLIPR(4, r);
  // Only four entries are reversed, so the fifth keeps its 2.5.
  EXPECT_EQ(first_n(r, 5), (std::vector<float>{2.0f, 1.5f, 1.0f, 0.5f, 2.5f}));
}

}  // namespace
}  // namespace velmar::selection
