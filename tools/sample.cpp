// musterly-sample DIR [N]: writes a small sample board into DIR so that
// `cd DIR && musterly` runs: MUSTERLY.CFG (defaults, CONFIG.TG in DIR itself),
// CONFIG.TG (users in DATA\, the list into TEXT\), DATA/USERS.DAT with a few
// dozen invented users, or with N generated ones, and the empty TEXT folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "commandline.h"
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

// Names carry their own pipe colour codes and code page 437 letters
// (0x81 u-umlaut, 0x82 e-acute, 0x84 a-umlaut, 0x94 o-umlaut); some fill 32 to
// 40 visible characters; flag 0x02 keeps a user off the list.
const SampleUser SampleUsers[] = {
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

UserWriter Writer;
uint8_t ConfigBytes[ConfigSize];

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "musterly-sample: cannot write %s: %s\n", what, std::strerror(errno));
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

int CreateFile(const char* path, const char* what) {
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Fail(what);
  return fd;
}

void MakeFolder(const char* path, const char* what) {
  if (mkdir(path, 0755) != 0 && errno != EEXIST) Fail(what);
}

void FlushUsers() {
  WriteAll(Writer.Fd, Writer.Data, Writer.Count, "USERS.DAT");
  Writer.Count = 0;
}

void AddUser(const char* name, const char* location, int32_t lastOn, char sex, uint8_t flags) {
  if (Writer.Count + UserSize > sizeof Writer.Data) FlushUsers();
  uint8_t* record = Writer.Data + Writer.Count;
  std::memset(record, 0, UserSize);
  PutShortString(record, UserOffsets::UserName, name, TextCapacity);
  PutShortString(record, UserOffsets::Location, location, TextCapacity);
  uint32_t bits = static_cast<uint32_t>(lastOn);
  for (int i = 0; i < 4; ++i) record[UserOffsets::LastOn + i] = static_cast<uint8_t>(bits >> (8 * i));
  record[UserOffsets::Sex] = static_cast<uint8_t>(sex);
  record[UserOffsets::StatusFlags] = flags;
  Writer.Count += UserSize;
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

const ProgramText Program = {
    "musterly-sample",
    "usage: musterly-sample DIR [N]\n"
    "Writes a sample board into DIR (created when missing): MUSTERLY.CFG, CONFIG.TG,\n"
    "DATA/USERS.DAT with three dozen invented users, or with N generated ones\n"
    "(0 to 3000000), and an empty TEXT folder for the list; then `cd DIR && musterly`.\n"
    "  -h, --help     show this text and exit\n"
    "  -V, --version  show the version and exit\n"};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    ArgumentKind kind = ClassifyArgument(argv[i]);
    if (kind != ArgumentKind::Operand) return AnswerArgument(Program, kind, argv[i]);
  }
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: musterly-sample DIR [N] (see 'musterly-sample --help')\n");
    return 2;
  }
  long generated = -1;
  if (argc == 3) {
    char* end = nullptr;
    generated = std::strtol(argv[2], &end, 10);
    if (*argv[2] == '\0' || *end != '\0' || generated < 0 || generated > 3000000) {
      std::fprintf(stderr, "musterly-sample: N must be a number from 0 to 3000000\n");
      return 2;
    }
  }
  const char* dir = argv[1];
  MakeFolder(dir, "the board folder");
  if (chdir(dir) != 0) Fail("the board folder");
  MakeFolder("DATA", "DATA");
  MakeFolder("TEXT", "TEXT");

  SettingsRecord settings;
  std::memset(&settings, 0, sizeof settings);
  ResetToDefaults(settings);
  StoreText(settings.ConfigPath, ".\\");  // CONFIG.TG lies in the board folder, the working directory
  int fd = CreateFile("MUSTERLY.CFG", "MUSTERLY.CFG");
  WriteAll(fd, &settings, sizeof settings, "MUSTERLY.CFG");
  close(fd);

  PutShortString(ConfigBytes, BbsConfigOffsets::DataPath, "DATA\\", 79);
  PutShortString(ConfigBytes, BbsConfigOffsets::ListPath, "TEXT\\", 79);
  PutShortString(ConfigBytes, BbsConfigOffsets::BbsName, "The Sample Board", 80);
  fd = CreateFile("CONFIG.TG", "CONFIG.TG");
  WriteAll(fd, ConfigBytes, sizeof ConfigBytes, "CONFIG.TG");
  close(fd);

  Writer.Fd = CreateFile("DATA/USERS.DAT", "USERS.DAT");
  Writer.Count = 0;
  if (generated < 0) {
    for (const SampleUser& user : SampleUsers) AddUser(user.Name, user.Location, user.LastOn, user.Sex, user.Flags);
  } else {
    AddGeneratedUsers(generated);
  }
  FlushUsers();
  if (close(Writer.Fd) != 0) Fail("USERS.DAT");
  return 0;
}
