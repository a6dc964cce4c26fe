// The console on Windows: key events as DOS keys, the code page table beside
// Windows' own, UTF-8 cut into pieces for the console's UTF-16 writes, the
// bytes a file or pipe takes, the console control events that end a run (the
// handler's thread included), and in a console window of the test's own its
// modes and code pages put back at every end and its input events as keys.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "consoletesting.h"
#include "cp437.h"
#include "windowsstate.h"

namespace {

KEY_EVENT_RECORD Pressed(WORD virtualKey, WORD scan, wchar_t character, DWORD state = 0) {
  KEY_EVENT_RECORD key = {};
  key.bKeyDown = TRUE;
  key.wRepeatCount = 1;
  key.wVirtualKeyCode = virtualKey;
  key.wVirtualScanCode = scan;
  key.uChar.UnicodeChar = character;
  key.dwControlKeyState = state;
  return key;
}

std::vector<int> KeysOf(const KeyPress& press) { return std::vector<int>(press.Keys, press.Keys + press.Count); }

TEST(WindowsConsole, KeyEventsArriveAsDosKeys) {
  struct Case {
    const char* Name;
    KEY_EVENT_RECORD Key;
    std::vector<int> Keys;
  };
  const Case cases[] = {
      {"a letter", Pressed('A', 0x1E, L'a'), {'a'}},
      {"Enter", Pressed(VK_RETURN, 0x1C, 13), {13}},
      {"Ctrl-Enter's line feed is Enter", Pressed(VK_RETURN, 0x1C, 10, LEFT_CTRL_PRESSED), {13}},
      {"Backspace", Pressed(VK_BACK, 0x0E, 8), {8}},
      {"Ctrl-Backspace's DEL is Backspace", Pressed(VK_BACK, 0x0E, 127, LEFT_CTRL_PRESSED), {8}},
      {"Escape with its character", Pressed(VK_ESCAPE, 0x01, 27), {27}},
      {"Escape without one, as Wine gives it", Pressed(VK_ESCAPE, 0x01, 0), {27}},
      {"a control letter as its byte", Pressed('A', 0x1E, 1, LEFT_CTRL_PRESSED), {1}},
      {"a letter CP437 has, as its byte", Pressed(0, 0, L'\u00e9'), {0x82}},
      {"a box line, as its byte", Pressed(0, 0, L'\u2500'), {0xC4}},
      {"a character CP437 lacks", Pressed(0, 0, L'\u20ac'), {}},
      {"a control byte's picture", Pressed(0, 0, L'\u263a'), {}},
      {"half of a character beyond the basic plane", Pressed(0, 0, static_cast<wchar_t>(0xD83D)), {}},
      {"Up by its scan code", Pressed(VK_UP, 0x48, 0, ENHANCED_KEY), {0, ScanUp}},
      {"Up from the keypad, Num Lock off", Pressed(VK_UP, 0x48, 0, 0), {0, ScanUp}},
      {"Up with no scan code, by its key", Pressed(VK_UP, 0, 0), {0, ScanUp}},
      {"Page Down", Pressed(VK_NEXT, 0x51, 0, ENHANCED_KEY), {0, ScanPageDown}},
      {"Home, Shift held", Pressed(VK_HOME, 0x47, 0, SHIFT_PRESSED), {0, ScanHome}},
      {"F1", Pressed(VK_F1, 0x3B, 0), {0, ScanF1}},
      {"F11 takes the DOS code", Pressed(VK_F11, 0x57, 0), {0, ScanF11}},
      {"F12 takes the DOS code", Pressed(VK_F12, 0x58, 0), {0, ScanF12}},
      {"Shift alone", Pressed(VK_SHIFT, 0x2A, 0, SHIFT_PRESSED), {}},
      {"the Windows key", Pressed(VK_LWIN, 0x5B, 0, ENHANCED_KEY), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const KeyPress press = DecodeKeyEvent(c.Key);
    EXPECT_EQ(KeysOf(press), c.Keys);
    EXPECT_FALSE(press.Interrupt);
  }
}

TEST(WindowsConsole, ReleasesAreNoKeysAndCtrlCIsTheInterrupt) {
  KEY_EVENT_RECORD released = Pressed('A', 0x1E, L'a');
  released.bKeyDown = FALSE;
  EXPECT_EQ(DecodeKeyEvent(released).Count, 0);
  EXPECT_FALSE(DecodeKeyEvent(released).Interrupt);
  const KeyPress interrupt = DecodeKeyEvent(Pressed('C', 0x2E, 3, RIGHT_CTRL_PRESSED));
  EXPECT_TRUE(interrupt.Interrupt);
  EXPECT_EQ(interrupt.Count, 0);
}

// While pastes are taken the console sends keys as a terminal does: each
// event's character as UTF-8 for the key decoder, which reads the marks.
TEST(WindowsConsole, KeyEventsAsTerminalBytes) {
  struct Case {
    const char* Name;
    KEY_EVENT_RECORD Key;
    std::vector<int> Bytes;
  };
  const Case cases[] = {
      {"a letter", Pressed('A', 0x1E, L'a'), {'a'}},
      {"a sequence's Escape", Pressed(0, 0, 27), {27}},
      {"a line end", Pressed(VK_RETURN, 0x1C, 13), {13}},
      {"a Latin letter", Pressed(0, 0, L'\u00e9'), {0xC3, 0xA9}},
      {"a box line", Pressed(0, 0, L'\u2500'), {0xE2, 0x94, 0x80}},
      {"a key without a character", Pressed(VK_UP, 0x48, 0, ENHANCED_KEY), {}},
      {"half of a character beyond the basic plane", Pressed(0, 0, static_cast<wchar_t>(0xD83D)), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const KeyPress press = TerminalKeyEvent(c.Key);
    EXPECT_EQ(KeysOf(press), c.Bytes);
    EXPECT_FALSE(press.Interrupt);
  }
  KEY_EVENT_RECORD released = Pressed('A', 0x1E, L'a');
  released.bKeyDown = FALSE;
  EXPECT_EQ(TerminalKeyEvent(released).Count, 0);
  EXPECT_TRUE(TerminalKeyEvent(Pressed('C', 0x2E, 3, LEFT_CTRL_PRESSED)).Interrupt);
}

TEST(WindowsConsole, PiecesNeverCutACharacter) {
  struct Case {
    const char* Name;
    std::string Bytes;
    size_t Limit;
    size_t Length;
  };
  const Case cases[] = {
      {"all of it when it fits", "ab\u2500", 8, 5},
      {"ASCII where the limit falls", "abcdef", 4, 4},
      {"back before a character of three bytes", "ab\u2500", 4, 2},
      {"at the end of one just before the limit", "a\u00e9b", 3, 3},
      {"back before a character of four bytes", "a\U0001F600", 3, 1},
      {"bytes that are no UTF-8 where the limit falls", "\x80\x80\x80\x80\x80\x80", 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Utf8PieceLength(c.Bytes.data(), c.Bytes.size(), c.Limit), c.Length);
  }
}

// The upper half (accented letters, box drawing, Greek and mathematics) as
// Windows' own code page 437 has it, every byte: a table made apart from
// ours, so two glyphs swapped or one mistyped shows.
TEST(WindowsConsole, TheUpperHalfAgreesWithWindowsCodePage437) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    const char in = static_cast<char>(byte);
    wchar_t wide[2] = {};
    ASSERT_EQ(MultiByteToWideChar(437, MB_ERR_INVALID_CHARS, &in, 1, wide, 1), 1) << "byte 0x" << std::hex << byte;
    char utf8[8] = {};
    ASSERT_GT(WideCharToMultiByte(CP_UTF8, 0, wide, 1, utf8, sizeof utf8 - 1, nullptr, nullptr), 0);
    EXPECT_STREQ(Cp437Utf8[byte], utf8) << "byte 0x" << std::hex << byte;
  }
}

// A file and a pipe take the bytes as they are, however long: only a
// console takes UTF-16.
TEST(WindowsConsole, AFileOrAPipeTakesTheBytesThemselves) {
  std::string text;
  while (text.size() < 3 * WidePieceCapacity) text += "\u2500x\u00e9";
  ScratchFolder folder;
  const HANDLE file = CreateFileW(L"out.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(WriteUtf8ToHandle(file, text.data(), text.size()));
  CloseHandle(file);
  EXPECT_EQ(ReadFileBytes("out.txt"), text);

  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 1 << 16));
  EXPECT_TRUE(WriteUtf8ToHandle(writer, "\u2500 ok", 6));
  char got[16] = {};
  DWORD count = 0;
  ASSERT_TRUE(ReadFile(reader, got, sizeof got, &count, nullptr));
  EXPECT_EQ(std::string(got, count), "\u2500 ok");
  CloseHandle(reader);
  EXPECT_FALSE(WriteUtf8ToHandle(writer, "gone", 4)) << "a pipe whose reader has gone takes nothing";
  CloseHandle(writer);
}

