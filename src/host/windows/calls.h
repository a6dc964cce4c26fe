// The Windows host's one table of system calls: every primitive of this
// folder calls the system through it, and the fault seam replaces its
// entries (each a role of a host call, internal/faults.h). Included through
// windowsfiles.h, after windows.h.
#pragma once

struct WindowsCalls {
  HANDLE(WINAPI* Open)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);    // CallOpen
  HANDLE(WINAPI* Create)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);  // CallCreate
  HANDLE(WINAPI* OpenOther)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
  BOOL(WINAPI* Read)(HANDLE, LPVOID, DWORD, LPDWORD, LPOVERLAPPED);
  BOOL(WINAPI* Write)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);    // CallWrite
  BOOL(WINAPI* Rewrite)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);  // CallRewrite
  BOOL(WINAPI* Flush)(HANDLE);                                           // CallFlush
  BOOL(WINAPI* FlushFolder)(HANDLE);                                     // CallFlushFolder
  BOOL(WINAPI* Size)(HANDLE, PLARGE_INTEGER);
  DWORD(WINAPI* Type)(HANDLE);
  BOOL(WINAPI* Information)(HANDLE, LPBY_HANDLE_FILE_INFORMATION);
  DWORD(WINAPI* Attributes)(LPCWSTR);
  DWORD(WINAPI* LookupAttributes)(LPCWSTR);                              // CallLookup: a component's look
  DWORD(WINAPI* IdentifyAttributes)(LPCWSTR);                            // CallIdentify: what a named file is
  BOOL(WINAPI* SetAttributes)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);  // CallSetPermissions
  BOOL(WINAPI* Dispose)(HANDLE, FILE_INFO_BY_HANDLE_CLASS, LPVOID, DWORD);        // CallRemoveDead
  BOOL(WINAPI* CloseNew)(HANDLE);                                        // CallClose: the new list's close
  BOOL(WINAPI* Close)(HANDLE);
  BOOL(WINAPI* Name)(LPCWSTR, LPCWSTR, DWORD);                           // CallName: never over a file
  BOOL(WINAPI* Rename)(LPCWSTR, LPCWSTR, DWORD);                         // CallRename: over the old list
  BOOL(WINAPI* RemoveOwn)(LPCWSTR);                                      // CallRemoveOwn
  BOOL(WINAPI* Lock)(HANDLE, DWORD, DWORD, DWORD, DWORD, LPOVERLAPPED);  // CallLock
  HANDLE(WINAPI* FindFirst)(LPCWSTR, LPWIN32_FIND_DATAW);
  BOOL(WINAPI* FindNext)(HANDLE, LPWIN32_FIND_DATAW);
  BOOL(WINAPI* FindEnd)(HANDLE);
  DWORD(WINAPI* FinalPath)(HANDLE, LPWSTR, DWORD, DWORD);
  BOOL(WINAPI* Security)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, DWORD, LPDWORD);
  DWORD(WINAPI* WorkingFolder)(DWORD, LPWSTR);
  BOOL(WINAPI* WriteStream)(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED);  // standard output and error
  LPVOID(WINAPI* Reserve)(LPVOID, SIZE_T, DWORD, DWORD);                // memory of a file read whole
  BOOL(WINAPI* Release)(LPVOID, SIZE_T, DWORD);
  BOOL(WINAPI* Seal)(LPVOID, SIZE_T, DWORD, PDWORD);
};
// The table the primitives call through.
extern WindowsCalls Sys;
