// musterly-sample [--edge-cases] [--force] [--drive] DIR [N]: writes a sample
// board into DIR so that `cd DIR && musterly` runs: MUSTERLY.CFG (defaults,
// CONFIG.TG in DIR itself), CONFIG.TG (users in DATA\, the list into TEXT\),
// DATA/USERS.DAT and the empty TEXT folder. With --drive DIR is an emulator's
// drive C: instead, and the board lies in DIR/TELEGARD with the paths of a
// board in C:\TELEGARD\ (the settings are the sysop's, beside the drive).
// The users are a tidy board of forty callers, the hand-made edge cases the
// tests use, or N generated ones. A folder that holds any of those files
// already is left alone unless --force says otherwise; no folder of the board
// is ever reached through a link.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "boardfiles.h"
#include "commandline.h"
#include "host.h"
#include "list.h"
#include "settings.h"

namespace {

constexpr size_t ConfigSize = sizeof(BbsConfigRecord);
constexpr size_t UserSize = sizeof(UserRecord);
// Room the sample gives each user text (the name field ends where the location begins).
constexpr size_t TextCapacity = 100;

// One hand-made user of the sample board.
struct SampleUser {
  const char* Name;
  const char* Location;
  int32_t LastOn;
  char Sex;
  uint8_t Flags;
};

// The days from 1 January 1970 to a date of the proleptic Gregorian calendar.
constexpr int64_t DaysSinceEpoch(int year, int month, int day) {
  const int y = month <= 2 ? year - 1 : year;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yearOfEra = y - era * 400;
  const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return int64_t{era} * 146097 + dayOfEra - 719468;
}
// Seconds since 1970 of a date and hour, as USERS.DAT keeps the last call.
constexpr int32_t CallTime(int year, int month, int day, int hour) {
  return static_cast<int32_t>(DaysSinceEpoch(year, month, day) * 86400 + hour * 3600);
}
static_assert(CallTime(1996, 8, 2, 0) == 838944000);

// The tidy board: a board's callers up to the release day, 08/02/96, most of
// them within the last weeks. Every name fits its column (at most 30 visible
// characters of the 32 that fill it) and every place its own (at most 28 of
// 30), so each line stands in its columns; a few handles carry their own pipe
// colour codes, a few texts CP437 letters (0x81 u-umlaut, 0x82 e-acute, 0x84
// a-umlaut, 0x94 o-umlaut), and two users marked as excluded (flag 0x02) are
// not listed.
const SampleUser TidyUsers[] = {
    {"Night Owl", "Columbus, OH", CallTime(1996, 8, 2, 15), 'M', 0x00},
    {"Dana Whitfield", "Portland, OR", CallTime(1996, 7, 30, 21), 'F', 0x00},
    {"Mike Kowalski", "Chicago, IL", CallTime(1996, 8, 1, 19), 'M', 0x00},
    {"|12Red |15Baron", "Dayton, OH", CallTime(1996, 7, 28, 23), 'M', 0x00},
    {"Lisa Tran", "San Jose, CA", CallTime(1996, 6, 14, 20), 'F', 0x00},
    {"Modem Mage", "Austin, TX", CallTime(1996, 8, 2, 1), 'M', 0x00},
    {"Karen O'Neill", "Boston, MA", CallTime(1996, 5, 3, 18), 'F', 0x00},
    {"Tom Becker", "Milwaukee, WI", CallTime(1996, 7, 19, 22), 'M', 0x00},
    {"Silver Fox", "Reno, NV", CallTime(1995, 12, 24, 17), 'M', 0x00},
    {"J\x81rgen Sch\x84" "fer", "M\x81nchen, Germany", CallTime(1996, 7, 11, 14), 'M', 0x00},
    {"Ann-Marie Dubois", "Montr\x82" "al, QC", CallTime(1996, 7, 31, 20), 'F', 0x00},
    {"Greg Hollis", "Atlanta, GA", CallTime(1996, 4, 22, 21), 'M', 0x00},
    {"The Wanderer", "Flagstaff, AZ", CallTime(1996, 8, 1, 2), 'M', 0x00},
    {"Patricia Gomez", "Albuquerque, NM", CallTime(1996, 7, 25, 19), 'F', 0x00},
    {"Byte Bandit", "Pittsburgh, PA", CallTime(1996, 1, 9, 23), 'M', 0x02},
    {"Steve Nakamura", "Honolulu, HI", CallTime(1996, 6, 30, 16), 'M', 0x00},
    {"Rachel Stein", "Brooklyn, NY", CallTime(1996, 7, 29, 22), 'F', 0x00},
    {"|11Cyber|09Punk", "Seattle, WA", CallTime(1996, 8, 2, 3), 'M', 0x00},
    {"Doug Ferris", "Des Moines, IA", CallTime(1995, 11, 2, 20), 'M', 0x00},
    {"Helen McAllister", "Edinburgh, Scotland", CallTime(1996, 7, 8, 12), 'F', 0x00},
    {"Lone Wolf", "Boise, ID", CallTime(1996, 7, 27, 0), 'M', 0x00},
    {"Brian O'Connor", "Cleveland, OH", CallTime(1996, 3, 17, 21), 'M', 0x00},
    {"Maria Santos", "Miami, FL", CallTime(1996, 7, 21, 18), 'F', 0x00},
    {"Frodo Lives", "Ann Arbor, MI", CallTime(1996, 8, 1, 23), 'M', 0x00},
    {"Paul Lindqvist", "G\x94teborg, Sweden", CallTime(1996, 6, 6, 10), 'M', 0x00},
    {"Jenny Park", "Minneapolis, MN", CallTime(1996, 7, 30, 19), 'F', 0x00},
    {"Dr. Debug", "Raleigh, NC", CallTime(1996, 7, 14, 2), 'M', 0x00},
    {"Carl Jensen", "Omaha, NE", CallTime(1995, 9, 30, 20), 'M', 0x00},
    {"Susan Whitaker", "Louisville, KY", CallTime(1996, 7, 2, 21), 'F', 0x00},
    {"Thunder Road", "Asbury Park, NJ", CallTime(1996, 8, 2, 11), 'M', 0x00},
    {"Kevin Doyle", "Sacramento, CA", CallTime(1996, 5, 26, 22), 'M', 0x00},
    {"|13Star|15light", "Tucson, AZ", CallTime(1996, 7, 31, 1), 'F', 0x00},
    {"Ray Mendoza", "El Paso, TX", CallTime(1996, 7, 16, 20), 'M', 0x00},
    {"Nancy Blake", "Hartford, CT", CallTime(1996, 2, 11, 19), 'F', 0x00},
    {"Quick Buck Sales", "Nowhere, NV", CallTime(1996, 3, 1, 9), 'M', 0x02},
    {"Gandalf the Grey", "Madison, WI", CallTime(1996, 7, 26, 23), 'M', 0x00},
    {"Eric Larsen", "Fargo, ND", CallTime(1996, 7, 5, 18), 'M', 0x00},
    {"Wendy Cho", "Vancouver, BC", CallTime(1996, 8, 1, 21), 'F', 0x00},
    {"Mark Dunbar", "Richmond, VA", CallTime(1996, 6, 19, 20), 'M', 0x00},
    {"Old Timer", "Bangor, ME", CallTime(1995, 10, 15, 15), 'M', 0x00},
    {"Tina Marsh", "Kansas City, MO", CallTime(1996, 7, 23, 22), 'F', 0x00},
    {"Alex Petrov", "Rochester, NY", CallTime(1996, 7, 31, 23), 'M', 0x00},
};

// The edge cases the tests use: names carry their own pipe colour codes and
// code page 437 letters (0x81 u-umlaut, 0x82 e-acute, 0x84 a-umlaut, 0x94
// o-umlaut); some fill 32 to 40 visible characters; flag 0x02 keeps a user off
// the list; dates from before 1970 to 2038.
const SampleUser EdgeCaseUsers[] = {
    {"Sysop", "The Sample Board HQ", 838999800, 'M', 0x00},
    {"|14J|12o|10h|11n |13D|09o|15e", "|12Paris, France", 838944000, 'M', 0x00},
    {"Ren\x82" "e Fourni\x82" "r", "Qu\x82" "bec City, QC", 1049155200, 'F', 0x00},
    {"J\x81rgen M\x81ller", "M\x81nchen, Bayern", 951782400, 'M', 0x00},
    {"S\x94ren H\x84kkinen", "Troms\x94, Norway", 946684799, 'M', 0x00},
    {"Bj\x94rk Gu\x94mundsd\x94ttir", "Reykjav\xa1k", 946684800, 'F', 0x00},
    {"Never Called", "Nowhere, NV", 0, 'M', 0x00},
    {"Time Traveller", "|08Before the Epoch", -86400, 'F', 0x00},
    {"Last Second", "Overflow, OK", INT32_MAX, 'M', 0x00},
    {"First Second", "Greenwich, London", 1, 'F', 0x00},
    {"Leap Day Larry", "Leap, Ireland", 68169600, 'M', 0x00},
    {"Maximilian Alexander Worthington", "Thirty-Two Characters of Name", 1006992000, 'M', 0x00},
    {"Maximilian Alexander Worthington3", "Exactly Thirty-One Characters!!", 1104537600, 'M', 0x00},
    {"Maximilian Alexander Worthington III", "A location longer than the column, by far", 1262304000, 'M', 0x00},
    {"|11Christopher Bartholomew Fairweather-Hale", "|13Bath, Somerset", 1356998400, 'M', 0x00},
    {"Wilhelmina Ottoline Featherstonehaugh", "Llanfairpwllgwyngyll, Anglesey", 1500000000, 'F', 0x00},
    {"|10Elisabeth |14\x84|10nnchen |12Kn\x94" "del-Schr\x94" "der", "|09W\x81rzburg", 1600000000, 'F', 0x00},
    {"Banned Barry", "Spamtown, SP", 900000000, 'M', 0x02},
    {"Deleted Debbie", "Gone Away", 800000000, 'F', 0x03},
    {"|12Hidden |14Harold", "Under the Stairs", 700000000, 'M', 0x02},
    {"Flag Collector", "All Bits But One", 1234567890, 'F', 0xFD},
    {"|1|09Half a Code", "Bar|", 1111111111, 'M', 0x00},
    {"Grave `07Accent", "`12Backquote Bay", 999999999, 'F', 0x00},
    {"Ada Lovelace", "London, England", 315532800, 'F', 0x00},
    {"Alan Turing", "Wilmslow, Cheshire", 631152000, 'M', 0x00},
    {"Grace Hopper", "Arlington, VA", 473385600, 'F', 0x00},
    {"Dennis Ritchie", "Berkeley Heights, NJ", 1318204800, 'M', 0x00},
    {"Ken Thompson", "Menlo Park, CA", 2000000000, 'M', 0x00},
    {"Margaret Hamilton", "Cambridge, MA", 1700000000, 'F', 0x00},
    {"Linus", "Helsinki, Finland", 683337600, 'M', 0x00},
    {"Sophie Wilson", "Cambridge, England", 2100000000, 'F', 0x00},
    {"|15The |09Blue |15Knight", "|11Camelot", 820454400, 'M', 0x00},
    {"Unknown Sex", "Anytown, ST", 500000000, '?', 0x00},
    {"Lowercase sex", "Anytown, ST", 600000000, 'f', 0x00},
    {"Rainy Day", "Seattle, WA", 86399, 'F', 0x00},
    {"Dial-Up Dave", "Modem City, 2400 baud", 86400, 'M', 0x00},
};

// Generated users: names and places built from these parts.
const char* const FirstNames[] = {"Anna", "Bernd", "Carla", "Dieter", "Erika", "Frank", "Gudrun", "Heinz",
                                  "Ilse", "J\x81rgen", "Karin", "Lothar", "M\x84ggi", "Norbert", "Olga",
                                  "Peter", "Renate", "Sven", "Tanja", "Uwe", "Vera", "Walter", "Yvonne", "Zoltan"};
const char* const LastNames[] = {"Schmidt", "M\x81ller", "Meyer", "Schulz", "Wagner", "Becker", "Hoffmann",
                                 "Sch\x84" "fer", "Koch", "Richter", "Klein", "Wolf", "Schr\x94" "der", "Neumann",
                                 "Zimmermann-Braunschweiger", "Kr\x81ger", "Hartmann", "Lange", "Werner"};
const char* const Places[] = {"Berlin", "Hamburg", "M\x81nchen", "K\x94ln", "Frankfurt am Main", "Stuttgart",
                              "D\x81sseldorf", "Leipzig", "Dortmund", "Essen", "Bremen", "Dresden",
                              "Garmisch-Partenkirchen, Bavaria"};
const char* const Colors[] = {"", "", "", "|14", "|12", "|11", "|10", "|09"};

// Deterministic pseudo-random numbers (a 64-bit linear congruential generator).
struct Random {
  uint64_t State;
};

uint32_t NextRandom(Random& random) {
  random.State = random.State * 6364136223846793005ULL + 1442695040888963407ULL;
  return static_cast<uint32_t>(random.State >> 33);
}

// The output buffer for USERS.DAT: many records per write.
struct UserWriter {
  BoardFile File;
  size_t Count;
  uint8_t Data[1024 * UserSize];
};

// The run: its options, DIR as given, the board's folders and the buffers.
struct SampleRun {
  bool Force;          // --force: files of the board's names in DIR are replaced
  bool Drive;          // --drive: DIR is an emulator's drive C:, the board in C:\TELEGARD\ on it
  char Dir[1024];      // DIR as given, without separators at its end
  int Root = -1;       // DIR, opened
  int Board = -1;      // the board's folder: DIR, or TELEGARD in it
  long Users;          // records written to USERS.DAT
  long Listed;         // of them, those not marked as excluded
  UserWriter Writer;
  uint8_t ConfigBytes[ConfigSize];
};

SampleRun Sample;

// The folder the board's own files lie in, relative to DIR ("" for DIR itself).
const char* BoardPrefix() { return Sample.Drive ? "TELEGARD/" : ""; }

// A path inside DIR (relative; "" for DIR itself) as the system shows it.
void ShowPath(const char* relative, char (&shown)[2048]) {
  char path[2048];
  const size_t length = std::strlen(Sample.Dir);
  const bool separated = *relative == '\0' || (length > 0 && (Sample.Dir[length - 1] == '/' || Sample.Dir[length - 1] == PathSeparator));
  std::snprintf(path, sizeof path, "%s%s%s", Sample.Dir, separated ? "" : "/", relative);
  QuotePath(path, shown, sizeof shown);
}

// The exit code of a board that could not be written (a refused command line
// or folder is ArgumentExitCode).
constexpr int WriteFailedExitCode = 1;

// A file of the board (a path inside DIR) could not be made or written.
[[noreturn]] void Fail(const char* relative) {
  const int err = errno;
  char shown[2048];
  ShowPath(relative, shown);
  std::fprintf(stderr, "musterly-sample: cannot write %s: %s\n", shown, std::strerror(err));
  std::exit(WriteFailedExitCode);
}

// A folder of the board (DIR itself for "") could not be made or entered.
[[noreturn]] void FailFolder(const char* relative) {
  const int err = errno;
  char shown[2048];
  ShowPath(relative, shown);
  std::fprintf(stderr, "musterly-sample: cannot make or enter the folder %s: %s\n", shown, std::strerror(err));
  std::exit(WriteFailedExitCode);
}

// A folder of the board that is a link: whatever it leads to is not the
// sample's, so nothing is written.
[[noreturn]] void RefuseLink(const char* relative) {
  char shown[2048];
  ShowPath(relative, shown);
  std::fprintf(stderr,
               "musterly-sample: %s is a symbolic link: nothing written (the board's folders are written only as "
               "folders of their own, never through a link)\n",
               shown);
  std::exit(ArgumentExitCode);
}

// Opens the folder name inside parent (its path inside DIR: relative) the way
// asked; a link where none may be refuses the run, any other failure but a
// missing folder ends it. -1 when it is missing.
int EnterFolder(int parent, const char* name, const char* relative, SubfolderWay way) {
  const int folder = OpenBoardSubfolder(parent, name, way);
  if (folder >= 0) return folder;
  if (errno == ELOOP && way != SubfolderWay::Look) RefuseLink(relative);
  if (errno == ENOENT && way != SubfolderWay::Make) return -1;
  FailFolder(relative);
}

void PutShortString(uint8_t* record, size_t offset, const char* text, size_t capacity) {
  size_t length = std::strlen(text);
  if (length > capacity) length = capacity;
  record[offset] = static_cast<uint8_t>(length);
  std::memcpy(record + offset + 1, text, length);
}

// Appends the parts one after another into a text of at most 255 characters.
void JoinText(char (&text)[256], const char* const* parts, size_t count) {
  size_t length = 0;
  for (size_t i = 0; i < count; ++i) {
    size_t add = std::strlen(parts[i]);
    if (add > 255 - length) add = 255 - length;
    std::memcpy(text + length, parts[i], add);
    length += add;
  }
  text[length] = '\0';
}

// Writes one whole file of the board: created new, or with --force written
// beside the old one and put in its place, so no link or second name of the
// old file carries the new bytes anywhere else.
void WriteWholeFile(int folder, const char* name, const char* relative, const void* data, size_t count) {
  BoardFile file;
  RemoveOnSignal(&file);
  if (!BeginBoardFile(folder, name, Sample.Force, file)) Fail(relative);
  if (!WriteBoardFile(file, data, count)) {
    const int err = errno;
    AbandonBoardFile(file);
    errno = err;
    Fail(relative);
  }
  if (!FinishBoardFile(file)) Fail(relative);
  RemoveOnSignal(nullptr);
}

// Equal without regard to the case of ASCII letters.
bool SameCaseless(const char* a, const char* b) {
  for (;; ++a, ++b) {
    const char x = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
    const char y = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
    if (x != y) return false;
    if (x == '\0') return true;
  }
}

// The names of a folder that equal one name without regard to case, in byte order.
struct CaselessMatches {
  const char* Name;
  size_t Count;
  char Found[8][256];
};

void CollectCaseless(const char* entry, void* context) {
  CaselessMatches& matches = *static_cast<CaselessMatches*>(context);
  if (!SameCaseless(entry, matches.Name) || std::strlen(entry) >= sizeof matches.Found[0]) return;
  size_t at = 0;
  while (at < matches.Count && std::strcmp(matches.Found[at], entry) < 0) ++at;
  if (at == sizeof matches.Found / sizeof matches.Found[0]) return;
  const size_t kept = matches.Count < sizeof matches.Found / sizeof matches.Found[0] ? matches.Count : matches.Count - 1;
  for (size_t i = kept; i > at; --i) std::memcpy(matches.Found[i], matches.Found[i - 1], sizeof matches.Found[i]);
  std::snprintf(matches.Found[at], sizeof matches.Found[at], "%s", entry);
  if (matches.Count == kept) ++matches.Count;
}

// The entries of folder whose name is name without regard to case (none when
// the folder cannot be listed: a folder that is not there holds nothing).
void FindCaseless(int folder, const char* name, CaselessMatches& matches) {
  matches.Name = name;
  matches.Count = 0;
  if (folder >= 0) ListBoardFolder(folder, CollectCaseless, &matches);
}

// Names in found (relative to DIR, prefix before it) the first board file
// that the board folder holds already, its names matched without regard to
// case: MUSTERLY.CFG (where the sample writes one), CONFIG.TG, or USERS.DAT in
// any DATA folder.
bool FindBoardFileIn(int board, const char* prefix, char (&found)[1024]) {
  CaselessMatches matches;
  for (const char* name : {SettingsFileName, "CONFIG.TG"}) {
    if (Sample.Drive && name[0] == 'M') continue;
    FindCaseless(board, name, matches);
    if (matches.Count > 0) {
      std::snprintf(found, sizeof found, "%s%s", prefix, matches.Found[0]);
      return true;
    }
  }
  CaselessMatches folders;
  FindCaseless(board, "DATA", folders);
  for (size_t i = 0; i < folders.Count; ++i) {
    const int data = OpenBoardSubfolder(board, folders.Found[i], SubfolderWay::Look);
    FindCaseless(data, "USERS.DAT", matches);
    CloseBoardFolder(data);
    if (matches.Count > 0) {
      std::snprintf(found, sizeof found, "%s%s/%s", prefix, folders.Found[i], matches.Found[0]);
      return true;
    }
  }
  return false;
}

bool FindBoardFile(const char* dir, char (&found)[1024]) {
  const int root = OpenBoardRoot(dir);
  if (root < 0) return false;
  bool any = false;
  if (!Sample.Drive) {
    any = FindBoardFileIn(root, "", found);
  } else {
    CaselessMatches boards;
    FindCaseless(root, "TELEGARD", boards);
    for (size_t i = 0; i < boards.Count && !any; ++i) {
      const int board = OpenBoardSubfolder(root, boards.Found[i], SubfolderWay::Look);
      char prefix[300];
      std::snprintf(prefix, sizeof prefix, "%s/", boards.Found[i]);
      any = board >= 0 && FindBoardFileIn(board, prefix, found);
      CloseBoardFolder(board);
    }
  }
  CloseBoardFolder(root);
  return any;
}

// Makes DIR (with the folders above it) and the board's folders in it, none
// of them through a link: each that is there already is looked at first, so
// a link among them refuses the run before anything is made.
void MakeBoardFolders(const char* dir) {
  const char* boardName = Sample.Drive ? "TELEGARD" : nullptr;
  for (SubfolderWay way : {SubfolderWay::Existing, SubfolderWay::Make}) {
    if (way == SubfolderWay::Make && !MakeBoardRoot(dir)) FailFolder("");
    const int root = OpenBoardRoot(dir);
    if (root < 0 && way == SubfolderWay::Existing) continue;
    if (root < 0) FailFolder("");
    const int board = boardName != nullptr ? EnterFolder(root, boardName, "TELEGARD", way) : root;
    char relative[64];
    int folders[2] = {-1, -1};
    const char* names[2] = {"DATA", "TEXT"};
    for (int i = 0; i < 2 && board >= 0; ++i) {
      std::snprintf(relative, sizeof relative, "%s%s", BoardPrefix(), names[i]);
      folders[i] = EnterFolder(board, names[i], relative, way);
    }
    if (way == SubfolderWay::Make) {
      Sample.Root = root;
      Sample.Board = board;
      Sample.Writer.File.Folder = folders[0];
      CloseBoardFolder(folders[1]);
      return;
    }
    for (int folder : folders) CloseBoardFolder(folder);
    if (board != root) CloseBoardFolder(board);
    CloseBoardFolder(root);
  }
}

void FlushUsers() {
  UserWriter& writer = Sample.Writer;
  if (!WriteBoardFile(writer.File, writer.Data, writer.Count)) {
    const int err = errno;
    AbandonBoardFile(writer.File);
    errno = err;
    char relative[64];
    std::snprintf(relative, sizeof relative, "%sDATA/USERS.DAT", BoardPrefix());
    Fail(relative);
  }
  writer.Count = 0;
}

void AddUser(const char* name, const char* location, int32_t lastOn, char sex, uint8_t flags) {
  UserWriter& writer = Sample.Writer;
  if (writer.Count + UserSize > sizeof writer.Data) FlushUsers();
  uint8_t* record = writer.Data + writer.Count;
  std::memset(record, 0, UserSize);
  PutShortString(record, UserOffsets::UserName, name, TextCapacity);
  PutShortString(record, UserOffsets::Location, location, TextCapacity);
  uint32_t bits = static_cast<uint32_t>(lastOn);
  for (int i = 0; i < 4; ++i) record[UserOffsets::LastOn + i] = static_cast<uint8_t>(bits >> (8 * i));
  record[UserOffsets::Sex] = static_cast<uint8_t>(sex);
  record[UserOffsets::StatusFlags] = flags;
  writer.Count += UserSize;
  ++Sample.Users;
  if ((flags & ExcludedUserFlag) == 0) ++Sample.Listed;
}

void AddGeneratedUsers(long count) {
  Random random{20240229};
  for (long k = 0; k < count; ++k) {
    uint32_t r = NextRandom(random);
    const char* nameParts[4] = {Colors[r % 8], FirstNames[(r >> 3) % 24], " ", LastNames[(r >> 8) % 19]};
    const char* placeParts[2] = {Colors[(r >> 13) % 8], Places[(r >> 16) % 13]};
    char name[256];
    char place[256];
    JoinText(name, nameParts, 4);
    JoinText(place, placeParts, 2);
    int32_t lastOn = static_cast<int32_t>(NextRandom(random) & 0x7FFFFFFF);
    if (k % 101 == 0) lastOn = 0;
    uint8_t flags = (k % 17 == 5) ? 0x02 : (k % 29 == 3) ? 0x41 : 0x00;
    AddUser(name, place, lastOn, (r >> 20) & 1 ? 'F' : 'M', flags);
  }
}

void AddUsers(const SampleUser* users, size_t count) {
  for (size_t i = 0; i < count; ++i) AddUser(users[i].Name, users[i].Location, users[i].LastOn, users[i].Sex, users[i].Flags);
}

const ProgramText Program = {
    "musterly-sample",
    "Usage: musterly-sample [--force] [--edge-cases] [--drive] DIR [N]\n"
    "Writes a sample board into DIR (made, with its parents, when missing):\n"
    "MUSTERLY.CFG, CONFIG.TG, DATA/USERS.DAT and an empty TEXT folder for the\n"
    "list, one line on standard output per file written; then `cd DIR && musterly`.\n"
    "Forty callers whose names and places fit the list's columns.\n"
    "\n"
    "  --drive        DIR is an emulator's drive C: (DOSBox's `mount c DIR`): the\n"
    "                 board goes into DIR/TELEGARD with C:\\TELEGARD\\ paths and no\n"
    "                 MUSTERLY.CFG (musterly-config makes it beside a c: link)\n"
    "  N              N generated users instead (0 to 3000000), for large boards\n"
    "  --edge-cases   the users the tests need instead: colour codes, CP437 letters,\n"
    "                 overlong names, excluded users, dates from 1970 to 2038\n"
    "  --force        replace those files when DIR holds them already (without it\n"
    "                 such a folder is refused with exit status 2, nothing written)\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"};

// A wrong command line: one line on standard error, exit status 2.
[[noreturn]] void Refuse(const char* reason) {
  std::fprintf(stderr, "musterly-sample: %s (see 'musterly-sample --help')\n", reason);
  std::exit(ArgumentExitCode);
}

// What the command line asks for: the options, then DIR and N.
struct SampleArguments {
  bool EdgeCases = false;
  const char* Operands[2] = {};
  int OperandCount = 0;
};

bool TakeSampleArgument(void* context, const char* argument, ArgumentKind kind) {
  SampleArguments& arguments = *static_cast<SampleArguments*>(context);
  if (kind == ArgumentKind::Operand) {
    if (arguments.OperandCount == 2) return false;
    arguments.Operands[arguments.OperandCount++] = argument;
  } else if (std::strcmp(argument, "--force") == 0) {
    Sample.Force = true;
  } else if (std::strcmp(argument, "--edge-cases") == 0) {
    arguments.EdgeCases = true;
  } else if (std::strcmp(argument, "--drive") == 0) {
    Sample.Drive = true;
  } else {
    return false;
  }
  return true;
}

// Says which file was written, as the system shows its path.
void Report(const char* relative, const char* what) {
  char shown[2048];
  ShowPath(relative, shown);
  std::printf("wrote %s (%s)\n", shown, what);
}

}  // namespace

