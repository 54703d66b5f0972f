// DOS date and time as ZIP stores them: one 32-bit value, time in the low half (seconds / 2,
// minutes, hours), date in the high half (day, month, years since 1980). Local time, no zone.
#pragma once

#include <windows.h>
#include <stdint.h>

namespace zip {

// Dates before 1980 become 1 January 1980, after 2107 the last second of 2107.
uint32_t PackDosTime(const SYSTEMTIME& time);
// False when a field is out of its range (0xFFFFFFFF, "no time", is one such value).
bool UnpackDosTime(uint32_t dosTime, SYSTEMTIME* time);

// A file time of the file system (UTC) as the local DOS time ZIP tools write, and back.
uint32_t DosTimeFromFileTime(const FILETIME& utc);
bool FileTimeFromDosTime(uint32_t dosTime, FILETIME* utc);

uint32_t CurrentDosTime();

} // namespace zip
