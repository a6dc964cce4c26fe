// Boards the suites write into their scratch folders: MUSTERLY.CFG,
// CONFIG.TG and USERS.DAT laid out by the record tables of the list's
// shared pieces. Every byte a program must not read holds a filler, so a
// stray read shows: 0xB1 in CONFIG.TG, and in a user record "\xB1\xB1|",
// which would start a colour code two bytes behind each text.
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "list.h"
#include "scratch.h"

// Puts a short string (length byte + characters) into raw record bytes.
inline void PutShort(std::string& record, size_t offset, const std::string& text) {
  record[offset] = static_cast<char>(text.size());
  record.replace(offset + 1, text.size(), text);
}

// The default settings, every byte behind their texts zero, with CONFIG.TG
// in the folder configPath.
inline SettingsRecord BoardSettings(const char* configPath = "BBS\\") {
  SettingsRecord settings;
  std::memset(&settings, 0, sizeof settings);
  ResetToDefaults(settings);
  StoreText(settings.ConfigPath, configPath);
  return settings;
}

inline void WriteSettings(const SettingsRecord& settings) {
  WriteFileBytes(SettingsFileName, std::string(reinterpret_cast<const char*>(&settings), sizeof settings));
}

// CONFIG.TG with the three texts the programs read.
inline std::string ConfigBytes(const std::string& dataPath, const std::string& listPath, const std::string& bbsName) {
  std::string record(sizeof(BbsConfigRecord), '\xB1');
  PutShort(record, BbsConfigOffsets::DataPath, dataPath);
  PutShort(record, BbsConfigOffsets::ListPath, listPath);
  PutShort(record, BbsConfigOffsets::BbsName, bbsName);
  return record;
}

struct TestUser {
  std::string Name;
  std::string Location;
  int32_t LastOn;  // seconds since 1970
  char Sex;
  uint8_t Flags;
};

inline std::string UserBytes(const TestUser& user) {
  std::string record;
  while (record.size() < sizeof(UserRecord)) record += "\xB1\xB1|";
  record.resize(sizeof(UserRecord));
  PutShort(record, UserOffsets::UserName, user.Name);
  PutShort(record, UserOffsets::Location, user.Location);
  // USERS.DAT keeps the time little-endian, whatever the host's byte order.
  for (int i = 0; i < 4; ++i) {
    record[UserOffsets::LastOn + i] = static_cast<char>(static_cast<uint32_t>(user.LastOn) >> (8 * i) & 0xFF);
  }
  record[UserOffsets::Sex] = user.Sex;
  record[UserOffsets::StatusFlags] = static_cast<char>(user.Flags);
  return record;
}

inline std::string UsersBytes(const std::vector<TestUser>& users) {
  std::string bytes;
  for (const TestUser& user : users) bytes += UserBytes(user);
  return bytes;
}

// A complete board in the layout the suites share: MUSTERLY.CFG naming
// bbs/CONFIG.TG, the users in bbs/data/USERS.DAT, the list into bbs/text/.
inline constexpr const char* ListFile = "bbs/text/MUSTERLY.MSG";
inline void WriteBoard(const SettingsRecord& settings, const std::string& bbsName, const std::vector<TestUser>& users) {
  WriteSettings(settings);
  WriteFileBytes("bbs/CONFIG.TG", ConfigBytes("BBS\\DATA\\", "BBS\\TEXT\\", bbsName));
  WriteFileBytes("bbs/data/USERS.DAT", UsersBytes(users));
  std::filesystem::create_directories("bbs/text");
}
