/* The floor for the generator's benchmark: the plainest fast C that does the
 * same work as musterly on a board - reads MUSTERLY.CFG, CONFIG.TG and
 * USERS.DAT, writes the same list bytes into a temporary file beside the list
 * with write(), flushes it and its folder to disk and renames it over the old
 * list. No screen, no DOS name lookup: the names from the files are used
 * upper-cased with '\' as '/', which is how the sample board spells them.
 *   floor        (in the board folder, like musterly)
 */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#define USER_SIZE 694
#define CONFIG_SIZE 7076
#define READ_SIZE (189 * USER_SIZE)
#define WRITE_SIZE (1 << 16)
#define LINE_ROOM 1024

static unsigned char Settings[87];
static unsigned char Config[CONFIG_SIZE];
static unsigned char In[READ_SIZE];
static unsigned char Out[WRITE_SIZE];
static size_t OutCount;
static int OutFd;
static int Colors;

static void Die(const char* what) {
  perror(what);
  exit(1);
}

static void Flush(void) {
  size_t done = 0;
  while (done < OutCount) {
    ssize_t put = write(OutFd, Out + done, OutCount - done);
    if (put <= 0) Die("write");
    done += (size_t)put;
  }
  OutCount = 0;
}

static void Put(const void* data, size_t count) {
  if (OutCount + count > WRITE_SIZE) Flush();
  memcpy(Out + OutCount, data, count);
  OutCount += count;
}

static void PutString(const char* text) { Put(text, strlen(text)); }

/* "|" and a colour field of the settings (length byte at offset, 2 characters). */
static void PutColor(size_t offset) {
  if (!Colors) return;
  size_t length = Settings[offset] < 2 ? Settings[offset] : 2;
  Put("|", 1);
  Put(Settings + offset + 1, length);
}

static void PutSeparator(void) {
  unsigned char line[79];
  PutColor(47);
  memset(line, Settings[86], sizeof line);
  Put(line, sizeof line);
  Put("\r\n", 2);
}

/* A short string of a record, upper-cased, '\' as '/', appended to path. */
static void AddName(char* path, const unsigned char* text, size_t length) {
  size_t at = strlen(path);
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = text[i];
    if (c == '\\') c = '/';
    if (c >= 'a' && c <= 'z') c = (unsigned char)(c - 32);
    path[at++] = (char)c;
  }
  path[at] = '\0';
}

static void ReadWhole(const char* path, void* data, size_t count) {
  int fd = open(path, O_RDONLY);
  if (fd < 0 || read(fd, data, count) != (ssize_t)count) Die(path);
  close(fd);
}

static size_t Visible(const unsigned char* text, size_t length) {
  size_t visible = 0;
  size_t i = 0;
  while (i < length) {
    if (text[i] == '|' || text[i] == '`') {
      i += 3;
    } else {
      ++visible;
      ++i;
    }
  }
  return visible;
}

static unsigned char* PutText(unsigned char* out, const unsigned char* field) {
  memcpy(out, field + 1, field[0]);
  return out + field[0];
}

/* Padding: a fixed run of spaces is stored, the pointer moves by the count. */
static unsigned char* PutSpaces(unsigned char* out, size_t count) {
  memset(out, ' ', 40);
  return out + count;
}

/* The four colour codes of a user line, each "|" and its field, made once. */
struct LineColor {
  unsigned char Bytes[4];
  size_t Length;
};
static struct LineColor LineColors[4];

static void MakeLineColors(void) {
  const size_t offsets[4] = {50, 53, 56, 59};
  for (int i = 0; i < 4; ++i) {
    size_t length = Settings[offsets[i]] < 2 ? Settings[offsets[i]] : 2;
    LineColors[i].Bytes[0] = '|';
    memcpy(LineColors[i].Bytes + 1, Settings + offsets[i] + 1, length);
    LineColors[i].Length = Colors ? 1 + length : 0;
  }
}

static unsigned char* PutLineColor(unsigned char* out, int which) {
  memcpy(out, LineColors[which].Bytes, 4);
  return out + LineColors[which].Length;
}

/* MM/DD/YY of seconds since 1970 (0 and below: the epoch); every fourth year leaps. */
static unsigned char* PutDate(unsigned char* out, int32_t seconds) {
  uint32_t days = seconds > 0 ? (uint32_t)seconds / 86400 : 0;
  /* Days since 1 March 1968, in 4-year blocks that end with their leap day. */
  uint32_t d = days + 671;
  uint32_t block = d / 1461;
  uint32_t r = d % 1461;
  uint32_t y = (r - r / 1460) / 365;
  uint32_t dayOfYear = r - 365 * y;
  uint32_t m = (5 * dayOfYear + 2) / 153;
  uint32_t day = dayOfYear - (153 * m + 2) / 5 + 1;
  uint32_t month = m < 10 ? m + 3 : m - 9;
  uint32_t year = 1968 + 4 * block + y + (month <= 2);
  out[0] = (unsigned char)('0' + month / 10);
  out[1] = (unsigned char)('0' + month % 10);
  out[2] = '/';
  out[3] = (unsigned char)('0' + day / 10);
  out[4] = (unsigned char)('0' + day % 10);
  out[5] = '/';
  out[6] = (unsigned char)('0' + year / 10 % 10);
  out[7] = (unsigned char)('0' + year % 10);
  return out + 8;
}

