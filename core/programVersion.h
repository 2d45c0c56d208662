// The program's own version: the window title, the splash, the tray tip, the application version
// and the version stamped into every data file the program writes. One definition; the library
// deliverable has a version of its own (VarnetrixVersionDLL).
#pragma once

#include <cstdint>

namespace programversion {
inline constexpr int32_t Major = 1;
inline constexpr int32_t Minor = 12; // also the data-file format version the program writes
inline constexpr int32_t Revision = 379;
} // namespace programversion
