// musterly-sample [--edge-cases] [--force] DIR [N]: writes a sample board into
// DIR so that `cd DIR && musterly` runs: MUSTERLY.CFG (defaults, CONFIG.TG in
// DIR itself), CONFIG.TG (users in DATA\, the list into TEXT\), DATA/USERS.DAT
// and the empty TEXT folder. The users are a tidy board of forty callers, the
// hand-made edge cases the tests use, or N generated ones. A folder that holds
// any of those files already is left alone unless --force says otherwise.
#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <strings.h>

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
  int Fd;
  size_t Count;
  uint8_t Data[1024 * UserSize];
};

// The run: its options, the board folder as messages show it, and the buffers.
struct SampleRun {
  bool Force;         // --force: files of the board's names in DIR are replaced
  char Shown[1024];   // DIR in printable ASCII, without a trailing '/'
  long Users;         // records written to USERS.DAT
  long Listed;        // of them, those not marked as excluded
  UserWriter Writer;
  uint8_t ConfigBytes[ConfigSize];
};

SampleRun Sample;

// A file of the board (a path inside DIR) could not be made or written.
[[noreturn]] void Fail(const char* path) {
  std::fprintf(stderr, "musterly-sample: cannot write %s/%s: %s\n", Sample.Shown, path, std::strerror(errno));
  std::exit(1);
}

// DIR itself could not be made or entered.
[[noreturn]] void FailFolder() {
  std::fprintf(stderr, "musterly-sample: cannot make or enter the folder %s: %s\n", Sample.Shown, std::strerror(errno));
  std::exit(1);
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

void WriteAll(int fd, const void* data, size_t count, const char* what) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  while (count > 0) {
    ssize_t put = write(fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) Fail(what);
    bytes += put;
    count -= static_cast<size_t>(put);
  }
}

// A new file, never one that is there already; with --force a file of that
// name is emptied and written anew, but a symbolic link in its place is not
// followed to whatever it names.
int CreateFile(const char* path) {
  const int fd = CreateBoardFile(path, Sample.Force);
  if (fd < 0) Fail(path);
  return fd;
}

void CloseFile(int fd, const char* path) {
  if (close(fd) != 0) Fail(path);
}

void MakeFolder(const char* path) {
  if (!MakeBoardFolder(path)) Fail(path);
}

// The entry of folder whose name equals name without regard to case, the
// first in byte order when there are several; false when there is none or
// the folder cannot be listed (a folder that is not there holds nothing).
bool FindCaseless(const char* folder, const char* name, char (&found)[256]) {
  DIR* listing = opendir(folder);
  if (listing == nullptr) return false;
  bool any = false;
  while (const dirent* entry = readdir(listing)) {
    if (strcasecmp(entry->d_name, name) != 0) continue;
    if (!any || std::strcmp(entry->d_name, found) < 0) std::snprintf(found, sizeof found, "%s", entry->d_name);
    any = true;
  }
  closedir(listing);
  return any;
}

// Names in found (relative to dir) the first file of a board that dir holds
// already, its names matched without regard to case: MUSTERLY.CFG, CONFIG.TG,
// or USERS.DAT in any DATA folder.
bool FindBoardFile(const char* dir, char (&found)[600]) {
  char entry[256];
  for (const char* name : {"MUSTERLY.CFG", "CONFIG.TG"}) {
    if (FindCaseless(dir, name, entry)) {
      std::snprintf(found, sizeof found, "%s", entry);
      return true;
    }
  }
  DIR* listing = opendir(dir);
  if (listing == nullptr) return false;
  bool any = false;
  while (const dirent* data = readdir(listing)) {
    if (strcasecmp(data->d_name, "DATA") != 0) continue;
    char folder[PATH_MAX];
    std::snprintf(folder, sizeof folder, "%s/%s", dir, data->d_name);
    if (!FindCaseless(folder, "USERS.DAT", entry)) continue;
    char path[600];
    std::snprintf(path, sizeof path, "%s/%s", data->d_name, entry);
    if (!any || std::strcmp(path, found) < 0) std::snprintf(found, sizeof found, "%s", path);
    any = true;
  }
  closedir(listing);
  return any;
}

