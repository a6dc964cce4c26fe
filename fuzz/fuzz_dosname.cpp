// DOS-name mapping on arbitrary names inside a small board-like tree with
// case variants, drive links and a file in the way. Whatever the name, the
// mapping is repeatable, and a mapped path is the name itself, component for
// component: the drive link ("x:" or "X:") or "/" for a rooted name or a
// drive without a link, then one host component per DOS component, equal to
// it but for ASCII case, the exact spelling whenever that exists, and an
// existing entry unless it is a new last component (kept as written). So a
// relative name without ".." never leaves the tree, and neither does a drive
// whose link points into it. A failure names no report place (callers
// name their own) and is recorded under the name as cut, its failure line
// printable ASCII whatever bytes the name holds.
//
// Input: byte 0 bit 0 asks for a name to create, the rest is the name.
#include <sys/stat.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "host.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void MakeTree() {
  for (const char* folder : {"DATA", "Data", "TEXT", "deep", "deep/a", "deep/a/B"}) REQUIRE(mkdir(folder, 0755) == 0);
  for (const char* file : {"CONFIG.TG", "Config.tg", "MUSTERLY.CFG", "plain", "e:", "DATA/USERS.DAT",
                           "DATA/users.dat", "DATA/Users.Dat", "Data/x", "deep/a/B/file.txt"}) {
    WriteFileBytes(file, "x");
  }
  REQUIRE(symlink("DATA", "c:") == 0);
  REQUIRE(symlink("TEXT", "D:") == 0);
}

std::string TreeRoot;

// The path a mapped name reaches, with every link resolved (the deepest
// existing folder on the way when the last component is new).
std::string Resolved(const std::string& path) {
  char resolved[PATH_MAX];
  std::string at = path.empty() ? "." : path;
  while (realpath(at.c_str(), resolved) == nullptr) {
    size_t slash = at.find_last_of('/');
    at = slash == std::string::npos ? "." : at.substr(0, slash);
    if (at.empty()) at = "/";
  }
  return resolved;
}

// The failure of the name dos: recorded under it, and its line, for a
// program name of plain ASCII, one printable ASCII line.
void CheckFailureRecord(const std::string& dos) {
  REQUIRE(LastFailure.Recorded);
  REQUIRE(dos == LastFailure.DosName);
  static char line[FailureLineCapacity];
  const size_t count = FormatFailureLine("musterly", line);
  REQUIRE(count >= 2 && count <= sizeof line && line[count - 1] == '\n');
  for (size_t i = 0; i + 1 < count; ++i) REQUIRE(line[i] >= 0x20 && line[i] < 0x7F);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzFolder folder("dosname");
  static bool made = false;
  if (!made) {
    MakeTree();
    TreeRoot = Resolved(".");
    made = true;
  }
  if (size == 0) return 0;
  const bool forCreate = (data[0] & 1) != 0;
  const char* name = reinterpret_cast<const char*>(data + 1);
  const size_t length = size - 1;

  char path[HostPathCapacity];
  ClearFailure();
  const IoResult mapped = MapDosName(name, length, forCreate, path);
  const int result = mapped.Error;
  REQUIRE(mapped.Place == 0);
  REQUIRE(result == DosOk || result == DosFileNotFound || result == DosPathNotFound || result == DosAccessDenied);

  // The name as the mapping sees it: cut to 79 characters, ended by a zero.
  std::string dos(name, length < DosNameLimit ? length : DosNameLimit);
  dos = dos.substr(0, dos.find('\0'));
  if (result != DosOk) CheckFailureRecord(dos);

  char again[HostPathCapacity];
  REQUIRE(MapDosName(name, length, forCreate, again).Error == result);
  const bool drive = dos.size() >= 2 && dos[1] == ':' && Lower(dos[0]) >= 'a' && Lower(dos[0]) <= 'z';
  std::string prefix;
  if (drive) {
    const std::string lower{Lower(dos[0]), ':'};
    const std::string upper{static_cast<char>(Lower(dos[0]) - 'a' + 'A'), ':'};
    prefix = IsDirectory(lower) ? lower : IsDirectory(upper) ? upper : "/";
  } else if (!dos.empty() && IsSeparator(dos[0])) {
    prefix = "/";
  }
  std::vector<std::string> components;
  bool dotted = false;
  for (size_t at = drive ? 2 : 0; at < dos.size();) {
    if (IsSeparator(dos[at])) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < dos.size() && !IsSeparator(dos[end])) ++end;
    components.push_back(dos.substr(at, end - at));
    dotted = dotted || components.back() == "." || components.back() == "..";
    at = end;
  }
  if (result == DosFileNotFound) REQUIRE(components.empty() || !forCreate);
  if (result != DosOk) return 0;

  const size_t pathLength = strnlen(path, sizeof path);
  REQUIRE(pathLength < sizeof path);
  REQUIRE(std::strcmp(path, again) == 0);
  const std::string host(path, pathLength);
  REQUIRE(host.compare(0, prefix.size(), prefix) == 0);
  if (components.empty()) {
    REQUIRE(!prefix.empty() && host == prefix);
    return 0;
  }

  // One host component per DOS component, separated by single slashes.
  std::string rest = host.substr(prefix.size());
  if (prefix.size() == 2) {
    REQUIRE(!rest.empty() && rest[0] == '/');
    rest.erase(0, 1);
  }
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t slash = rest.find('/', at);
    parts.push_back(rest.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) break;
    at = slash + 1;
  }
  REQUIRE(parts.size() == components.size());
  std::string at = prefix;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    const std::string& component = components[i];
    REQUIRE(!part.empty() && SameIgnoringCase(part, component));
    if (component == "." || component == "..") {
      REQUIRE(part == component);
    } else if (Exists(Join(at, component))) {
      REQUIRE(part == component);
    } else if (!Exists(Join(at, part))) {
      REQUIRE(i + 1 == parts.size() && forCreate && part == component);
    }
    at = Join(at, part);
  }
  if (!forCreate && !dotted) REQUIRE(Exists(host));
  if (prefix != "/" && !dotted) {
    const std::string reached = Resolved(host);
    REQUIRE(reached.compare(0, TreeRoot.size(), TreeRoot) == 0);
  }
  return 0;
}
