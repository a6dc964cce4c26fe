// Host file layer: DOS names onto host paths (POSIX or Windows), DOS error
// numbers from the host's, buffered record reading and writing, the
// replace-when-complete list file, and the run-time error report with the
// program's one exit path. Every program links it; it includes nothing of ours.
#pragma once

#include <csignal>
#include <cstddef>
#include <cstdint>

// DOS error numbers the programs report (and exit with).
enum DosError : int {
  DosOk = 0,
  DosFileNotFound = 2,
  DosPathNotFound = 3,
  DosTooManyOpenFiles = 4,
  DosAccessDenied = 5,
  DosNotEnoughMemory = 8,
  DosGeneralFailure = 31,     // the device failed (an I/O error, a value the host cannot hold)
  DosSharingViolation = 32,   // another program holds the file (a lease being broken, busy)
  DosLockViolation = 33,      // another program keeps the file locked past the wait
  DosReadFault = 100,   // a read that returned fewer bytes than asked
  DosWriteFault = 101,  // a short or failed write, disk full included
};

// The one result of every operation that can fail: the DOS error number and,
// once a caller has named it, the place of the run-time error report
// (segment = the file, offset = the operation). The host never names places;
// each caller names its own.
struct [[nodiscard]] IoResult {
  DosError Error = DosOk;
  uint32_t Place = 0;
};
constexpr IoResult IoOk = {DosOk, 0};
constexpr bool operator==(IoResult result, int error) { return result.Error == error; }
constexpr bool Failed(IoResult result) { return result.Error != DosOk; }
// The result with the caller's place, when it is a failure.
constexpr IoResult AtPlace(IoResult result, uint32_t place) {
  return Failed(result) ? IoResult{result.Error, place} : result;
}

