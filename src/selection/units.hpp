// Unit numbers of the driver's files.
#pragma once

namespace velmar::selection {

inline constexpr int kDataUnit = 1;
inline constexpr int kNewUnit = 2;
inline constexpr int kReportUnit = 3;
inline constexpr int kLogUnit = 4;
// The selection in the compact layout, when the new file takes another.
inline constexpr int kCompactCopyUnit = 5;

}  // namespace velmar::selection