// Each control event a console sends ends the run through the one exit
// path, with the exit code the same end has on a POSIX system.
TEST_F(ConsoleTest, ControlEventsEndTheRunAsSignalsDo) {
  struct Case {
    const char* Name;
    DWORD Event;
    int Code;
    const char* Transcript;
  };
  const Case cases[] = {
      {"Ctrl-C", CTRL_C_EVENT, 255, "work^C\n"},
      {"Ctrl-Break", CTRL_BREAK_EVENT, 255, "work^C\n"},
      {"the console window closed", CTRL_CLOSE_EVENT, 128 + 1, "work\n"},
      {"a logoff", CTRL_LOGOFF_EVENT, 128 + 15, "work\n"},
      {"a shutdown", CTRL_SHUTDOWN_EVENT, 128 + 15, "work\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    StdoutInScratch out;
    ASSERT_TRUE(OpenConsole(Flowing));
    PutText("work");
    EXPECT_NE(NoteControlEvent(c.Event), 0);
    EXPECT_EQ(EndCode([] { PutText("more"); }), c.Code);
    EXPECT_EQ(out.Text(), c.Transcript);
  }
  EXPECT_EQ(NoteControlEvent(7), 0) << "an event no console sends is left to other handlers";
  EXPECT_EQ(NotedSignal, 0);
}

// Windows calls the control handler on a thread of its own: its note wakes
// a wait of the program's flow at once.
TEST_F(ConsoleTest, AControlEventWakesAWait) {
  StdoutInScratch out;
  ASSERT_TRUE(OpenConsole(Flowing));
  const HANDLE handler = CreateThread(
      nullptr, 0,
      [](void*) -> DWORD {
        Sleep(50);
        NoteControlEvent(CTRL_C_EVENT);
        return 0;
      },
      nullptr, 0, nullptr);
  ASSERT_NE(handler, nullptr);
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(EndCode([] { Pause(20000); }), 255);
  EXPECT_LT(GetTickCount64() - start, 10000u);
  WaitForSingleObject(handler, INFINITE);
  CloseHandle(handler);
  EXPECT_EQ(out.Text(), "^C\n");
}


// A console window of the test's own, its input and output the standard
// handles while this lives; the handles before are put back at its end.
struct OwnConsole {
  HANDLE KeptInput = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE KeptOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  bool Allocated = AllocConsole() != 0;
  HANDLE Input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  HANDLE Output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  bool Ready = false;
  OwnConsole() {
    DWORD mode = 0;
    Ready = GetConsoleMode(Input, &mode) && GetConsoleMode(Output, &mode);
    if (!Ready) return;
    SetStdHandle(STD_INPUT_HANDLE, Input);
    SetStdHandle(STD_OUTPUT_HANDLE, Output);
  }
  ~OwnConsole() {
    SetStdHandle(STD_INPUT_HANDLE, KeptInput);
    SetStdHandle(STD_OUTPUT_HANDLE, KeptOutput);
    if (Input != INVALID_HANDLE_VALUE) CloseHandle(Input);
    if (Output != INVALID_HANDLE_VALUE) CloseHandle(Output);
    if (Allocated) FreeConsole();
  }
};

DWORD ModeOf(HANDLE handle) {
  DWORD mode = 0;
  GetConsoleMode(handle, &mode);
  return mode;
}

// The tests that need a console window: Wine gives one only to a program
// started on a terminal (.ci/windows runs them so); elsewhere they skip.
class ConsoleWindowTest : public ConsoleTest {
 protected:
  void SetUp() override {
    ConsoleTest::SetUp();
    if (!Window.Ready) GTEST_SKIP() << "no console window can be had here";
  }
  OwnConsole Window;
};

// While the console is open its window takes raw keys, acts on escape
// sequences and reads and writes UTF-8; every end puts the modes and the
// code pages back as they were.
TEST_F(ConsoleWindowTest, ModesAndCodePagesComeBackAtEveryEnd) {
  OwnConsole& window = Window;
  const struct {
    const char* Name;
    void (*End)();
    int Code;  // -1: the flow goes on
  } cases[] = {
      {"closed", [] { CloseConsole(); }, -1},
      {"a runtime error", [] { ReportRuntimeError(2, 0x00010001); }, 2},
      {"Ctrl-C while waiting for a key", [] { NoteControlEvent(CTRL_C_EVENT); GetKey(); }, 255},
      {"the console window closed", [] { NoteControlEvent(CTRL_CLOSE_EVENT); PutText("x"); }, 128 + 1},
      {"a crash", [] { RestoreAtCrash(); }, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SetConsoleMode(window.Input, ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT);
    SetConsoleMode(window.Output, ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT);
    SetConsoleCP(850);
    SetConsoleOutputCP(850);
    const DWORD inputMode = ModeOf(window.Input);
    const DWORD outputMode = ModeOf(window.Output);
    ASSERT_TRUE(OpenConsole(FullScreen));
    ClearScreen();
    PutText("MUSTERLY Config");
    PresentConsole();
    EXPECT_EQ(ModeOf(window.Input) & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);
    EXPECT_NE(ModeOf(window.Output) & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
    EXPECT_EQ(GetConsoleCP(), static_cast<UINT>(CP_UTF8));
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));

    EXPECT_EQ(EndCode(c.End), c.Code);
    EXPECT_EQ(ModeOf(window.Input), inputMode);
    EXPECT_EQ(ModeOf(window.Output), outputMode);
    EXPECT_EQ(GetConsoleCP(), 850u);
    EXPECT_EQ(GetConsoleOutputCP(), 850u);
    EXPECT_EQ(NotedSignal, 0);
    CloseConsole();
  }
}


INPUT_RECORD KeyRecord(const KEY_EVENT_RECORD& key) {
  INPUT_RECORD record = {};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent = key;
  return record;
}

// While a field takes pastes the window gives its keys as a terminal does,
// so a paste's marks come through and its line end stays out of the field;
// closing the field and the console put the modes back.
TEST_F(ConsoleWindowTest, APasteIntoAFieldKeepsItsLineEndOut) {
  ASSERT_TRUE(OpenConsole(FullScreen));
  ClearScreen();
  const DWORD raw = ModeOf(Window.Input);
  AcceptPastes(true);
  if ((ModeOf(Window.Input) & ENABLE_VIRTUAL_TERMINAL_INPUT) == 0) {
    CloseConsole();
    GTEST_SKIP() << "this console takes no virtual-terminal input";
  }
  FlushConsoleInputBuffer(Window.Input);
  std::vector<INPUT_RECORD> events;
  for (wchar_t c : std::wstring(L"\x1b[200~a\rb\x1b[201~\r")) events.push_back(KeyRecord(Pressed(0, 0, c)));
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(Window.Input, events.data(), static_cast<DWORD>(events.size()), &written));
  EXPECT_EQ(GetKey(), 'a');
  EXPECT_EQ(GetKey(), 'b');
  EXPECT_EQ(GetKey(), 13);
  AcceptPastes(false);
  EXPECT_EQ(ModeOf(Window.Input), raw);
  CloseConsole();
}

