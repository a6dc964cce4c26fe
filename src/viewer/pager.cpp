// The interactive viewer: rows 1 to 24 show the list from Viewer.Top, row 25
// the status line; keys move the page. Everything is drawn through the console
// grid, so the terminal gets only glyphs and the viewer's own sequences. While
// no key waits, the rest of the list is indexed a slice at a time so the status
// line learns the total.
//
// At each key the file is looked at again: a list that was cut short, grew,
// changed or was replaced by another file of its name is laid out anew as it
// now is, the first row shown kept within it. Every read of the mapping is
// guarded, so a file cut short between two looks ends the read, and the list
// is taken again as it now is.

#include <cstdio>
#include <cstring>

#include "host.h"
#include "viewer.h"

ViewerState Viewer;

const ConsoleOptions ViewerConsole = {
    .RawKeys = true,
    .AlternateScreen = true,
    .LeastColumns = ScreenColumns,
    .LeastRows = ScreenRows,
    .NoticeTitle = "MUSTERLY View",
};

namespace {

// Bytes indexed between two looks at the keyboard.
constexpr int64_t IndexSlice = 1 << 20;
// Times a read is tried again on a list taken again after its read faulted.
// Each fault means the file was cut short or replaced under the mapping;
// musterly replaces it once a run, so a few tries in a row find the new
// list, and eight failing in a row mean a disk that fails, not a replacement.
constexpr int FaultRetries = 8;

// Status line colours, those of the editor's menu: white name, light grey
// text, light blue keys.
constexpr int NameColor = 15;
constexpr int TextColor = 7;
constexpr int KeyColor = 9;

int64_t LastTop(const ListLayout& layout) {
  return layout.TotalRows > ListRows ? layout.TotalRows - ListRows : 0;
}

// Keeps top within the list: rows up to the page's last are laid out first
// when they are not known yet.
int64_t ClampTop(ListLayout& layout, int64_t top) {
  static Cell scratch[ListRows][ScreenColumns];
  if (top < 0) top = 0;
  if (!layout.Complete && top + ListRows > layout.RowsSeen) LayRows(layout, top, ListRows, scratch);
  if (layout.Complete && top > LastTop(layout)) top = LastTop(layout);
  return top;
}

void PutColored(int color, const char* text) {
  SetForeground(color);
  PutText(text);
}

// The keys, in light blue with their grey separators: "Space/PgDn b/PgUp ↑↓ Home End quit".
constexpr int KeysWidth = 34;

void DrawKeys() {
  PutColored(KeyColor, "Space");
  PutColored(TextColor, "/");
  PutColored(KeyColor, "PgDn");
  PutColored(TextColor, " ");
  PutColored(KeyColor, "b");
  PutColored(TextColor, "/");
  PutColored(KeyColor, "PgUp");
  PutColored(TextColor, " ");
  PutByte(0x18);
  PutByte(0x19);
  PutColored(TextColor, " ");
  PutColored(KeyColor, "Home");
  PutColored(TextColor, " ");
  PutColored(KeyColor, "End");
  PutColored(TextColor, " ");
  PutColored(KeyColor, "q");
  PutColored(TextColor, "uit");
}

void DrawStatus() {
  const ListLayout& layout = Viewer.Layout;
  char lines[80];
  const int64_t total = layout.Complete ? layout.TotalRows : layout.RowsSeen;
  const int64_t first = total == 0 ? 0 : Viewer.Top + 1;
  const int64_t last = Viewer.Top + ListRows < total ? Viewer.Top + ListRows : total;
  std::snprintf(lines, sizeof lines, "Lines %lld-%lld of %lld%s", static_cast<long long>(first),
                static_cast<long long>(last), static_cast<long long>(total), layout.Complete ? "" : "+");
  const int linesWidth = static_cast<int>(std::strlen(lines));
  // The name gets what room is left in 79 columns (column 80 of row 25 stays blank).
  int nameWidth = static_cast<int>(std::strlen(Viewer.Source.Shown));
  const int room = ScreenColumns - 1 - KeysWidth - linesWidth - 3;
  if (nameWidth > room) nameWidth = room < 0 ? 0 : room;
  SetBackground(0);
  MoveCursor(1, ScreenRows);
  ClearToEndOfLine();
  SetForeground(NameColor);
  // The name is shown as glyphs; a byte the console would act on shows as '?'.
  for (int i = 0; i < nameWidth; ++i) {
    const uint8_t byte = static_cast<uint8_t>(Viewer.Source.Shown[i]);
    PutByte(byte == 7 || byte == 8 || byte == 10 || byte == 13 ? '?' : byte);
  }
  if (nameWidth > 0) PutText(" ");
  PutColored(TextColor, " ");
  PutColored(TextColor, lines);
  MoveCursor(ScreenColumns - KeysWidth, ScreenRows);
  DrawKeys();
}

// Ends the viewer with its one line on standard error, the terminal restored first.
[[noreturn]] void EndPagerFor(const char* line) {
  CloseConsole();
  std::fputs(line, stderr);
  EndProgram(2);
}

// Looks at the list file: when it is taken again, its layout starts anew
// (the first row shown is kept within it when the page is next drawn).
// Returns whether it was taken again.
bool FollowListFile() {
  ViewerState& viewer = Viewer;
  static FailureText line;
  switch (LookAtListFile(viewer.Source, viewer.List, line)) {
    case ListAsBefore: return false;
    case ListLost: EndPagerFor(line);
    case ListTakenAgain: break;
  }
  StartLayout(viewer.Layout, viewer.List.Bytes, viewer.List.Size);
  return true;
}

// Runs a step that reads the list. A read that faults found the file cut
// short under it: the list is taken again as it now is and the step runs
// again. A fault with no change to be seen, or a list that keeps changing
// under every try, ends the viewer with exit code 2. Returns whether the
// list was taken again on the way.
bool ReadTheList(void (*step)(void* context), void* context) {
  ViewerState& viewer = Viewer;
  int tries = 0;
  for (; !ReadMapping(viewer.List, step, context); ++tries) {
    if (!FollowListFile() || tries == FaultRetries) {
      static FailureText line;
      DescribeReadFault(viewer.Source, viewer.List, line);
      EndPagerFor(line);
    }
  }
  return tries > 0;
}

// Lays out the page at the first row shown, kept within the list; the
// drawing itself reads only these rows, outside the guard.
void LayPageStep(void*) {
  Viewer.Top = ClampTop(Viewer.Layout, Viewer.Top);
  LayRows(Viewer.Layout, Viewer.Top, ListRows, Viewer.Page);
}

void ShowPage() {
  ReadTheList(LayPageStep, nullptr);
  DrawPager();
}

void IndexStep(void*) { ExtendLayout(Viewer.Layout, IndexSlice); }

// A key, and whether it leaves.
struct KeyStep {
  uint8_t Key;
  uint8_t Scan;
  bool Leave;
};

void KeyStepRun(void* context) {
  KeyStep& step = *static_cast<KeyStep*>(context);
  step.Leave = !ApplyPagerKey(Viewer.Layout, Viewer.Top, step.Key, step.Scan);
}

}  // namespace

