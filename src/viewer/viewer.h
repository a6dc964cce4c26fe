// The list viewer musterly-view: shows the list file as a caller's 80-column
// screen shows it (pipe colour codes obeyed by the editor's own writer, CP437
// glyphs, CR and LF, wrapping at column 80, the clear-screen code), on the
// terminal page by page, or written to standard output as ANSI text or as one
// HTML page. The list is mapped, never copied (a file whose size reads 0 is
// read into memory of its own); a fixed set of checkpoints lets any row be
// laid out again from the nearest one. Every read of the mapping is guarded:
// a file cut short under it is taken again as it now is, never a crash. A
// list too large to be held whole is refused, never cut. What the viewer asks
// of the system goes through its platform seam (internal/viewerplatform.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "console.h"
#include "host.h"

// Rows 1 to 24 of an 80x25 screen show the list; row 25 is the status line.
// The pager takes the terminal's height: every row but the last shows the
// list, from MostListRows at most down to one.
constexpr int ListRows = 24;
constexpr int MostListRows = MostScreenRows - 1;
// Checkpoints kept; when they are used up every other one is dropped and the
// spacing doubles, so any list is indexed in this fixed room. At the first
// spacing 4096 of them cover 262,144 rows before the spacing first doubles.
constexpr int CheckpointCapacity = 4096;
// Rows between two checkpoints at the start: a jump lays out at most this
// many rows from the checkpoint before it, a few screens' worth.
constexpr int64_t FirstCheckpointSpacing = 64;
// Colours of a cell nothing was written to.
constexpr uint8_t BlankAttribute = DefaultAttribute;

// A place in the layout: the next byte to lay out and the caller's cursor and
// colours there. The byte never lies inside a colour code, so laying out can
// start again from it.
struct LayoutPoint {
  int64_t Offset;     // next byte of the list
  int64_t Row;        // row of the cursor, from 0
  int Column;         // column of the cursor, 0..79
  uint8_t Attribute;  // background << 4 | foreground in force
  bool RowUsed;       // a glyph was written on the cursor's row
};

// What the last search for a line end or a clear-screen code found: no hit
// lies in [From, Found), and Found (when below End) is one. A pass that goes
// on along the same line asks again from further on and gets Found without a
// search, so no byte of a long line is searched twice.
struct SearchMemo {
  int64_t From;
  int64_t Found;
  int64_t End;  // the search stopped here; Found == End: no hit
};

// The list laid out as rows of 80 cells, laid out when asked for.
struct ListLayout {
  const uint8_t* Bytes;  // the whole list, not owned
  int64_t Size;
  LayoutPoint Checkpoints[CheckpointCapacity];  // checkpoint k: the cursor entering row k * Spacing
  int CheckpointCount;
  int64_t Spacing;
  LayoutPoint Frontier;  // where indexing ahead goes on: a row's start, maybe inside a line
  int64_t RowsSeen;      // rows known to exist so far
  bool Complete;         // laid out to the end once: TotalRows is known
  int64_t TotalRows;
  SearchMemo LineEnd;    // the next LF (End: the list's size)
  SearchMemo ClearCode;  // the next "~SC" within a line's text (End: the text's end)
};

// Starts the layout of bytes[0..size) with no row laid out yet.
void StartLayout(ListLayout& layout, const uint8_t* bytes, int64_t size);
// Lays out count rows from row first into rows (blank in BlankAttribute past
// the end of the list), starting from the nearest checkpoint.
void LayRows(ListLayout& layout, int64_t first, int count, Cell (*rows)[ScreenColumns]);
// As LayRows, starting from a point at or above row first; returns the point
// where the cursor entered the row behind the last one asked for (or the end).
LayoutPoint LayRowsFrom(ListLayout& layout, const LayoutPoint& from, int64_t first, int count,
                        Cell (*rows)[ScreenColumns]);
// Lays out ahead of the rows seen, about budget bytes (up to the first row
// that starts at or behind them, inside a line or not); true once complete.
bool ExtendLayout(ListLayout& layout, int64_t budget);
// Lays out to the end; returns the number of rows.
int64_t CompleteLayout(ListLayout& layout);

// The largest list held whole: every byte of it is reached by an offset from
// its first (on a 32-bit system, 2 GiB less one byte).
constexpr int64_t LargestMapping = PTRDIFF_MAX;

// The list file, mapped read-only (no mapping for an empty file); a file
// whose size reads 0 but which has content (as under /proc), or that cannot be
// mapped, is read to its end into memory of its own instead.
struct MappedList {
  int Handle = -1;           // the open file, as the platform names it (-1: none)
  const uint8_t* Bytes = nullptr;
  int64_t Size = 0;
  int64_t Length = 0;        // bytes of the mapping or of the memory read into (0: none)
  bool Copied = false;       // read into memory of its own: never cut short under the viewer
  uint64_t Device = 0;       // the file opened
  uint64_t Inode = 0;
  int64_t ModifiedNs = 0;    // its last change when it was opened
};

// The largest text a message or title carries.
constexpr size_t NameCapacity = HostPathCapacity;

