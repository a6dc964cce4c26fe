// Reading the board's files: CONFIG.TG whole, USERS.DAT record by record.
#include "generator.h"

// CONFIG.TG is read whole and its failures go back to the caller, marked with their place, while a
// failure on the user file ends the program. The user file's functions share Generator.Users, so
// OpenUsers comes before the reads.
IoResult LoadBbsConfig(const SettingsRecord& settings, BbsConfigRecord& config, FileIdentity* identity) {
  char name[JoinedNameCapacity];
  size_t length = ConfigFileDosName(settings, name);
  HostFile file;
  const IoResult opened = OpenForReading(name, length, file);
  if (Failed(opened)) return AtPlace(opened, PlaceConfigOpen);
  if (identity != nullptr) *identity = file.Identity;
  // The result is held until the file is closed, so a failed read closes it too.
  const IoResult result = ReadAt(file, 0, config.Bytes, sizeof(config.Bytes));
  CloseFile(file);
  return AtPlace(result, PlaceConfigRead);
}

void OpenUsers(const BbsConfigRecord& config) {
  char name[JoinedNameCapacity];
  size_t length = UsersFileDosName(config, name);
  EndIfFailed(OpenReadBuffer(name, length, Generator.Users), PlaceUsersOpen);
}

bool UsersAtEnd() { return ReadBufferAtEnd(Generator.Users); }

const UserRecord* ReadUser(int32_t k, size_t& count) {
  // Widened to 64 bits before multiplying, so a high record number cannot overflow the offset.
  int64_t offset = int64_t(sizeof(UserRecord)) * k;
  const uint8_t* bytes;
  // Read in place: the user file's buffer holds whole records.
  EndIfFailed(ReadBufferRecords(Generator.Users, offset, sizeof(UserRecord), count, bytes), PlaceUsersRead);
  return reinterpret_cast<const UserRecord*>(bytes);
}

void CloseUsers() { CloseReadBuffer(Generator.Users); }