// The window's input events, read as the program reads keys: a repeated
// press is its key each time; releases, focus and a new window size are
// no keys; Ctrl-C passed on as a key ends the run as the interrupt.
TEST_F(ConsoleWindowTest, InputEventsArriveAsDosKeys) {
  ASSERT_TRUE(OpenConsole(FullScreen));
  FlushConsoleInputBuffer(Window.Input);
  KEY_EVENT_RECORD twice = Pressed('A', 0x1E, L'a');
  twice.wRepeatCount = 2;
  KEY_EVENT_RECORD released = twice;
  released.bKeyDown = FALSE;
  INPUT_RECORD focus = {};
  focus.EventType = FOCUS_EVENT;
  focus.Event.FocusEvent.bSetFocus = TRUE;
  INPUT_RECORD resized = {};
  resized.EventType = WINDOW_BUFFER_SIZE_EVENT;
  resized.Event.WindowBufferSizeEvent.dwSize = {80, 25};
  const INPUT_RECORD events[] = {KeyRecord(twice),
                                 KeyRecord(released),
                                 focus,
                                 KeyRecord(Pressed(VK_UP, 0x48, 0, ENHANCED_KEY)),
                                 resized,
                                 KeyRecord(Pressed(VK_RETURN, 0x1C, 13))};
  const DWORD count = sizeof events / sizeof events[0];
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(Window.Input, events, count, &written));
  ASSERT_EQ(written, count);
  // Should a key never come, a Ctrl-C event ends the wait after ten seconds.
  const HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  const HANDLE watchdog = CreateThread(
      nullptr, 0,
      [](void* finished) -> DWORD {
        if (WaitForSingleObject(static_cast<HANDLE>(finished), 10000) == WAIT_TIMEOUT) NoteControlEvent(CTRL_C_EVENT);
        return 0;
      },
      done, 0, nullptr);
  ASSERT_NE(watchdog, nullptr);
  std::vector<int> keys;
  EXPECT_EQ(EndCode([&keys] {
              for (int i = 0; i < 5; ++i) keys.push_back(GetKey());
            }),
            -1);
  EXPECT_EQ(keys, (std::vector<int>{'a', 'a', 0, ScanUp, 13}));

  const INPUT_RECORD interrupt = KeyRecord(Pressed('C', 0x2E, 3, LEFT_CTRL_PRESSED));
  ASSERT_TRUE(WriteConsoleInputW(Window.Input, &interrupt, 1, &written));
  EXPECT_EQ(EndCode([] { GetKey(); }), 255);
  SetEvent(done);
  WaitForSingleObject(watchdog, INFINITE);
  CloseHandle(watchdog);
  CloseHandle(done);
  EXPECT_EQ(NotedSignal, 0);
  CloseConsole();
}

}  // namespace
