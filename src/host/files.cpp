// Opening, reading and writing host files with DOS error numbers, the same
// rules on every system over the platform's one-step primitives.
#include "host.h"
#include "platform.h"
#include "reading.h"
#include "seen.h"

namespace {

// What stands in a file's place when it is not a regular file.
const char* KindWords(EntryKind kind) {
  switch (kind) {
    case EntryKind::Folder: return "a folder";
    case EntryKind::Fifo: return "a FIFO";
    case EntryKind::Device: return "a device";
    case EntryKind::Socket: return "a socket";
    default: return "not a regular file";
  }
}

// Something other than a file where one is named: no matter of permissions.
IoResult NotAFile(const HostFile& file, EntryKind kind) {
  const IoResult result = RecordFileFailure(file, DosAccessDenied, "%s is in the file's place", KindWords(kind));
  HintFailure("correct the name, or move what stands there away");
  return result;
}

// Opens without waiting (a FIFO would wait for a writer) and keeps the file
// only when it is a regular one.
IoResult OpenMapped(HostFile& file, SysAccess access) {
  SysError error;
  while (!SysOpen(file.Path, access, file.Handle, error)) {
    if (IsKind(error, SysErrorKind::Interrupted)) {
      EndIfSignalNoted();
      continue;
    }
    EntryFacts there;
    SysError ignored;
    if (OpenRefusesFolders && SysLookAtPath(file.Path, true, there, ignored) && there.Kind == EntryKind::Folder) {
      return NotAFile(file, EntryKind::Folder);
    }
    if (access == SysAccess::CreateNew && IsKind(error, SysErrorKind::Exists)) {
      return RecordFileFailure(file, DosAccessDenied, "a file of this name exists already; it is left as it is");
    }
    return RecordFileFailure(file, DosErrorOf(error, false), "%s", ReasonOf(error));
  }
  EntryFacts facts;
  if (!SysLookAtOpen(file.Handle, facts, error)) {
    SysError ignored;
    SysClose(file.Handle, ignored);
    return RecordFileFailure(file, DosErrorOf(error, false), "telling what it is: %s", ReasonOf(error));
  }
  if (facts.Kind != EntryKind::Regular) {
    SysClose(file.Handle, error);
    return NotAFile(file, facts.Kind);
  }
  // An open file that cannot be identified cannot be told apart from the
  // list: a check that cannot decide refuses.
  if (!facts.Identified) {
    SysClose(file.Handle, error);
    return RecordFileFailure(file, DosGeneralFailure, "telling what it is: it cannot be identified");
  }
  file.Identity = facts.Identity;
  file.SizeTold = facts.Size >= 0;
  file.SizeAtOpen = facts.Size;
  return IoOk;
}

// An existing file that may not be opened for writing: not a regular file,
// or read-only (the lookup may have seen it already).
IoResult CheckWritable(const HostFile& file, const SeenEntry& seen) {
  EntryFacts facts;
  SysError error;
  if (!LookAtSeenPath(file.Path, seen, facts, error)) return IoOk;
  if (facts.Kind == EntryKind::None) return IoOk;
  if (facts.Kind != EntryKind::Regular) return NotAFile(file, facts.Kind);
  if (facts.ReadOnly) {
    const IoResult result = RecordFileFailure(file, DosAccessDenied, "%s", ReadOnlyReason);
    HintFailure("%s, or let it be", MakeWritableHint);
    return result;
  }
  return IoOk;
}

}  // namespace

IoResult OpenFile(const char* dosName, size_t dosLength, OpenMode mode, HostFile& file) {
  NameFile(file, dosName, dosLength);
  SeenEntry seen;
  IoResult result = MapDosNameSeen(dosName, dosLength, mode == OpenMode::Create, file.Path, seen);
  if (Failed(result)) return result;
  if (mode == OpenMode::Read) return OpenMapped(file, SysAccess::Read);
  result = CheckWritable(file, seen);
  if (Failed(result)) return result;
  // A file is never created over an existing one, nor ever truncated.
  return OpenMapped(file, mode == OpenMode::Create ? SysAccess::CreateNew : SysAccess::ReadWrite);
}

bool ReadAvailable(HostFile& file, int64_t offset, uint8_t* data, size_t count, size_t& got, const char*& reason) {
  got = 0;
  while (got < count) {
    size_t read = 0;
    SysError error;
    if (!SysReadAt(file.Handle, offset + static_cast<int64_t>(got), data + got, count - got, read, error)) {
      if (IsKind(error, SysErrorKind::Interrupted)) {
        EndIfSignalNoted();
        continue;
      }
      reason = ReasonOf(error);
      return false;
    }
    if (read == 0) break;
    got += read;
  }
  if (EventsOnlyNoted) EndIfSignalNoted();
  return true;
}

IoResult ReadAt(HostFile& file, int64_t offset, void* data, size_t count) {
  size_t got = 0;
  const char* reason = "";
  if (!ReadAvailable(file, offset, static_cast<uint8_t*>(data), count, got, reason)) {
    return RecordFileFailure(file, DosReadFault, "reading: %s", reason);
  }
  if (got < count) return RecordShortRead(file, offset, count, got);
  return IoOk;
}

namespace {

// Writes all of count bytes at offset, a piece at a time.
IoResult WriteFrom(HostFile& file, int64_t offset, const uint8_t* bytes, size_t count) {
  size_t done = 0;
  while (done < count) {
    size_t put = 0;
    SysError error;
    const int64_t at = offset + static_cast<int64_t>(done);
    const bool written = SysWriteAt(file.Handle, at, bytes + done, count - done, put, error);
    if (!written && IsKind(error, SysErrorKind::Interrupted)) {
      EndIfSignalNoted();
      continue;
    }
    if (!written) return RecordFileFailure(file, DosWriteFault, "writing: %s", ReasonOf(error));
    if (put == 0) return RecordFileFailure(file, DosWriteFault, "writing: nothing was written");
    done += put;
  }
  if (EventsOnlyNoted) EndIfSignalNoted();
  return IoOk;
}

}  // namespace

IoResult WriteAt(HostFile& file, int64_t offset, const void* data, size_t count) {
  return WriteFrom(file, offset, static_cast<const uint8_t*>(data), count);
}

IoResult FileSize(HostFile& file, int64_t& size) {
  SysError error;
  if (!SysSize(file.Handle, size, error)) return RecordFileFailure(file, DosReadFault, "%s", ReasonOf(error));
  return IoOk;
}

IoResult FlushFile(HostFile& file) {
  SysError error;
  while (!SysFlush(file.Handle, error)) {
    if (!IsKind(error, SysErrorKind::Interrupted)) {
      return RecordFileFailure(file, DosWriteFault, "flushing to disk: %s", ReasonOf(error));
    }
    EndIfSignalNoted();
  }
  return IoOk;
}

void CloseFile(HostFile& file) {
  SysError ignored;
  if (file.Handle.Open) SysClose(file.Handle, ignored);
}