void DrawPager() {
  for (int r = 0; r < ListRows; ++r) {
    MoveCursor(1, r + 1);
    for (const Cell& cell : Viewer.Page[r]) {
      SetForeground(cell.Attribute & 15);
      SetBackground(cell.Attribute >> 4 & 7);
      // The layout never keeps a control byte in a cell; a blank stands in should one appear.
      const bool control = cell.Glyph == 7 || cell.Glyph == 8 || cell.Glyph == 10 || cell.Glyph == 13;
      PutByte(control ? ' ' : cell.Glyph);
    }
  }
  DrawStatus();
}

bool ApplyPagerKey(ListLayout& layout, int64_t& top, uint8_t key, uint8_t scan) {
  int64_t want = top;
  if (key == 0) {
    switch (scan) {
      case ScanPageDown: want = top + ListRows; break;
      case ScanPageUp: want = top - ListRows; break;
      case ScanDown: want = top + 1; break;
      case ScanUp: want = top - 1; break;
      case ScanHome: want = 0; break;
      case ScanEnd:
        CompleteLayout(layout);
        want = LastTop(layout);
        break;
      default: break;
    }
  } else {
    switch (key) {
      case ' ':
      case 13: want = top + ListRows; break;
      case 'b':
      case 'B': want = top - ListRows; break;
      case 'q':
      case 'Q':
      case 27: return false;
      default: break;
    }
  }
  top = ClampTop(layout, want);
  return true;
}

int RunPager() {
  ViewerState& viewer = Viewer;
  viewer.Top = 0;
  SetForeground(7);
  SetBackground(0);
  ClearScreen();
  for (;;) {
    ShowPage();
    PresentConsole();
    while (!viewer.Layout.Complete && !KeyWaiting()) {
      // A list taken again while it was indexed is shown as it now is at once.
      if (ReadTheList(IndexStep, nullptr)) ShowPage();
      DrawStatus();
    }
    KeyStep step = {GetKey(), 0, false};
    if (step.Key == 0) step.Scan = GetKey();
    FollowListFile();
    ReadTheList(KeyStepRun, &step);
    if (step.Leave) break;
  }
  return 0;
}
