// The viewer's platform seam: what its shared files ask of the system they
// run on. The list file is opened, looked at and mapped (or read into memory
// of its own), a read of the mapping is guarded, and standard output is
// written through it. src/viewer/posix/ answers it; a second platform adds a
// folder beside it. A failure is the system's own number as the host's
// HostError, which the host maps onto a DOS error and words.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host.h"

// What stands at a name or behind an open file.
enum class FileKind { Regular, Folder, Fifo, Device, Socket, Other };

// What a look at a file finds.
struct FileFacts {
  FileKind Kind;
  int64_t Size;
  uint64_t Device;
  uint64_t Inode;
  int64_t ModifiedNs;  // its last change
};

// Opens the file at path for reading, never waiting on it (a FIFO named as
// the list is not waited on). Returns its handle, or -1 with error set.
int OpenViewedFile(const char* path, HostError& error);
// A second handle of the same open file, or -1 with error set.
int DuplicateViewedFile(int handle, HostError& error);
// Closes a handle (-1: none).
void CloseViewedFile(int handle);
// What the open file is now; false with error set.
bool LookAtViewedFile(int handle, FileFacts& facts, HostError& error);
// What the name leads to now (links followed); false when it leads nowhere.
bool LookAtViewedPath(const char* path, FileFacts& facts);

// Maps the first length bytes of the open file read-only (1 up to the
// mapping limit); nullptr when the system cannot map it.
const uint8_t* MapViewedFile(int handle, int64_t length);
// Reads the open file from its first byte to its end into memory of its own
// that grows as it fills, read-only once read. Returns 0 and the bytes, their
// count and the room they take (nothing kept for an empty file), EFBIG when
// the file holds more than limit bytes, or another errno number.
HostError ReadViewedFileToEnd(int handle, int64_t limit, const uint8_t*& bytes, int64_t& size, int64_t& room);
// Gives back a mapping, or the memory a read to the end took: room bytes at bytes.
void ReleaseViewedBytes(const uint8_t* bytes, int64_t room);

// Runs work(context) with a fault on a read of [begin, end) caught: returns
// false, the work cut off where it was, when such a read faulted (the file
// was cut short under its mapping, or its disk failed). Only for the time of
// the call is such a fault the guard's; any other goes where it went before.
bool RunGuarded(const uint8_t* begin, const uint8_t* end, void (*work)(void* context), void* context);

// The handle of standard output.
constexpr int StandardOutputHandle = 1;
// Writes all count bytes to the handle, going on after an interrupted write.
// Returns 0, or the errno number of the write that failed (EPIPE: the reader
// of a pipe is gone).
HostError WriteViewedOutput(int handle, const void* data, size_t count);
// True when the handle is a terminal.
bool IsTerminalOutput(int handle);
// The exit code of a run whose reader went away (a pipe closed at its other
// end), as a shell reports the signal such a write raises.
int ReaderGoneExitCode();
