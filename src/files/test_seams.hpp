// Delays the tests inject to widen the window between two steps; nothing in
// a build without the tests.
#pragma once

namespace velmar::console {

// Sleeps for the milliseconds the environment variable gives, if any.
void test_delay(const char* variable);

}  // namespace velmar::console
