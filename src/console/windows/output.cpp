// Text onto a Windows console: the console's output is UTF-8, and a console
// takes it as UTF-16 through WriteConsoleW, which shows every glyph whatever
// the console window's code page is. A file or a pipe takes the bytes as
// they are, as on every other system.
#include "windowsstate.h"

namespace {

bool ContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Writes every byte to a file or pipe.
bool WriteBytes(HANDLE handle, const char* bytes, size_t count) {
  while (count > 0) {
    const DWORD piece = count > (1u << 30) ? (1u << 30) : static_cast<DWORD>(count);
    DWORD put = 0;
    if (!WriteFile(handle, bytes, piece, &put, nullptr) || put == 0) return false;
    bytes += put;
    count -= put;
  }
  return true;
}

// Writes every UTF-16 unit to a console.
bool WriteWide(HANDLE handle, const wchar_t* wide, DWORD count) {
  while (count > 0) {
    DWORD put = 0;
    if (!WriteConsoleW(handle, wide, count, &put, nullptr) || put == 0) return false;
    wide += put;
    count -= put;
  }
  return true;
}

}  // namespace

bool IsConsoleHandle(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

size_t Utf8PieceLength(const char* bytes, size_t count, size_t limit) {
  if (count <= limit) return count;
  // A UTF-8 character is at most four bytes: three continuation bytes back
  // is its start. Bytes that are no UTF-8 are cut where the limit falls.
  size_t length = limit;
  for (int back = 0; back < 3 && length > 0 && ContinuationByte(bytes[length]); ++back) --length;
  return length > 0 && !ContinuationByte(bytes[length]) ? length : limit;
}

bool WriteUtf8ToHandle(void* handle, const char* bytes, size_t count) {
  HANDLE out = static_cast<HANDLE>(handle);
  if (!IsConsoleHandle(out)) return WriteBytes(out, bytes, count);
  wchar_t wide[WidePieceCapacity];
  while (count > 0) {
    // One byte gives at most one UTF-16 unit: the piece always fits.
    const size_t piece = Utf8PieceLength(bytes, count, WidePieceCapacity);
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes, static_cast<int>(piece), wide, WidePieceCapacity);
    if (units <= 0 || !WriteWide(out, wide, static_cast<DWORD>(units))) return false;
    bytes += piece;
    count -= piece;
  }
  return true;
}