// Letter case as DOS names and keys have it: ASCII letters only, whatever
// the host's locale; every other byte is its own case.
constexpr char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr uint8_t UpperAscii(uint8_t c) { return static_cast<uint8_t>(UpperAscii(static_cast<char>(c))); }
constexpr bool IsAsciiLetter(char c) { return LowerAscii(c) != UpperAscii(c); }
// True when the text a is the first bLength bytes of b, without regard to case.
inline bool SameIgnoringCase(const char* a, const char* b, size_t bLength) {
  for (size_t i = 0; i < bLength; ++i) {
    if (a[i] == '\0' || LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return a[bLength] == '\0';
}

// DOS file names are cut to this many characters before they are used.
constexpr size_t DosNameLimit = 79;
// Capacity of a mapped host path, terminating zero included.
constexpr size_t HostPathCapacity = 4096;
// The separator between a host path's components.
#if defined(_WIN32)
constexpr char HostSeparator = '\\';
#else
constexpr char HostSeparator = '/';
#endif
// The length of a DOS name as the host takes it: cut to DosNameLimit, and
// ended at its first zero byte, as the DOS file services see it.
size_t CutDosName(const char* dosName, size_t dosLength);

// A failure of a call to the system, in the system's own number (errno; on
// Windows GetLastError's). The host's calls and the other parts' platform
// files that call the system themselves (the viewer's reading and output)
// see failures so; the host alone maps them onto DOS numbers and words them.
struct HostError {
  uint32_t Code = 0;  // 0: no failure
};
// What the rules tell apart among the system's failures.
enum class HostErrorKind {
  Missing,       // no such file or folder
  Exists,        // the name is taken
  Interrupted,   // a signal came during the call
  NoLinks,       // the file system offers no second name for a file (no links, no rename)
  Denied,        // refused: no permission, a read-only file system
  LocksNotKept,  // the file system keeps no locks
  LockHeld,      // another program holds a lock that keeps this one out
  TooLarge,      // more than the file or the caller's room may hold
  ReaderGone,    // the reader of a pipe went away
  NotOpen,       // the handle or descriptor is not open
  NoMemory,      // the system has no memory left for it
  DeviceFailed,  // the device failed (an input/output error)
  ReadOnlyDisk,  // a file system mounted read-only, a write-protected disk
};
// The failure of the system call just made.
HostError LastHostError();
// The system's number for a kind of failure (Missing .. DeviceFailed).
HostError HostErrorOfKind(HostErrorKind kind);
bool IsKind(HostError error, HostErrorKind kind);
// The DOS error number of a failure (missingIsPath: a missing name is "path not found").
DosError DosErrorOf(HostError error, bool missingIsPath);
// The system's words for a failure (lower-case, no full stop).
const char* ReasonOf(HostError error);

// Maps an errno value onto the DOS error number of an open (missingIsPath:
// a missing component above the last one is "path not found"). A full disk or
// quota (ENOSPC, EDQUOT) and a file size limit (EFBIG) are write faults; a
// file another program holds for now (EAGAIN, EBUSY) is a sharing violation,
// a device error (EIO, EOVERFLOW) a general failure, ENOMEM not enough memory.
DosError DosErrorFromErrno(int err, bool missingIsPath);

// The last failure of a host operation, kept so that a run that ends because
// of it can say where it looked: the DOS name as the program wrote it, the host
// path it led to as far as the lookup got, and the host's reason.
struct HostFailure {
  bool Recorded = false;
  bool Explain = false;  // the run ends because of it: its line is written at the end
  char DosName[DosNameLimit + 1] = {};
  char HostPath[HostPathCapacity] = {};
  char Reason[256] = {};
  char Hint[512] = {};  // one short hint of what to do about it
  bool HintKept = false;  // the hint names the file to fix (the mapping file): a caller's does not replace it
};
extern HostFailure LastFailure;
// Forgets the last failure (a run starts with none).
void ClearFailure();
// The run ends because of the last failure: EndProgram writes its line.
void ExplainFailure();
// Records a failure of the named file: the DOS name (cut as the lookup cuts
// it), the host path as far as the lookup got, and the reason (printf-style).
// Returns the error with no place yet.
IoResult RecordFailure(DosError error, const char* dosName, size_t dosLength, const char* hostPath,
                       const char* reason, ...) __attribute__((format(MUSTERLY_PRINTF_FORMAT, 5, 6)));
// Replaces the hint of the failure just recorded (printf-style); each
// recorded failure starts with the usual hint for its error number. A hint
// the host keeps (HintKept: the mapping file's) stays.
void HintFailure(const char* hint, ...) __attribute__((format(MUSTERLY_PRINTF_FORMAT, 1, 2)));
// The working folder ("." when it cannot be told).
void CurrentFolder(char (&folder)[HostPathCapacity]);
// Stores path made absolute against the working folder, for a line read far
// from where the program ran (a cron mail).
void StoreAbsolute(char (&to)[HostPathCapacity], const char* path);
// The name of the user the program runs as (its uid when it has no name).
const char* UserName();
// The reason for an errno value, as the host words it (lower-case).
const char* HostReason(int err);
// Appends count bytes to the zero-terminated text (capacity bytes in all) as
// printable ASCII, every other byte (and each byte of alsoEscaped) as \xNN,
// so no byte of a file or a name reaches a terminal raw; stops at the last
// byte that fits whole. Returns the number of bytes taken.
size_t AppendPrintable(char* text, size_t capacity, const void* bytes, size_t count, const char* alsoEscaped = "");
// The capacity of a failure line.
constexpr size_t FailureLineCapacity = 8192;
// Formats "PROGRAM: FILE: DOSNAME -> HOSTPATH: REASON; HINT" and a line end
// into text (FILE: the DOS name's last part, upper-cased; HOSTPATH absolute);
// every byte outside printable ASCII is shown as \xNN. A caller that names the
// file by a host path of its own (longer than a DOS name, its case kept) gives
// shown and named for FILE and DOSNAME. Returns the length, 0 when no failure
// is recorded; the text ends with a zero byte after the line end.
size_t FormatFailureLine(const char* program, char (&text)[FailureLineCapacity], const char* shown = nullptr,
                         const char* named = nullptr);
// Makes EndProgram write the failure's line to standard error as its last step,
// after the console's, when the run ends because of a failure. Called before
// the console is opened.
void WriteFailureAtEnd(const char* program);

// Termination signals. The program's handlers only note the signal here; no
// system call is restarted for it, so a blocking call ends with EINTR, and the
// host's calls then end the program through the signal end the console
// installs (nothing is retried once a termination signal is noted). On
// Windows the console's control handler notes Ctrl-C and Ctrl-Break, a closed
// console and a logoff or shutdown by the numbers below, from a thread of its
// own; the host looks at the note between its calls.
extern volatile sig_atomic_t& NotedSignal;  // held in the host's record of the run
// The numbers of the signals that end a run, the same on every system
// (Windows has no SIGHUP: a closed console is noted as a hang-up).
constexpr int SignalHangUp = 1;      // the terminal hung up, the console window closed
constexpr int SignalInterrupt = 2;   // Ctrl-C (on Windows Ctrl-Break too)
constexpr int SignalTerminate = 15;  // kill; on Windows a logoff or shutdown
// From this call on, for the rest of the process, a closed pipe (SIGPIPE) and
// the file size limit (SIGXFSZ) are failed writes (EPIPE, EFBIG: the write
// fault, 101) instead of ends of the process, so that nothing a run writes,
// its last line after the console has closed included, changes its exit code.
void TakeWriteSignalsAsFailures();
// Standard output and error carry every byte as the program writes it (the
// C library's text mode on Windows would write CR LF for each LF). Each
// program calls it first, before it writes anything.
void TakeStandardStreamsAsBytes();
// The programs' one writer of standard output and error, and of a file handed
// over open for the same (the viewer's export in the tests): handle 1 is
// standard output, 2 standard error, any other an open POSIX descriptor or, on
// Windows, the kernel handle the int carries. Writes all count bytes as they
// are, going on after an interrupted write, unless stopOnSignal is set and a
// termination signal is noted (then Interrupted). Returns no failure, or the
// system's (ReaderGone: the reader of a pipe went away; NotOpen: no such
// stream); a write that takes nothing is DeviceFailed. The console's terminal
// device writes the screen its own way (non-blocking, with a terminal's flow
// control and stop), never through this.
constexpr int StandardOutputStream = 1;
constexpr int StandardErrorStream = 2;
HostError WriteStream(int handle, const void* data, size_t count, bool stopOnSignal = false);
// A run ended by signal n exits with SignalExitBase + n, as a shell reports it.
constexpr int SignalExitBase = 128;
// A clock that only moves forward, in nanoseconds (the one clock of the programs).
int64_t MonotonicNanoseconds();
// Installs what ends the program for a noted signal (nullptr: end with SignalExitBase + n).
void SetSignalEnd(void (*end)());
// Ends the program through the signal end when a signal is noted and the
// outcome is not settled yet; returns otherwise.
void EndIfSignalNoted();
// Once the run's result is in place (the new list renamed over the old one,
// the settings saved) a signal no longer changes the outcome: the run ends
// as it would have ended without it.
void SetOutcomeSettled(bool settled);
bool OutcomeSettled();

// Identity of an existing file, by device and inode (on Windows the volume's
// serial number and the file's index).
struct FileIdentity {
  uint64_t Device;
  uint64_t Inode;
};
// The identity of the file a DOS name names (symbolic links followed), for
// the set of a run's inputs. A name that leads to no file is DosFileNotFound
// or DosPathNotFound with found false; any other failure to tell (a lookup,
// a look at the file, the mapping file unread) is recorded and returned: a
// check that cannot decide refuses.
IoResult IdentifyFile(const char* dosName, size_t dosLength, FileIdentity& identity, bool& found);

// Maps a DOS name (backslash or slash separated, optional drive letter) onto a
// host path. The name is cut to 79 characters first. Each component is found
// without regard to case (exact name first, then the first case-insensitive
// match in byte order). With forCreate, a missing last component keeps the name
// as written. A drive letter X: is the folder its line in the mapping file
// MUSTERLY.DRV names (in the working folder, on every system); without one, on
// POSIX the link or folder named x: or X: in the working folder, else the
// root; on Windows the drive X: itself. A DOS name's bytes beyond ASCII are
// code page 437, as DOS wrote them: on Windows, whose host paths are UTF-8,
// each is the letter it shows; elsewhere the bytes are looked up as they stand.
IoResult MapDosName(const char* dosName, size_t dosLength, bool forCreate, char (&hostPath)[HostPathCapacity]);

// Why a file name (the last part of a DOS name, as typed) can name no file
// a board could show: the name of a device of DOS or Windows (CON, PRN, AUX,
// NUL, CLOCK$, CONIN$, CONOUT$, COM1 to COM9, LPT1 to LPT9) in any case and
// with any ending (NUL.MSG), DosAccessDenied; or a colon in it, which Windows
// takes for a stream of another file, DosPathNotFound. The reason (valid
// until the next call), or nullptr and DosOk when it can be a file's name.
const char* UnfitFileName(const char* name, size_t length, DosError& error);

// What the system keeps of an open file or folder (a descriptor, a handle):
// opaque to everything above the host's platform folder, which alone reads it.
struct SystemHandle {
  alignas(8) unsigned char Bytes[8] = {};
  bool Open = false;
};

// An open host file, with the names it was opened by for the failure record.
struct HostFile {
  SystemHandle Handle;
  FileIdentity Identity = {};  // of the file opened, taken when it was opened
  int64_t SizeAtOpen = 0;      // its size then,
  bool SizeTold = false;       // where the look told it
  char DosName[DosNameLimit + 1] = {};
  char Path[HostPathCapacity] = {};
};
// Gives the file the DOS name it is opened by (cut as the lookup cuts it) and no path yet.
void NameFile(HostFile& file, const char* dosName, size_t dosLength);
// Records a failure of an open file under the names it was opened by.
IoResult RecordFileFailure(const HostFile& file, DosError error, const char* reason, ...)
    __attribute__((format(MUSTERLY_PRINTF_FORMAT, 3, 4)));

// How a file is opened. Files are opened without blocking and must be regular:
// a folder, FIFO, device or socket is denied (5), so a FIFO never holds a run
// up. Writing is refused (5) for a file without any write permission bit (on
// Windows, with the read-only attribute): it carries the DOS read-only attribute.
// On Windows every file is opened sharing reading, writing and deleting, so
// the board and the programs never keep each other out.
enum class OpenMode {
  Read,       // an existing file, for reading only
  ReadWrite,  // an existing file, for reading and writing
  Create,     // created where no file of the name exists, for reading and writing
};
IoResult OpenFile(const char* dosName, size_t dosLength, OpenMode mode, HostFile& file);
inline IoResult OpenForReading(const char* dosName, size_t dosLength, HostFile& file) {
  return OpenFile(dosName, dosLength, OpenMode::Read, file);
}
inline IoResult OpenForReadWrite(const char* dosName, size_t dosLength, HostFile& file) {
  return OpenFile(dosName, dosLength, OpenMode::ReadWrite, file);
}
inline IoResult CreateForWriting(const char* dosName, size_t dosLength, HostFile& file) {
  return OpenFile(dosName, dosLength, OpenMode::Create, file);
}
// Records a read that found fewer bytes than it needed (DosReadFault).
IoResult RecordShortRead(const HostFile& file, int64_t offset, size_t count, size_t found);
// Reads exactly count bytes at offset; fewer is DosReadFault.
IoResult ReadAt(HostFile& file, int64_t offset, void* data, size_t count);
// Writes exactly count bytes at offset; fewer or failed is DosWriteFault.
IoResult WriteAt(HostFile& file, int64_t offset, const void* data, size_t count);
// Flushes the file's data to disk; a failure is DosWriteFault.
IoResult FlushFile(HostFile& file);
// The file's size in bytes.
IoResult FileSize(HostFile& file, int64_t& size);
// Closes the file (no-op when not open).
void CloseFile(HostFile& file);

// A lock on a whole file, shared by readers and exclusive for a writer: a
// record lock (fcntl; LockFileEx on Windows), which local file systems, NFS
// and Windows shares keep, released when the file is closed.
enum class LockKind { Shared, Exclusive };
// How long a lock is waited for before the run gives up (milliseconds).
extern int LockWaitLimit;
// Takes the lock, waiting while another program holds a conflicting one: a
// noted signal ends the wait and the run; a lock held past LockWaitLimit is
// DosLockViolation. A file system that keeps no locks goes on unlocked.
IoResult LockFile(HostFile& file, LockKind kind);

// Creates the named file with exactly these bytes and never over an existing
// file: they are written and flushed under a marked temporary name in the
// file's folder, then linked to the name (on Windows renamed to it, never
// over a file; an existing file of that name is DosAccessDenied and stays
// untouched), and the folder is flushed, so no reader ever sees the file
// part-written. Where the file system has no links, the file is created
// exclusively and written under its lock.
// A failure before the bytes are written is at createPlace, after it at writePlace.
IoResult CreateWholeFile(const char* dosName, size_t dosLength, const void* data, size_t count, uint32_t createPlace,
                         uint32_t writePlace);

// Files read whole by a host path of the caller's own (the viewer's list):
// opened, looked at and mapped read-only, or read into memory of the
// program's own where they cannot be mapped. On Windows no view of the file
// is mapped and once its bytes are read it is not held open either, so the
// list can be replaced while a sysop pages through it; a look at it then
// goes by its name while the name leads to it. A handle is the host's own
// number for the file (-1: none).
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
// that grows as it fills, read-only once read. Returns no failure and the
// bytes, their count and the room they take (nothing kept for an empty file),
// a TooLarge failure when the file holds more than limit bytes, or another.
HostError ReadViewedFileToEnd(int handle, int64_t limit, const uint8_t*& bytes, int64_t& size, int64_t& room);
// Lets the system take the pages wholly inside [begin, end) of a mapping out
// of memory: a later read brings them back from the file. Memory of the
// viewer's own (a file read to its end) is never given to it.
void ForgetViewedPages(const uint8_t* begin, const uint8_t* end);
// Gives back a mapping, or the memory a read to the end took: room bytes at bytes.
void ReleaseViewedBytes(const uint8_t* bytes, int64_t room);

// A read-only file read through one large buffer; records are positioned to
// explicitly but cost no system call while they fall in the buffer.
// The small fields ahead of the file's path: a run touches the pages of
// what it uses and of no path's unused end (the same in ReplaceFile).
struct ReadBuffer {
  int64_t Size = 0;       // file size when last asked
  int64_t Position = 0;   // byte position of the next read
  int64_t Start = 0;      // file offset of Data[0]
  size_t Count = 0;       // valid bytes in Data
  HostFile File;
  // Aligned to a cache line: the kernel copies into a misaligned buffer
  // several times slower. (A page's alignment reads no faster, and would make
  // the records that hold a buffer start pages of their own.)
  alignas(64) uint8_t Data[1 << 17];
};

// Opens a file for buffered reading.
IoResult OpenReadBuffer(const char* dosName, size_t dosLength, ReadBuffer& buffer);
// True when the position is at or beyond the file's size in bytes.
bool ReadBufferAtEnd(ReadBuffer& buffer);
// Points bytes at the count bytes at offset, straight from the buffer (valid
// until the next read), and moves the position behind them; DosReadFault (and
// nullptr) when fewer than count bytes are there. count is at most the
// buffer's size.
IoResult ReadBufferView(ReadBuffer& buffer, int64_t offset, size_t count, const uint8_t*& bytes);
// Points records at the whole records of recordSize bytes from offset on that
// lie in the buffer and start before the file's size as last asked, straight
// from the buffer (valid until the next read): at least one, the buffer
// refilled from offset as ReadBufferView does when the first is not there.
// count is their number; the position moves behind the last. DosReadFault
// (and nullptr) when not even the first is there.
IoResult ReadBufferRecords(ReadBuffer& buffer, int64_t offset, size_t recordSize, size_t& count,
                           const uint8_t*& records);
// Closes the buffered file.
void CloseReadBuffer(ReadBuffer& buffer);

// A file written beside its target and renamed over it only when complete,
// so the target is never seen half-written. The new file is unnamed
// (O_TMPFILE) until the commit gives it a temporary name and renames that over
// the target; where the file system has no unnamed files it gets a temporary
// name (".NAME.musterly-tmp-XXXXXX") at once. Either way the file is locked (flock) while
// the run lives, and a temporary of the same target whose lock is free is left
// from a run that died: the next run removes it. On Windows the new file has
// its temporary name from the start and is held open, shared for nothing but
// reading and deleting, while the run lives; one that nobody holds open is
// left from a run that died.
struct ReplaceFile {
  SystemHandle Folder;  // the target's folder, held while the new file is made in it
  SystemHandle Hold;    // a second handle that keeps the new file marked live while File closes
  bool Named = false;   // the new file has a temporary name in the folder
  // What the finished file takes over from the old one (its permissions,
  // owner and group, or its attributes): the platform's own, opaque here.
  alignas(8) unsigned char Marks[16] = {};
  FileIdentity OldIdentity = {};  // the old file as the replacement began
  bool OldKnown = false;          // there was one, and OldIdentity tells it
  size_t Count = 0;       // bytes waiting in Data
  int64_t Written = 0;    // bytes already in the file
  char TargetName[256] = {};  // its name in its folder
  char TempName[256] = {};    // the temporary name, when Named
  HostFile File;              // its Path: the final target, symbolic links followed
  char FolderPath[HostPathCapacity] = {};  // the target's folder
  alignas(64) uint8_t Data[1 << 16];  // aligned as the read buffer's
};

// Starts a replacement of the named file. A symbolic link is followed to its
// final target, each link owned by the caller or root (else denied, 5); the
// target is replaced in its own folder. An existing target that is not a
// regular file, is read-only, or is one of the inputs (same device and inode)
// is denied (5). The new file takes the old one's permission bits (never
// set-id or sticky), its owner and group when run by root, and its group when
// the caller belongs to that group. On Windows a link is followed to its
// final target as the system resolves it, the read-only attribute denies (5),
// and the new file takes the old one's attributes (its folder's permissions,
// as any new file). The temporary file is removed by EndProgram unless committed.
IoResult BeginReplace(const char* dosName, size_t dosLength, ReplaceFile& file, const FileIdentity* inputs = nullptr,
                 size_t inputCount = 0);
// Appends bytes through the buffer (DosWriteFault when it cannot).
IoResult AppendReplace(ReplaceFile& file, const void* data, size_t count);
// Points room at space for up to count bytes (at most the buffer's size) at the
// end of the buffer, written out first when it is short of room; the caller
// fills what it needs and confirms it with ConfirmReplace. nullptr on failure.
IoResult ReserveReplace(ReplaceFile& file, size_t count, uint8_t*& room);
// Appends the first count bytes of the room ReserveReplace gave.
inline void ConfirmReplace(ReplaceFile& file, size_t count) { file.Count += count; }
// The end of the room ReserveReplace gives: all of it may be filled before
// ConfirmReplace, so a run of lines needs one reservation while they fit.
inline uint8_t* ReplaceRoomEnd(ReplaceFile& file) { return file.Data + sizeof file.Data; }
// Writes out the buffer, flushes to disk, sets owner and mode, and renames
// over the target with the signals held back: a signal noted before the
// rename ends the run with the old target in place; once renamed, the outcome
// is settled. On Windows the rename is written through to the disk, and a
// target another program holds open (Windows replaces no open file, even
// one shared for deleting) is waited for within LockWaitLimit (another run
// renaming its own list over it holds it for a moment), then a sharing
// violation (32), the old file kept whole.
IoResult CommitReplace(ReplaceFile& file);
// Removes the temporary file; safe to call twice and from EndProgram.
void AbandonReplace(ReplaceFile& file);
// Commits the replacement of a file the caller holds open and locked (held)
// and closes held. Where the system renames over an open file (POSIX) the
// rename is made under held's lock, so nobody who waits for that lock acts
// before the new file has its name; where it does not (Windows), the new
// file is written and flushed under the lock and held is closed just before
// the rename.
IoResult CommitReplaceHeld(ReplaceFile& file, HostFile& held);

// Registers a step that EndProgram runs (last registered first).
void AddExitStep(void (*step)());
// Removes a registered step.
void RemoveExitStep(void (*step)());
// Ends the program: runs the exit steps once, then the end hook (normally exit).
[[noreturn]] void EndProgram(int code);
// Called by an exit step whose own work failed (the terminal's modes not put
// back): a run that was to end with 0 ends with code instead.
void FailEnd(int code);
// Replaces what EndProgram does after its steps (tests throw instead of exiting).
void SetEndHook(void (*hook)(int code));

// Where the run-time error report is written; the console installs its own.
struct ReportWriter {
  void (*WriteText)(const char* text, size_t length);
  void (*WriteLineEnd)();
};
// Installs the report writer (nullptr restores the plain standard-output one).
void SetReportWriter(const ReportWriter* writer);
// Formats "Runtime error NNN at SSSS:OOOO." into text (no line end); returns its length.
size_t FormatRuntimeError(int number, uint32_t place, char (&text)[40]);
// Writes the run-time error report and ends the program with the error number.
[[noreturn]] void ReportRuntimeError(int number, uint32_t place);
// Reports and ends when the result is a failure, at the place the caller named
// in it or, for a host result, at the place given here.
inline void EndIfFailed(IoResult result) {
  if (Failed(result)) ReportRuntimeError(result.Error, result.Place);
}
inline void EndIfFailed(IoResult result, uint32_t place) { EndIfFailed(AtPlace(result, place)); }
