// The read guard as POSIX has it: a read of a mapping whose file was cut
// short under it raises SIGBUS, which the guard's handler turns into a jump
// out of the work, for the time of the work only.
#include <setjmp.h>
#include <signal.h>

#include <cstring>

#include "viewerplatform.h"

namespace {

// The POSIX back end's state: the jump out of a read that faulted.
struct ReadGuard {
  sigjmp_buf Jump;
  volatile sig_atomic_t Armed;
  const uint8_t* volatile Begin;  // the mapping being read
  const uint8_t* volatile End;
  struct sigaction Previous;      // the SIGBUS disposition outside the guard
};
ReadGuard Guard;

void OnMappingFault(int signal, siginfo_t* info, void*) {
  ReadGuard& guard = Guard;
  const uint8_t* at = static_cast<const uint8_t*>(info->si_addr);
  if (guard.Armed && info->si_code > 0 && at >= guard.Begin && at < guard.End) {
    guard.Armed = 0;
    siglongjmp(guard.Jump, 1);
  }
  // Not a read of the list: the disposition in force before takes it. A
  // fault happens again when the handler returns; a signal that was sent is
  // sent again, held until then.
  sigaction(signal, &guard.Previous, nullptr);
  if (info->si_code <= 0) raise(signal);
}

}  // namespace

bool RunGuarded(const uint8_t* begin, const uint8_t* end, void (*work)(void* context), void* context) {
  ReadGuard& guard = Guard;
  guard.Begin = begin;
  guard.End = end;
  struct sigaction ours;
  std::memset(&ours, 0, sizeof ours);
  ours.sa_sigaction = OnMappingFault;
  ours.sa_flags = SA_SIGINFO;
  sigemptyset(&ours.sa_mask);
  sigaction(SIGBUS, &ours, &guard.Previous);
  bool read = true;
  if (sigsetjmp(guard.Jump, 1) == 0) {
    guard.Armed = 1;
    work(context);
  } else {
    read = false;
  }
  guard.Armed = 0;
  sigaction(SIGBUS, &guard.Previous, nullptr);
  return read;
}
