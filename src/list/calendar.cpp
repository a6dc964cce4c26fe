// The calendar of the last-call dates: seconds since 1970 as a date, and
// the MM/DD/YY text of the list, both from one day-to-date conversion.
#include <cstring>

#include "list.h"

namespace {

// The days of the first block of four years from 1 March 1968, each with its
// "MM/DD/" text and its years since 1968, made once at compile time from the
// calendar conversion; every later block repeats them four years on.
struct BlockDay {
  char MonthDay[6];
  uint8_t Years;
};
constexpr struct BlockDays {
  BlockDay Days[BlockLength];
  constexpr BlockDays() : Days() {
    for (uint32_t i = 0; i < BlockLength; ++i) {
      const CalendarDay date = DayFromMarch1968ToDate(i);
      const char text[6] = {static_cast<char>('0' + date.Month / 10), static_cast<char>('0' + date.Month % 10), '/',
                            static_cast<char>('0' + date.Day / 10), static_cast<char>('0' + date.Day % 10), '/'};
      for (int k = 0; k < 6; ++k) Days[i].MonthDay[k] = text[k];
      Days[i].Years = static_cast<uint8_t>(date.Year - 1968);
    }
  }
} DaysOfBlock;

// Writes the MM/DD/YY text of a last call to out (room for 8); returns its
// length. Month and day have two digits, a leading zero when needed; the
// year is written without its first two characters (1996 -> "96"): every
// year a 32-bit time reaches has four digits.
}  // namespace

size_t PutLastCall(uint8_t* out, int32_t seconds) {
  const uint32_t days = (seconds > 0 ? static_cast<uint32_t>(seconds) / 86400 : 0) + DaysFromMarch1968;
  const uint32_t block = days / BlockLength;
  const BlockDay& day = DaysOfBlock.Days[days % BlockLength];
  std::memcpy(out, day.MonthDay, 6);
  uint32_t year = 68 + 4 * block + day.Years;  // years since 1900
  if (year >= 100) year -= 100;
  out[6] = static_cast<uint8_t>('0' + year / 10);
  out[7] = static_cast<uint8_t>('0' + year % 10);
  return 8;
}


DateParts SecondsToDate(int32_t seconds) {
  DateParts date{1970, 1, 1, 0, 0, 0};
  if (seconds <= 0) return date;

  uint32_t s = static_cast<uint32_t>(seconds);
  date.Second = static_cast<uint16_t>(s % 60);
  s /= 60;
  date.Minute = static_cast<uint16_t>(s % 60);
  s /= 60;
  date.Hour = static_cast<uint16_t>(s % 24);

  CalendarDay day = DayToDate(s / 24);
  date.Year = static_cast<uint16_t>(day.Year);
  date.Month = static_cast<uint16_t>(day.Month);
  date.Day = static_cast<uint16_t>(day.Day);
  return date;
}

ShortString<8> FormatLastCall(int32_t seconds) {
  ShortString<8> text;
  text.Length = static_cast<uint8_t>(PutLastCall(text.Chars, seconds));
  return text;
}

