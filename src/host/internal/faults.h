// The host's side of the fault seam, and the one table of the calls that
// destroy. Inside the host only; tests arm faults through testing/hostfaults.h.
#pragma once

#include "hostfaults.h"

// Every call that removes, truncates, renames over or rewrites a file, once,
// with what it touches and why it may. Nothing else the host does destroys a
// byte, and it never opens a file with truncation; outside the host only
// musterly-sample --force writes over a board's files (CreateBoardFile,
// docs/destructive-calls.md).
struct DestructiveCall {
  HostCall Call;
  const char* Operation;
  const char* Touches;
  const char* Reason;
};
constexpr DestructiveCall DestructiveCalls[] = {
    {CallRename, "renameat, MoveFileExW", "the list file (ListPath + OutputFile)",
     "musterly replaces it whole with the new list it has just written and flushed"},
    {CallRemoveOwn, "unlinkat, DeleteFileW", "this run's own marked temporary",
     "a run that ends before its commit, or a new MUSTERLY.CFG once linked, leaves nothing behind"},
    {CallRemoveDead, "unlinkat, delete on close", "a marked temporary of the same target, owned by the caller, unlocked",
     "a run that was killed left it; the lock shows no run holds it"},
    {CallRewrite, "pwrite, WriteFile", "the first 87 bytes of MUSTERLY.CFG", "the sysop saved the settings with Q"},
};

// Counts a call of a routed entry: true (with the system's error set) when
// the armed fault is due now. Only entries a test armed are routed here.
bool TakeFault(HostCall call);

// The table of system calls a platform routes through the seam: Live is the
// table its primitives call through, System the system's own functions.
// FailedResult<R>() is what a failed call of that result type returns
// (-1, nullptr, FALSE, INVALID_HANDLE_VALUE), each platform's own.
template <typename R>
R FailedResult();

template <typename Table, Table& Live, const Table& System, HostCall Call, auto Member>
struct FaultRoute;
template <typename Table, Table& Live, const Table& System, HostCall Call, typename R, typename... A,
          R (*Table::*Member)(A...)>
struct FaultRoute<Table, Live, System, Call, Member> {
  static R Faulting(A... arguments) {
    if (TakeFault(Call)) return FailedResult<R>();
    return (System.*Member)(arguments...);
  }
  static void Route(bool throughFaults) { Live.*Member = throughFaults ? Faulting : System.*Member; }
};
// One entry of the table with the host call whose role it plays.
struct CallRoute {
  HostCall Call;
  void (*Route)(bool throughFaults);
};
