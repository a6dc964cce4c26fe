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

TextView ShortStringAt(const uint8_t* record, size_t offset) {
  return TextView{record + offset + 1, record[offset]};
}

constexpr bool IsLeapYear(unsigned year) { return year % 4 == 0; }

}  // namespace

TextView BbsText(const BbsConfigRecord& config, size_t offset) {
  return ShortStringAt(config.Bytes, offset);
}

TextView UserText(const UserRecord& user, size_t offset) {
  return ShortStringAt(user.Bytes, offset);
}

int32_t UserLastOn(const UserRecord& user) {
  const uint8_t* b = user.Bytes + UserOffsets::LastOn;
  uint32_t value = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return static_cast<int32_t>(value);
}

uint8_t UserSex(const UserRecord& user) { return user.Bytes[UserOffsets::Sex]; }

bool IsExcludedUser(const UserRecord& user) {
  return (user.Bytes[UserOffsets::StatusFlags] & ExcludedUserFlag) != 0;
}

DateParts SecondsToDate(int32_t seconds) {
  // February is set anew on every call; the table keeps nothing between calls.
  uint16_t monthLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  DateParts date{1970, 1, 1, 0, 0, 0};
  if (seconds <= 0) return date;

  int32_t s = seconds;
  date.Second = static_cast<uint16_t>(s % 60);
  s /= 60;
  date.Minute = static_cast<uint16_t>(s % 60);
  s /= 60;
  date.Hour = static_cast<uint16_t>(s % 24);
  int32_t days = s / 24;

  // Any four years in a row hold exactly one leap year, 1461 days: taking
  // whole blocks first ends in the same year as taking the years one by one.
  date.Year = static_cast<uint16_t>(date.Year + 4 * (days / 1461));
  days %= 1461;
  while (days >= 365 + (IsLeapYear(date.Year) ? 1 : 0)) {
    days -= 365 + (IsLeapYear(date.Year) ? 1 : 0);
    ++date.Year;
  }
  if (IsLeapYear(date.Year)) monthLength[1] = 29;
  while (days >= monthLength[date.Month - 1]) {
    days -= monthLength[date.Month - 1];
    ++date.Month;
  }
  date.Day = static_cast<uint16_t>(days + 1);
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

bool LoadBbsConfig(const SettingsRecord& settings, BbsConfigRecord& config) {
  char name[JoinedNameCapacity];
  size_t length = JoinDosName(TextView{settings.ConfigPath.Chars, TextLength(settings.ConfigPath)},
                              LiteralText(ConfigFileName), name);
  HostFile file;
  if (OpenForReading(name, length, file) != DosOk) return false;
  int result = ReadAt(file, 0, config.Bytes, sizeof(config.Bytes));
  CloseFile(file);
  CheckIo(result, PlaceConfigRead);
  return true;
}

void OpenUsers(const BbsConfigRecord& config) {
  char name[JoinedNameCapacity];
  size_t length = JoinDosName(BbsText(config, BbsConfigOffsets::DataPath),
                              LiteralText(UsersFileName), name);
  CheckIo(OpenReadBuffer(name, length, Generator.Users), PlaceUsersOpen);
}

bool UsersAtEnd() { return ReadBufferAtEnd(Generator.Users); }

void ReadUser(int32_t k, UserRecord& user) {
  int64_t offset = int64_t(sizeof(UserRecord)) * k;
  CheckIo(ReadBufferAt(Generator.Users, offset, user.Bytes, sizeof(user.Bytes)), PlaceUsersRead);
}

void CloseUsers() { CloseReadBuffer(Generator.Users); }
