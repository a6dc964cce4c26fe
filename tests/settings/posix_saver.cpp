// The other processes on a POSIX system: forks that use the host as the
// programs do, telling the test through a pipe when they hold the file.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "hostfaults.h"
#include "settings.h"
#include "slowsaver.h"

namespace {

int ReadyPipe = -1;
int HoldMs = 0;

void TellAndHold() {
  if (write(ReadyPipe, "x", 1) != 1) _exit(2);
  usleep(static_cast<useconds_t>(HoldMs) * 1000);
}

// Forks; the child runs work (which holds through TellAndHold) and ends with its
// result. Returns the child once it holds.
intptr_t Start(int holdMs, int (*work)(const void*), const void* argument) {
  int ready[2];
  if (pipe(ready) != 0) return 0;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    ReadyPipe = ready[1];
    HoldMs = holdMs;
    _exit(work(argument));
  }
  close(ready[1]);
  char byte;
  const bool held = pid > 0 && read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  return held ? pid : 0;
}

int Save(const void* record) {
  SettingsRecord settings;
  std::memcpy(&settings, record, sizeof settings);
  ClearFault();
  FaultDueHook = TellAndHold;
  InjectFault(CallFlush, 1, 0, 0);
  return SaveSettings("MUSTERLY.CFG", settings).Error;
}

int Hold(const void* kind) {
  HostFile file;
  if (Failed(OpenForReadWrite("MUSTERLY.CFG", 12, file))) return 1;
  if (Failed(LockFile(file, *static_cast<const LockKind*>(kind)))) return 1;
  TellAndHold();
  CloseFile(file);
  return 0;
}

}  // namespace

SlowSaver::SlowSaver(const std::string& record, int holdMs) {
  if (record.size() == sizeof(SettingsRecord)) Process = Start(holdMs, Save, record.data());
}

LockHolder::LockHolder(LockKind kind, int holdMs) { Process = Start(holdMs, Hold, &kind); }

int OtherProcess::Wait() {
  int status = -1;
  if (Process != 0) waitpid(static_cast<pid_t>(Process), &status, 0);
  Process = 0;
  return status;
}
