#pragma once
// DOS dates and times (the directory format) of host times, and back.
#include <cstdint>
#include <ctime>

/// The DOS date and time of a host time: local time, kept within 1980 to 2107.
void dos_stamp(int64_t seconds, uint16_t& date, uint16_t& time);
/// The host time of a DOS date and time, taken as local time; false when there is none.
bool host_time(uint16_t date, uint16_t time, time_t& seconds);