int main(int argc, char** argv) {
  TakeStandardStreamsAsBytes();
  // A file size limit or a closed standard output is a failed write, never an
  // end that leaves a file half-written.
  TakeWriteSignalsAsFailures();
  SampleArguments arguments;
  if (int code = ReadArguments(Program, argc, argv, TakeSampleArgument, &arguments); code >= 0) return code;
  const bool edgeCases = arguments.EdgeCases;
  const char* const* operands = arguments.Operands;
  const int operandCount = arguments.OperandCount;
  if (operandCount == 0) Refuse("no DIR given");
  long generated = -1;
  if (operandCount == 2) {
    if (edgeCases) Refuse("--edge-cases takes no N");
    char* end = nullptr;
    generated = std::strtol(operands[1], &end, 10);
    if (*operands[1] == '\0' || *end != '\0' || generated < 0 || generated > 3000000) {
      Refuse("N must be a number from 0 to 3000000");
    }
  }
  const char* dir = operands[0];
  if (*dir == '\0') Refuse("DIR is empty");
  if (std::strlen(dir) >= sizeof Sample.Dir - 64) Refuse("DIR is too long");
  std::snprintf(Sample.Dir, sizeof Sample.Dir, "%s", dir);
  for (size_t end = std::strlen(Sample.Dir);
       end > 1 && (Sample.Dir[end - 1] == '/' || Sample.Dir[end - 1] == PathSeparator) && Sample.Dir[end - 2] != ':';
       --end) {
    Sample.Dir[end - 1] = '\0';
  }

  // A board that is there already is the sysop's: nothing of it is replaced
  // unless they say so.
  char found[1024];
  if (!Sample.Force && FindBoardFile(dir, found)) {
    char shown[2048];
    ShowPath(found, shown);
    std::fprintf(stderr, "musterly-sample: %s is there already: nothing written (--force replaces it)\n", shown);
    return ArgumentExitCode;
  }

  MakeBoardFolders(dir);
  char relative[64];

  if (!Sample.Drive) {
    SettingsRecord settings;
    std::memset(&settings, 0, sizeof settings);
    ResetToDefaults(settings);
    StoreText(settings.ConfigPath, ".\\");  // CONFIG.TG lies in the folder musterly runs in
    WriteWholeFile(Sample.Root, SettingsFileName, SettingsFileName, &settings, sizeof settings);
    Report(SettingsFileName, "the default settings, CONFIG.TG in this folder");
  }

  // The board's own paths: relative to the folder musterly runs in, or on drive C:.
  const char* home = Sample.Drive ? "C:\\TELEGARD\\" : "";
  char path[80];
  std::snprintf(path, sizeof path, "%sDATA\\", home);
  PutShortString(Sample.ConfigBytes, BbsConfigOffsets::DataPath, path, 79);
  std::snprintf(path, sizeof path, "%sTEXT\\", home);
  PutShortString(Sample.ConfigBytes, BbsConfigOffsets::ListPath, path, 79);
  PutShortString(Sample.ConfigBytes, BbsConfigOffsets::BbsName, "The Sample Board", 80);
  std::snprintf(relative, sizeof relative, "%sCONFIG.TG", BoardPrefix());
  WriteWholeFile(Sample.Board, "CONFIG.TG", relative, Sample.ConfigBytes, sizeof Sample.ConfigBytes);
  Report(relative, Sample.Drive ? "The Sample Board in C:\\TELEGARD\\: users in C:\\TELEGARD\\DATA\\, the list into "
                                  "C:\\TELEGARD\\TEXT\\"
                                : "The Sample Board: users in DATA\\, the list into TEXT\\");

  UserWriter& writer = Sample.Writer;
  std::snprintf(relative, sizeof relative, "%sDATA/USERS.DAT", BoardPrefix());
  RemoveOnSignal(&writer.File);
  if (!BeginBoardFile(writer.File.Folder, "USERS.DAT", Sample.Force, writer.File)) Fail(relative);
  writer.Count = 0;
  if (generated >= 0) {
    AddGeneratedUsers(generated);
  } else if (edgeCases) {
    AddUsers(EdgeCaseUsers, sizeof EdgeCaseUsers / sizeof EdgeCaseUsers[0]);
  } else {
    AddUsers(TidyUsers, sizeof TidyUsers / sizeof TidyUsers[0]);
  }
  FlushUsers();
  if (!FinishBoardFile(writer.File)) Fail(relative);
  RemoveOnSignal(nullptr);
  char counts[80];
  std::snprintf(counts, sizeof counts, "%ld users, %ld of them listed", Sample.Users, Sample.Listed);
  Report(relative, counts);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
