/*
 * Turns a taken name into the next one to try by stepping its last character: run7 gives run8,
 * runZ gives runA.
 */
#include "files/free_name.hpp"

namespace velmar::console {

std::string next_free_name_candidate(const std::string& name) {
  if (name.empty()) return "A";
  std::string next = name;
  char& c = next.back();
  if ((c >= 'a' && c < 'z') || (c >= 'A' && c < 'Z') || (c >= '0' && c < '9'))
    ++c;
  else if (c == 'z' || c == 'Z' || c == '9')
    c = 'A';
  else
    next.push_back('A');
  return next;
}

}  // namespace velmar::console
