// Tables indexed from 1, as the program's tables are counted. A table holds
// N entries to begin with; a run that takes a file whole grows it to what
// the file needs. An index outside 1..size is a programming fault and is
// refused, never a read or write past the table.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace velmar::console {

template <class T, int N>
class Table {
 public:
  Table() : a_(static_cast<std::size_t>(N)) {}
  explicit Table(const T& v) : a_(static_cast<std::size_t>(N), v), fill_(v) {}
  T& operator[](int i) { return a_[check(i)]; }
  const T& operator[](int i) const { return a_[check(i)]; }
  void fill(const T& v) {
    a_.assign(a_.size(), v);
    fill_ = v;
  }
  int size() const { return static_cast<int>(a_.size()); }
  // Room for entries 1..n; new entries hold the table's fill value.
  void grow(int n) {
    if (n > size()) a_.resize(static_cast<std::size_t>(n), fill_);
  }
  T* data() { return a_.data(); }
  const T* data() const { return a_.data(); }

 private:
  std::size_t check(int i) const {
    if (i < 1 || i > size()) throw std::out_of_range("table index " + std::to_string(i));
    return static_cast<std::size_t>(i - 1);
  }
  std::vector<T> a_;
  T fill_{};
};

}  // namespace velmar::console
