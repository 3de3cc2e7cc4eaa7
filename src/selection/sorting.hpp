// The sort family every ranking uses: a selection sort to descending order,
// reversed for "A". Ties come out in the order the exchanges leave them,
// and the rank positions depend on that, so no other sort may stand in.
#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>

#include "format/table.hpp"

namespace velmar::selection {

namespace sort_detail {

template <class T, int N>
void flip(int n, console::Table<T, N>& list) {
  for (int k = 1; k <= n / 2; ++k) std::swap(list[k], list[n + 1 - k]);
}

// Companion is a Table or std::nullptr_t (no companion list).
template <class K, int N, class Companion>
void sort(int n, console::Table<K, N>& key, Companion* companion, char direction) {
  for (int i = 1; i <= n; ++i) {
    K max = key[i];
    int at = i;
    for (int j = i; j <= n; ++j) {
      if (key[j] > max) {
        max = key[j];
        at = j;
      }
    }
    std::swap(key[i], key[at]);
    if constexpr (!std::is_same_v<Companion, std::nullptr_t>) std::swap((*companion)[i], (*companion)[at]);
  }
  if (direction == 'A') {
    flip(n, key);
    if constexpr (!std::is_same_v<Companion, std::nullptr_t>) flip(n, *companion);
  }
}

}  // namespace sort_detail

template <int N>
void FLIPR(int n, console::Table<float, N>& list) {
  sort_detail::flip(n, list);
}

template <int N>
void FLIPI(int n, console::Table<std::int32_t, N>& list) {
  sort_detail::flip(n, list);
}

// Reals as keys, integers carried along.
template <int N, int M>
void SORTRI(int n, console::Table<float, N>& key, console::Table<std::int32_t, M>& companion, char direction) {
  sort_detail::sort(n, key, &companion, direction);
}

template <int N, int M>
void SORTII(int n, console::Table<std::int32_t, N>& key, console::Table<std::int32_t, M>& companion, char direction) {
  sort_detail::sort(n, key, &companion, direction);
}

template <int N, int M>
void SORTIR(int n, console::Table<std::int32_t, N>& key, console::Table<float, M>& companion, char direction) {
  sort_detail::sort(n, key, &companion, direction);
}

template <int N>
void SORTI(int n, console::Table<std::int32_t, N>& key, char direction) {
  sort_detail::sort(n, key, static_cast<std::nullptr_t*>(nullptr), direction);
}

}  // namespace velmar::selection
