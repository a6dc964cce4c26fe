// DOS error numbers from the C library's errno numbers, which every platform's
// back end speaks (the Windows one turns its own numbers into them first).
#include <cerrno>

#include "host.h"

DosError DosErrorFromErrno(int err, bool missingIsPath) {
  switch (err) {
    case 0:
      return DosOk;
    case ENOENT:
      return missingIsPath ? DosPathNotFound : DosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return DosPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    case ENOMEM:
      return DosNotEnoughMemory;
    case EIO:
    case EOVERFLOW:
      return DosGeneralFailure;
    case EAGAIN:
    case EBUSY:
      return DosSharingViolation;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:  // a quota is a full disk to the run (Windows says so itself)
#endif
    case EFBIG:
      return DosWriteFault;
    default:  // EACCES, EPERM, EROFS, EISDIR, ETXTBSY and the rest: refused
      return DosAccessDenied;
  }
}
