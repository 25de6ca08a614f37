/*
 * Packs local calendar fields into one 32-bit word, date above time, once the year is known to fit
 * its 7 bits.
 */
#include "tools/archive/DosTime.h"

#include <ctime>

namespace archive {

uint32_t UnixToDosTime(int64_t unixSeconds) {
    constexpr uint32_t kEarliest = (0u << 9 | 1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
    constexpr uint32_t kLatest = (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);

    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &t) != 0) return kEarliest;
#else
    if (localtime_r(&t, &local) == nullptr) return kEarliest;
#endif
    const int year = local.tm_year + 1900;
    // Both range checks must precede the packing: the unsigned cast would wrap a year before 1980,
    // and an offset above 127 would not fit.
    if (year < 1980) return kEarliest;
    if (year > 1980 + 127) return kLatest;
    // tm_mon counts from 0; 6 May 2024 packs as 44 << 9 | 5 << 5 | 6 = 0x58A6.
    const uint32_t date = static_cast<uint32_t>(year - 1980) << 9 |
                          static_cast<uint32_t>(local.tm_mon + 1) << 5 |
                          static_cast<uint32_t>(local.tm_mday);
    // A leap second (tm_sec 60) still fits the 5-bit field as 30.
    const uint32_t time = static_cast<uint32_t>(local.tm_hour) << 11 |
                          static_cast<uint32_t>(local.tm_min) << 5 |
                          static_cast<uint32_t>(local.tm_sec / 2);
    return date << 16 | time;
}

}  // namespace archive