void FlushUsers() {
  WriteAll(Sample.Writer.Fd, Sample.Writer.Data, Sample.Writer.Count, "DATA/USERS.DAT");
  Sample.Writer.Count = 0;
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
    "Usage: musterly-sample [--force] [--edge-cases] DIR [N]\n"
    "Writes a sample board into DIR (created when missing) to try the programs on:\n"
    "MUSTERLY.CFG, CONFIG.TG, DATA/USERS.DAT and an empty TEXT folder for the\n"
    "list, one line on standard output per file written; then `cd DIR && musterly`.\n"
    "The board has forty callers whose names and places fit the list's columns.\n"
    "\n"
    "  N              N generated users instead (0 to 3000000), for large boards\n"
    "  --edge-cases   the users the tests need instead: colour codes and CP437\n"
    "                 letters in names, names too long for their column,\n"
    "                 excluded users, dates from 1970 to 2038\n"
    "  --force        replace those files when DIR holds them already (without it\n"
    "                 such a folder is refused with exit status 2, nothing written)\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"};

// A wrong command line: one line on standard error, exit status 2.
[[noreturn]] void Refuse(const char* reason) {
  std::fprintf(stderr, "musterly-sample: %s (see 'musterly-sample --help')\n", reason);
  std::exit(2);
}

}  // namespace

int main(int argc, char** argv) {
  TakeStandardStreamsAsBytes();
  bool edgeCases = false;
  bool options = true;
  const char* operands[2] = {};
  int operandCount = 0;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    const ArgumentKind kind = options ? ClassifyArgument(arg) : ArgumentKind::Operand;
    if (kind == ArgumentKind::Help || kind == ArgumentKind::Version) return AnswerArgument(Program, kind, arg);
    if (kind == ArgumentKind::Unknown) {
      if (std::strcmp(arg, "--force") == 0) {
        Sample.Force = true;
      } else if (std::strcmp(arg, "--edge-cases") == 0) {
        edgeCases = true;
      } else if (std::strcmp(arg, "--") == 0) {
        options = false;
      } else {
        return AnswerArgument(Program, kind, arg);
      }
    } else if (operandCount < 2) {
      operands[operandCount++] = arg;
    } else {
      return AnswerArgument(Program, kind, arg);
    }
  }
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
  QuoteArgument(dir, Sample.Shown, sizeof Sample.Shown);
  for (size_t end = std::strlen(Sample.Shown); end > 1 && Sample.Shown[end - 1] == '/'; --end) {
    Sample.Shown[end - 1] = '\0';
  }

  // A board that is there already is the sysop's: nothing of it is replaced
  // unless they say so.
  char found[600];
  if (!Sample.Force && FindBoardFile(dir, found)) {
    char shown[1024];
    QuoteArgument(found, shown, sizeof shown);
    std::fprintf(stderr, "musterly-sample: %s/%s is there already: nothing written (--force replaces it)\n",
                 Sample.Shown, shown);
    return 2;
  }

  if (!MakeBoardFolder(dir)) FailFolder();
  if (chdir(dir) != 0) FailFolder();
  MakeFolder("DATA");
  MakeFolder("TEXT");

  SettingsRecord settings;
  std::memset(&settings, 0, sizeof settings);
  ResetToDefaults(settings);
  StoreText(settings.ConfigPath, ".\\");  // CONFIG.TG lies in the board folder, the working directory
  int fd = CreateFile("MUSTERLY.CFG");
  WriteAll(fd, &settings, sizeof settings, "MUSTERLY.CFG");
  CloseFile(fd, "MUSTERLY.CFG");
  std::printf("wrote %s/MUSTERLY.CFG (the default settings, CONFIG.TG in this folder)\n", Sample.Shown);

  PutShortString(Sample.ConfigBytes, BbsConfigOffsets::DataPath, "DATA\\", 79);
  PutShortString(Sample.ConfigBytes, BbsConfigOffsets::ListPath, "TEXT\\", 79);
  PutShortString(Sample.ConfigBytes, BbsConfigOffsets::BbsName, "The Sample Board", 80);
  fd = CreateFile("CONFIG.TG");
  WriteAll(fd, Sample.ConfigBytes, sizeof Sample.ConfigBytes, "CONFIG.TG");
  CloseFile(fd, "CONFIG.TG");
  std::printf("wrote %s/CONFIG.TG (The Sample Board: users in DATA\\, the list into TEXT\\)\n", Sample.Shown);

  Sample.Writer.Fd = CreateFile("DATA/USERS.DAT");
  Sample.Writer.Count = 0;
  if (generated >= 0) {
    AddGeneratedUsers(generated);
  } else if (edgeCases) {
    AddUsers(EdgeCaseUsers, sizeof EdgeCaseUsers / sizeof EdgeCaseUsers[0]);
  } else {
    AddUsers(TidyUsers, sizeof TidyUsers / sizeof TidyUsers[0]);
  }
  FlushUsers();
  CloseFile(Sample.Writer.Fd, "DATA/USERS.DAT");
  std::printf("wrote %s/DATA/USERS.DAT (%ld users, %ld of them listed)\n", Sample.Shown, Sample.Users, Sample.Listed);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
