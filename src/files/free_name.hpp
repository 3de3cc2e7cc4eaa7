// The next free name, one rule for the log and for the new file: when a
// name is taken, its last character advances.
#pragma once
#include <string>

namespace velmar::console {

// How many names are tried in all, the first one included, before giving
// up: one turn of the alphabet for a name that ends in a letter.
constexpr int kFreeNameTries = 26;

// The name after `name` when it is taken: its last character advances (Z
// and z to A, 9 to A); a name ending in another character gets an A. A log
// name ends in a letter, so its letter goes round the alphabet.
std::string next_free_name_candidate(const std::string& name);

}  // namespace velmar::console
