// The board's files: the CONFIG.TG and USERS.DAT records, their reading, and
// the conversion of a last-call time into a calendar date.
#include <cstring>

#include "generator.h"

namespace {

constexpr const char ConfigFileName[] = "config.tg";
constexpr const char UsersFileName[] = "users.dat";

template <size_t Size>
TextView LiteralText(const char (&text)[Size]) {
  return TextView{reinterpret_cast<const uint8_t*>(text), Size - 1};
}

// Leap years are those divisible by 4; over 1970..2038 that is the calendar.
constexpr bool IsLeapYear(unsigned year) { return year % 4 == 0; }

// Days before the first of each month (and the year's length behind them),
// from the month lengths 31, 28 (29 in a leap year), 31, 30, ...
constexpr uint16_t MonthStarts[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

}  // namespace

DateParts SecondsToDate(int32_t seconds) {
  DateParts date{1970, 1, 1, 0, 0, 0};
  if (seconds <= 0) return date;

  uint32_t s = static_cast<uint32_t>(seconds);
  date.Second = static_cast<uint16_t>(s % 60);
  s /= 60;
  date.Minute = static_cast<uint16_t>(s % 60);
  s /= 60;
  date.Hour = static_cast<uint16_t>(s % 24);
  uint32_t days = s / 24;

  // Whole years: while days >= 365 + leap(year), take the year. Any four years
  // in a row hold exactly one leap year (1461 days), so whole blocks of four go
  // first; at most three single years remain, taken without branches.
  date.Year = static_cast<uint16_t>(date.Year + 4 * (days / 1461));
  days %= 1461;
  for (int i = 0; i < 3; ++i) {
    uint32_t length = 365 + (IsLeapYear(date.Year) ? 1 : 0);
    bool take = days >= length;
    days -= take ? length : 0;
    date.Year = static_cast<uint16_t>(date.Year + (take ? 1 : 0));
  }

  // Months: while days >= length(month), take the month; that ends in the
  // month whose start the remaining days reach last. Months have 28 to 31
  // days, so days / 32 is that month's index or the one before it.
  const uint16_t* before = MonthStarts[IsLeapYear(date.Year) ? 1 : 0];
  uint32_t index = days / 32;
  if (days >= before[index + 1]) ++index;
  date.Month = static_cast<uint16_t>(index + 1);
  date.Day = static_cast<uint16_t>(days - before[index] + 1);
  return date;
}

size_t JoinDosName(TextView folder, TextView file, char (&name)[JoinedNameCapacity]) {
  size_t length = 0;
  const TextView parts[2] = {folder, file};
  for (const TextView& part : parts) {
    size_t count = part.Length;
    if (count > JoinedNameCapacity - length) count = JoinedNameCapacity - length;
    std::memcpy(name + length, part.Chars, count);
    length += count;
  }
  return length;
}

size_t ConfigFileDosName(const SettingsRecord& settings, char (&name)[JoinedNameCapacity]) {
  return JoinDosName(TextView{settings.ConfigPath.Chars, TextLength(settings.ConfigPath)},
                     LiteralText(ConfigFileName), name);
}

size_t UsersFileDosName(const BbsConfigRecord& config, char (&name)[JoinedNameCapacity]) {
  return JoinDosName(BbsText(config, BbsConfigOffsets::DataPath), LiteralText(UsersFileName), name);
}

IoResult LoadBbsConfig(const SettingsRecord& settings, BbsConfigRecord& config) {
  char name[JoinedNameCapacity];
  size_t length = ConfigFileDosName(settings, name);
  HostFile file;
  const IoResult opened = OpenForReading(name, length, file);
  if (Failed(opened)) return AtPlace(opened, PlaceConfigOpen);
  const IoResult result = ReadAt(file, 0, config.Bytes, sizeof(config.Bytes));
  CloseFile(file);
  return AtPlace(result, PlaceConfigRead);
}

void OpenUsers(const BbsConfigRecord& config) {
  char name[JoinedNameCapacity];
  size_t length = UsersFileDosName(config, name);
  CheckIo(OpenReadBuffer(name, length, Generator.Users), PlaceUsersOpen);
}

bool UsersAtEnd() { return ReadBufferAtEnd(Generator.Users); }

const UserRecord& ReadUser(int32_t k) {
  int64_t offset = int64_t(sizeof(UserRecord)) * k;
  const uint8_t* bytes;
  // The record is read in place: the user file's buffer holds whole records.
  CheckIo(ReadBufferView(Generator.Users, offset, sizeof(UserRecord), bytes), PlaceUsersRead);
  return *reinterpret_cast<const UserRecord*>(bytes);
}

void CloseUsers() { CloseReadBuffer(Generator.Users); }
