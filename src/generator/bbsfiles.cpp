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

  CalendarDay day = DayToDate(s / 24);
  date.Year = static_cast<uint16_t>(day.Year);
  date.Month = static_cast<uint16_t>(day.Month);
  date.Day = static_cast<uint16_t>(day.Day);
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

size_t ListFileDosName(const BbsConfigRecord& config, const SettingsRecord& settings,
                       char (&name)[JoinedNameCapacity]) {
  return JoinDosName(BbsText(config, BbsConfigOffsets::ListPath),
                     TextView{settings.OutputFile.Chars, TextLength(settings.OutputFile)}, name);
}

IoResult LoadBbsConfig(const SettingsRecord& settings, BbsConfigRecord& config, FileIdentity* identity) {
  char name[JoinedNameCapacity];
  size_t length = ConfigFileDosName(settings, name);
  HostFile file;
  const IoResult opened = OpenForReading(name, length, file);
  if (Failed(opened)) return AtPlace(opened, PlaceConfigOpen);
  if (identity != nullptr) *identity = file.Identity;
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

const UserRecord* ReadUsers(int32_t k, size_t& count) {
  int64_t offset = int64_t(sizeof(UserRecord)) * k;
  const uint8_t* bytes;
  CheckIo(ReadBufferRecords(Generator.Users, offset, sizeof(UserRecord), count, bytes), PlaceUsersRead);
  return reinterpret_cast<const UserRecord*>(bytes);
}

void CloseUsers() { CloseReadBuffer(Generator.Users); }
