// Unit numbers of the driver's files.
#pragma once

namespace velmar::selection {

inline constexpr int kDataUnit = 1;
inline constexpr int kNewUnit = 2;
inline constexpr int kReportUnit = 3;
inline constexpr int kLogUnit = 4;

}  // namespace velmar::selection
