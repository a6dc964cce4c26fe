// The drive mapping file MUSTERLY.DRV: its lines, and the drives it maps
// ahead of the drive links and the system's own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host.h"
#include "drives.h"
#include "pathrules.h"
#include "scratch.h"

namespace fs = std::filesystem;

namespace {

// A path written with '/' in the host's own spelling.
std::string Native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = HostSeparator;
  }
  return path;
}

int Map(const std::string& dosName, std::string& hostPath) {
  char path[HostPathCapacity];
  const IoResult result = MapDosName(dosName.data(), dosName.size(), false, path);
  hostPath = result == DosOk ? path : "";
  return result.Error;
}

// The text in UTF-16 with its byte order mark, in either byte order.
std::string Utf16(const std::u16string& text, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : u"\uFEFF" + text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return bytes;
}

}  // namespace

TEST(DriveMapping, ReadsOneLinePerDriveAndRefusesALineThatIsNone) {
  const struct Case {
    const char* Name;
    std::string Text;
    char Drive;
    DriveMapping Result;
    std::string Folder;  // Mapped: the folder; Failed: a piece of the reason
    int Line;
  } cases[] = {
      {"a plain line", "C: /board/c\n", 'c', DriveMapping::Mapped, "/board/c", 1},
      {"letters in either case, tabs, CR LF, trailing separators",
       "\xEF\xBB\xBF; the board's drives\r\n\r\n  d:\t\t/board/d//  \r\nC: /board/c\r\n", 'd', DriveMapping::Mapped,
       "/board/d", 3},
      {"a folder with blanks in it", "E: /my boards/e\n", 'e', DriveMapping::Mapped, "/my boards/e", 1},
      {"the root stays itself", "F: /\n", 'f', DriveMapping::Mapped, "/", 1},
      {"no line for the drive", "C: /board/c\n; D: /board/d\n", 'd', DriveMapping::None, "", 0},
      {"an empty file", "", 'c', DriveMapping::None, "", 0},
      {"no blank after the colon", "C: /board/c\nD:/board/d\n", 'c', DriveMapping::Failed, "is not a drive mapping", 2},
      {"no folder", "C:   \n", 'c', DriveMapping::Failed, "is not a drive mapping", 1},
      {"not a letter", "1: /board\n", 'c', DriveMapping::Failed, "is not a drive mapping", 1},
      {"a drive twice", "C: /a\nc: /b\n", 'c', DriveMapping::Failed, "maps drive C: a second time (line 1 did)", 2},
      {"a zero byte", std::string("C: /a\0b\n", 8), 'c', DriveMapping::Failed, "holds a zero byte", 1},
      // Notepad's "Unicode" and "Unicode big endian": read as the same text.
      {"UTF-16, little-endian", Utf16(u"; the board\r\nC: /board/Zo\u00EB\r\n", false), 'c', DriveMapping::Mapped,
       "/board/Zo\xC3\xAB", 2},
      {"UTF-16, big-endian, a letter beyond the first plane",
       Utf16(u"D: /a\r\nC: /board/\U0001D11E \u2591\r\n", true), 'c', DriveMapping::Mapped,
       "/board/\xF0\x9D\x84\x9E \xE2\x96\x91", 2},
      {"UTF-16 with half a surrogate pair", Utf16(u"C: /a\r\nD: /b\xD834\r\n", false), 'c', DriveMapping::Failed,
       "is not UTF-16 text", 2},
      {"UTF-16 cut in the middle of a character", Utf16(u"C: /a\r\n", true) + std::string(1, '\0'), 'c',
       DriveMapping::Failed, "is not UTF-16 text", 2},
      // An editor of the old Macs ends lines with CR alone: a comment ends there too.
      {"CR line ends after a comment", "; the board's drives\rC: /board/c\r", 'c', DriveMapping::Mapped, "/board/c", 2},
      {"CR line ends, a line at fault", "C: /board/c\rD:/board/d\r", 'c', DriveMapping::Failed,
       "is not a drive mapping", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    MappedDrive mapped;
    ASSERT_EQ(ParseDriveMapping(c.Text.data(), c.Text.size(), c.Drive, mapped), c.Result);
    EXPECT_EQ(mapped.Line, c.Line);
    if (c.Result == DriveMapping::Mapped) {
      EXPECT_EQ(std::string(mapped.Folder), Native(c.Folder));
    } else if (c.Result == DriveMapping::Failed) {
      EXPECT_NE(std::string(mapped.Reason).find("line " + std::to_string(c.Line) + " of MUSTERLY.DRV " + c.Folder),
                std::string::npos)
          << mapped.Reason;
    }
  }
}

TEST(DriveMapping, AMappedDriveIsItsFolderAheadOfEverythingElse) {
  ScratchFolder scratch;
  WriteFileBytes("Board/TELEGARD/CONFIG.TG", "x");
  WriteFileBytes("Other/TELEGARD/CONFIG.TG", "x");
  WriteFileBytes("Board/Text/list.msg", "x");
  // A drive link, where the system has them, loses to the mapping file.
  if (DriveLinks) fs::create_symlink(scratch.Path + "/Other", "c:");
  WriteFileBytes("musterly.drv", "; drives of the board\r\nC: " + scratch.Path + "/Board\r\nD: Board/Text\r\n");
  std::string hostPath;
  ASSERT_EQ(Map("C:\\TELEGARD\\config.tg", hostPath), DosOk);
  EXPECT_EQ(hostPath, Native(scratch.Path + "/Board/TELEGARD/CONFIG.TG"));
  ASSERT_EQ(Map("d:LIST.MSG", hostPath), DosOk);
  EXPECT_EQ(hostPath, Native("Board/Text/list.msg"));
  // A name without a drive letter never looks at the file.
  ASSERT_EQ(Map("board\\text\\list.msg", hostPath), DosOk);
  EXPECT_EQ(hostPath, Native("Board/Text/list.msg"));
}

TEST(DriveMapping, AFailureNamesTheLineOfTheMapping) {
  ScratchFolder scratch;
  WriteFileBytes("Board/TELEGARD/CONFIG.TG", "x");
  const std::string here = fs::current_path().string();
  const struct Case {
    const char* Name;
    std::string Text;
    const char* DosName;
    DosError Error;
    std::string Line;  // the failure line from the host path on
  } cases[] = {
      {"the folder is not there", "C: Board\nD: Gone\n", "D:\\TELEGARD\\CONFIG.TG", DosPathNotFound,
       Native(here + "/Gone") + ": the folder of drive D: (line 2 of MUSTERLY.DRV) is not there, or not a folder; "
       "make the folder " + Native(here + "/Gone") + ", or correct line 2 of " + Native(here + "/MUSTERLY.DRV")},
      {"a file inside the drive is not there", "C: Board\n", "C:\\TELEGARD\\USERS.DAT", DosFileNotFound,
       Native(here + "/Board/TELEGARD/USERS.DAT") + ": no such file (drive C: from line 1 of MUSTERLY.DRV); "
       "check the name, and the path that leads to it"},
      {"a line that is no mapping", "C: Board\nD Board\n", "C:\\TELEGARD\\CONFIG.TG", DosPathNotFound,
       Native(here + "/MUSTERLY.DRV") + ": line 2 of MUSTERLY.DRV is not a drive mapping (a drive letter and its "
       "colon, blanks, then a folder); correct line 2 of " + Native(here + "/MUSTERLY.DRV") +
       ": one line per drive, its letter and colon, blanks, then the folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteFileBytes("MUSTERLY.DRV", c.Text);
    std::string hostPath;
    EXPECT_EQ(Map(c.DosName, hostPath), c.Error);
    char line[FailureLineCapacity];
    const size_t length = FormatFailureLine("musterly", line);
    const std::string expected = std::string(" -> ") + c.Line + "\n";
    const std::string shown(line, length);
    ASSERT_GE(shown.size(), expected.size());
    EXPECT_EQ(shown.substr(shown.size() - expected.size()), expected);
  }
}

// A mapping file is read whole up to 64 KiB; what stands at its name and is
// no mapping file says what to do about that file, whatever the name looked up was for.
TEST(DriveMapping, AMappingFileThatIsNoneSaysWhatToDoAboutIt) {
  ScratchFolder scratch;
  WriteFileBytes("Board/TELEGARD/CONFIG.TG", "x");
  const std::string mapLine = "C: Board\n";
  const std::string filler(DriveMapCapacity - mapLine.size() - 2, ' ');
  std::string hostPath;
  // Exactly 64 KiB: a comment line of blanks, then the drive's line.
  WriteFileBytes("MUSTERLY.DRV", ";" + filler + "\n" + mapLine);
  ASSERT_EQ(fs::file_size("MUSTERLY.DRV"), DriveMapCapacity);
  ASSERT_EQ(Map("C:\\TELEGARD\\CONFIG.TG", hostPath), DosOk);
  EXPECT_EQ(hostPath, Native("Board/TELEGARD/CONFIG.TG"));

  const std::string where = Native(fs::current_path().string() + "/MUSTERLY.DRV");
  const struct Case {
    const char* Name;
    bool Folder;
    std::string Reason;
    std::string Hint;
  } cases[] = {
      {"one byte over 64 KiB", false, "longer than 65536 bytes: not a drive mapping",
       where + " holds one short line per drive (\"C: FOLDER\"): write it so, or move this file away"},
      {"a folder in its place", true, "a folder is in the file's place",
       where + " must be a text file of drive lines: put one in its place, or move what stands there"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all("MUSTERLY.DRV");
    if (c.Folder) {
      fs::create_directory("MUSTERLY.DRV");
    } else {
      WriteFileBytes("MUSTERLY.DRV", ";" + filler + "\n " + mapLine);
    }
    EXPECT_NE(Map("C:\\TELEGARD\\CONFIG.TG", hostPath), DosOk);
    EXPECT_EQ(std::string(LastFailure.Reason), "reading MUSTERLY.DRV: " + c.Reason);
    EXPECT_EQ(std::string(LastFailure.Hint), c.Hint);
    // A caller's hint for the file it looked for does not replace it.
    HintFailure("set the folder of CONFIG.TG");
    EXPECT_EQ(std::string(LastFailure.Hint), c.Hint);
  }
}
