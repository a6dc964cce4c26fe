// Whether the console acts on escape sequences: with virtual-terminal
// processing on, writes ESC [ 3 ; 5 H X and reads the cell at row 3, column 5
// back. Exit status 0 when the X is there, 1 when the console kept the
// sequence as text (or refused the mode), 2 without a console.
// usage: console_probe.exe
#include <windows.h>

int main() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(out, &mode)) return 2;
  if (!SetConsoleMode(out, mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return 1;
  const wchar_t probe[] = L"\x1b[3;5HX";
  DWORD put = 0;
  WriteConsoleW(out, probe, static_cast<DWORD>(sizeof probe / sizeof probe[0] - 1), &put, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(out, &info);
  wchar_t cell = 0;
  DWORD got = 0;
  const COORD at = {4, static_cast<SHORT>(info.srWindow.Top + 2)};
  ReadConsoleOutputCharacterW(out, &cell, 1, at, &got);
  SetConsoleMode(out, mode);
  return got == 1 && cell == L'X' ? 0 : 1;
}
