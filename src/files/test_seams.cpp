/*
 * Makes the calling thread sleep for the milliseconds in an environment variable, only when
 * VELMAR_TEST_SEAMS is defined.
 */
#include "files/test_seams.hpp"

#include <chrono>
#include <cstdlib>
#include <thread>

namespace velmar::console {

void test_delay([[maybe_unused]] const char* variable) {
#ifdef VELMAR_TEST_SEAMS
  if (const char* ms = std::getenv(variable)) std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(ms)));
#endif
}

}  // namespace velmar::console
