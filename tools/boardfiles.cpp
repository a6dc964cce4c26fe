// The sample board's files, above the platforms: how a file is begun (a new
// name, or a temporary one beside it to be renamed over the name), written,
// finished and abandoned, and what an ending signal removes.
#include "boardfiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "internal/boardplatform.h"

namespace {

// The file an ending signal removes.
BoardFile* volatile Current = nullptr;

// Holds the ending signals back while a step and its record are made one.
int HoldDepth = 0;
// Depth is counted because these holds nest: FinishBoardFile keeps one while it calls
// AbandonBoardFile, which takes its own. Only the outermost hold blocks and releases, so leaving
// the inner one doesn't let a signal in early.
struct SignalHold {
  SignalHold() {
    if (HoldDepth++ == 0) HoldEndingSignals();
  }
  ~SignalHold() {
    if (--HoldDepth == 0) ReleaseEndingSignals();
  }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
};

const char* WrittenName(const BoardFile& file) { return file.Replacing ? file.Temporary : file.Name; }

// Runs inside the signal handler, so it makes only the two calls allowed there. Fd may already be
// -1 while Made is still true, between the close and the rename; the temporary is then still
// removed.
void OnEnding() {
  BoardFile* file = Current;
  if (file == nullptr || !file->Made) return;
  if (file->Fd >= 0) CloseBoardBytes(file->Fd);
  RemoveBoardName(file->Folder, WrittenName(*file));
}

struct Listing {
  void (*Each)(const char* name, void* context);
  void* Context;
};

void SkipDots(const char* name, void* context) {
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return;
  const Listing& listing = *static_cast<Listing*>(context);
  listing.Each(name, listing.Context);
}

}  // namespace

bool ListBoardFolder(int folder, void (*each)(const char* name, void* context), void* context) {
  Listing listing{each, context};
  return ListBoardNames(folder, SkipDots, &listing);
}

bool BeginBoardFile(int folder, const char* name, bool replace, BoardFile& file) {
  file = BoardFile{};
  file.Folder = folder;
  file.Replacing = replace;
  std::snprintf(file.Name, sizeof file.Name, "%s", name);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    if (replace) {
      // For name A.MSG, process 812 and the first attempt this gives .A.MSG.musterly-sample-812-0.
      std::snprintf(file.Temporary, sizeof file.Temporary, ".%s.musterly-sample-%lu-%u", name, BoardProcessId(),
                    attempt);
    }
    // Creating the file and setting Made must be one step: a signal between them would leave a
    // file that OnEnding doesn't know to remove.
    SignalHold hold;
    file.Fd = CreateBoardName(folder, WrittenName(file));
    if (file.Fd >= 0) {
      file.Made = true;
      return true;
    }
    // Only a taken temporary name is worth another attempt; without replace, EEXIST is the
    // caller's answer.
    if (!replace || errno != EEXIST) return false;
  }
  return false;
}

bool WriteBoardFile(BoardFile& file, const void* data, size_t count) {
  const char* bytes = static_cast<const char*>(data);
  while (count > 0) {
    const long put = WriteBoardBytes(file.Fd, bytes, count);
    if (put < 0 && errno == EINTR) continue;
    // A write of 0 bytes sets no errno, so EIO is given; otherwise the loop could go on forever.
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    bytes += put;
    count -= static_cast<size_t>(put);
  }
  return true;
}

bool FinishBoardFile(BoardFile& file) {
  const bool flushed = FlushBoardBytes(file.Fd);
  const int err = errno;
  const bool closed = CloseBoardBytes(file.Fd);
  file.Fd = -1;
  if (!flushed || !closed) {
    // The flush came first, so its error is the one reported; closing may have changed errno
    // since.
    const int kept = flushed ? errno : err;
    AbandonBoardFile(file);
    errno = kept;
    return false;
  }
  // The bytes already stand under their final name. Clearing Made gives the file up, so a later
  // abandon or signal leaves it in place.
  if (!file.Replacing) {
    file.Made = false;
    return true;
  }
  SignalHold hold;
  if (!RenameBoardName(file.Folder, file.Temporary, file.Name)) {
    const int kept = errno;
    AbandonBoardFile(file);
    errno = kept;
    return false;
  }
  file.Made = false;
  return true;
}

// Does nothing to a file already finished, whose Fd is -1 and Made false. It may change errno, so
// FinishBoardFile saves it around the call.
void AbandonBoardFile(BoardFile& file) {
  SignalHold hold;
  if (file.Fd >= 0) CloseBoardBytes(file.Fd);
  file.Fd = -1;
  if (file.Made) RemoveBoardName(file.Folder, WrittenName(file));
  file.Made = false;
}

void RemoveOnSignal(BoardFile* file) {
  // Set before the handler is installed. Later calls change only this pointer, as the handler is
  // installed once.
  Current = file;
  CatchEndingSignals(OnEnding);
}