// Where the list was found, and the board's name when CONFIG.TG gave it.
struct ListSource {
  char DosName[DosNameLimit + 1];  // the DOS name it was found by ("": a FILE named on the command line)
  char Path[HostPathCapacity];     // host path of the list
  char Shown[NameCapacity];        // the name the status line gives: the path's last part
  uint8_t BoardName[256];          // visible BbsName from CONFIG.TG, colour codes removed
  size_t BoardNameLength;          // 0 when not known
};

// A line on standard error: "musterly-view: ...", with its line end.
using FailureText = char[FailureLineCapacity];

// Finds the list musterly in this folder would write: MUSTERLY.CFG, then
// ConfigPath + config.tg, then ListPath + OutputFile. False with the line
// naming the file, where it was looked for, why it failed and what to do.
bool FindListFile(ListSource& source, FailureText& line);
// Takes the FILE named on the command line as the list; false when the name
// is too long for a path.
bool NameListFile(ListSource& source, const char* file);
// Opens and maps the file at source.Path (read into memory of its own when
// it cannot be mapped). False with the failure's line; a file larger than
// Viewer.MappingLimit is refused so.
bool MapListFile(const ListSource& source, MappedList& list, FailureText& line);
// Unmaps and closes.
void UnmapListFile(MappedList& list);

// What a look at the list file found.
enum ListLook {
  ListAsBefore,    // the same file, of the same size and last change
  ListTakenAgain,  // it changed, or another file has its name: list is the file as it now is
  ListLost,        // it changed and cannot be read now: line says why
};
// Looks at the file at source.Path and the one open: when the name leads to
// another file, or the open one has another size or a later change, list is
// replaced by the file as it now is. A name that leads nowhere now keeps the
// open file. A list read into memory of its own is taken again only for
// another file at its name.
ListLook LookAtListFile(const ListSource& source, MappedList& list, FailureText& line);
// Compares the open file with the list as it was opened: false with the
// line when it is now shorter, longer or changed.
bool ListUnchanged(const ListSource& source, const MappedList& list, FailureText& line);
// The line of a read of the mapping that faulted: the change to the file, or
// a failed read when none is to be seen.
void DescribeReadFault(const ListSource& source, const MappedList& list, FailureText& line);

// Runs work(context) with a fault on the list's mapping caught: returns
// false, the work cut off where it was, when a read of it faulted (the file
// was cut short under the mapping, or its disk failed). Only for the time of
// the call is such a fault the guard's; any other goes where it went before.
bool ReadMapping(const MappedList& list, void (*work)(void* context), void* context);

// Standard output through a fixed buffer; a failed write is remembered.
struct OutputStream {
  int Handle = StandardOutputStream;  // written to, as the host's WriteStream names it
  char Data[1 << 16];
  size_t Count = 0;
  HostError Error;  // the first failed write's failure
};
// Appends bytes (written out when the buffer fills).
void Emit(OutputStream& out, const void* bytes, size_t length);
// Appends a zero-terminated text.
void Emit(OutputStream& out, const char* text);
// Writes out what is buffered; false when a write failed (now or before).
bool FlushOutputStream(OutputStream& out);

// How the list is written to standard output.
enum ExportForm {
  ExportAnsiUtf8,   // UTF-8 glyphs, the console's SGR colours, "\n" line ends
  ExportAnsiCp437,  // CP437 bytes, ANSI.SYS colours (bold for bright), CR LF, as an .ANS file
  ExportHtml,       // one self-contained HTML page
};
// Writes the whole list in the form; title is the HTML page's (CP437 bytes).
// With the list's mapping given, the pages of it behind the rows written out
// are let go on the way, so a long list is never held in memory whole.
void ExportList(ListLayout& layout, ExportForm form, const uint8_t* title, size_t titleLength,
                OutputStream& out, const MappedList* mapping = nullptr);
// The page title: the board's name when known, else the name in the list's
// heading line, else the shown file name. Returns its length.
size_t ChooseTitle(const ListSource& source, const uint8_t* bytes, int64_t size, uint8_t (&title)[256]);

// The viewer's program-wide state.
struct ViewerState {
  ListSource Source;
  MappedList List;
  int64_t MappingLimit = LargestMapping;  // the largest list taken (tests lower it)
  ListLayout Layout;
  int64_t Top;  // list row shown on screen row 1
  int PageRows = ListRows;  // rows of the list on the screen: all but the last
  Cell Page[MostListRows][ScreenColumns];
  OutputStream Out;
};

// The one viewer state of the program.
extern ViewerState Viewer;

// The interactive viewer on the opened console; returns the exit code.
int RunPager();
// What the pager asks of the console: raw keys on the alternate screen, at
// least 80 columns and 2 rows, the grid as high as the terminal.
extern const ConsoleOptions ViewerConsole;
// What a key does to the first row shown; returns false for a key that leaves.
bool ApplyPagerKey(ListLayout& layout, int64_t& top, uint8_t key, uint8_t scan);
// Draws the page laid out in Viewer.Page and the status line.
void DrawPager();