static void PutUser(const unsigned char* user) {
  if (OutCount + LINE_ROOM > WRITE_SIZE) Flush();
  unsigned char* out = Out + OutCount;
  unsigned char* start = out;
  size_t name = Visible(user + 1, user[0]);
  size_t counted = name <= 32 ? name : name <= 35 ? 32 : name - 3;
  size_t place = Visible(user + 106, user[105]);
  out = PutLineColor(out, 0);
  out = PutText(out, user);
  out = PutSpaces(out, counted >= 34 ? 0 : 34 - counted);
  out = PutLineColor(out, 1);
  out = PutText(out, user + 105);
  out = PutSpaces(out, place >= 31 ? 0 : 31 - place);
  out = PutLineColor(out, 2);
  *out++ = user[241];
  out = PutSpaces(out, 5);
  out = PutLineColor(out, 3);
  int32_t lastOn = (int32_t)((uint32_t)user[210] | (uint32_t)user[211] << 8 | (uint32_t)user[212] << 16 |
                             (uint32_t)user[213] << 24);
  out = PutDate(out, lastOn);
  *out++ = '\r';
  *out++ = '\n';
  OutCount += (size_t)(out - start);
}

int main(void) {
  char path[1024] = "";
  ReadWhole("MUSTERLY.CFG", Settings, sizeof Settings);
  AddName(path, Settings + 1, Settings[0] < 40 ? Settings[0] : 40);
  AddName(path, (const unsigned char*)"config.tg", 9);
  ReadWhole(path, Config, sizeof Config);
  Colors = Settings[85] == 'Y';
  MakeLineColors();

  char list[1024] = "";
  char temp[1100];
  AddName(list, Config + 83, Config[82]);
  AddName(list, Settings + 72, Settings[71] < 12 ? Settings[71] : 12);
  struct stat info;
  mode_t mode = 0644;
  if (stat(list, &info) == 0) mode = info.st_mode & 07777;
  const char* slash = strrchr(list, '/');
  int dirLength = slash ? (int)(slash - list) + 1 : 0;
  snprintf(temp, sizeof temp, "%.*s.%s.XXXXXX", dirLength, list, list + dirLength);
  OutFd = mkstemp(temp);
  if (OutFd < 0) Die(temp);

  if (Colors && Settings[84] == 'Y') PutString("~SC");
  PutString("\r\n");
  PutColor(41);
  PutString("Complete Listing of Users on ");
  PutColor(44);
  Put(Config + 1005, Config[1004]);
  PutString("\r\n\r\n");
  PutColor(50);
  PutString("User Name                         ");
  PutColor(53);
  PutString("Calling From                  ");
  PutColor(56);
  PutString("Sex   ");
  PutColor(59);
  PutString("Last Call\r\n");
  PutSeparator();

  char users[1024] = "";
  AddName(users, Config + 3, Config[2]);
  AddName(users, (const unsigned char*)"users.dat", 9);
  int in = open(users, O_RDONLY);
  if (in < 0) Die(users);
  long total = 0;
  for (;;) {
    ssize_t got = read(in, In, sizeof In);
    if (got < 0) Die(users);
    if (got == 0) break;
    if (got % USER_SIZE != 0) {
      fprintf(stderr, "%s: a record cut short\n", users);
      return 1;
    }
    for (const unsigned char* user = In; user < In + got; user += USER_SIZE) {
      if (user[457] & 2) continue;
      ++total;
      PutUser(user);
    }
  }
  close(in);

  char number[32];
  PutSeparator();
  PutColor(62);
  PutString("Total of ");
  PutColor(68);
  snprintf(number, sizeof number, "%ld", total);
  PutString(number);
  PutColor(62);
  PutString(" users listed.\r\n");
  PutColor(65);
  PutString("Created by MUSTERLY v" MUSTERLY_VERSION " Freeware for Telegard sysops by the Musterly team\r\n");
  Flush();

  if (fsync(OutFd) != 0 || fchmod(OutFd, mode) != 0 || close(OutFd) != 0) Die(temp);
  if (rename(temp, list) != 0) Die(list);
  char folder[1024] = ".";
  if (dirLength > 0) snprintf(folder, sizeof folder, "%.*s", dirLength, list);
  int dir = open(folder, O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return 0;
}
