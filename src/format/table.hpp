// Fixed-size tables indexed from 1, as the program's tables are counted.
// An index outside 1..N is a programming fault and is refused, never a
// read or write past the table.
#pragma once
#include <array>
#include <stdexcept>
#include <string>

namespace velmar::console {

template <class T, int N>
class Table {
 public:
  static constexpr int capacity = N;
  Table() { a_.fill(T{}); }
  explicit Table(const T& v) { a_.fill(v); }
  T& operator[](int i) { return a_[check(i)]; }
  const T& operator[](int i) const { return a_[check(i)]; }
  void fill(const T& v) { a_.fill(v); }
  T* data() { return a_.data(); }
  const T* data() const { return a_.data(); }

 private:
  static std::size_t check(int i) {
    if (i < 1 || i > N) throw std::out_of_range("table index " + std::to_string(i));
    return static_cast<std::size_t>(i - 1);
  }
  std::array<T, N> a_;
};

}  // namespace velmar::console
