#include "host/error_codes.h"

#include <cerrno>

namespace veldrask::host {
namespace {

struct ErrnoEntry {
  int errno_value;
  DosCondition condition;
};

// errno -> DOS condition.
//
//   ENOENT                        file not found (2)
//   ENOTDIR, ENAMETOOLONG, ELOOP  path not found (3): a part of the path is
//                                 missing, not a folder, or cannot be followed
//   EMFILE, ENFILE                too many open files (4)
//   EACCES, EPERM, EISDIR         access denied (5)
//   ETXTBSY, EBUSY                access denied, extended: sharing violation (32)
//   EAGAIN                        access denied, extended: lock violation (33)
//                                 (a mandatory lock held by another process)
//   ENOSPC, EDQUOT                access denied, extended: no room for a
//                                 directory entry (82) when a file is made;
//                                 on a write, a disk that took fewer bytes
//                                 than asked
//   EFBIG                         access denied; on a write, fewer bytes taken
//   EEXIST                        file exists (80)
//   ENOMEM                        insufficient memory (8)
//   EBADF                         invalid handle (6)
//   EINVAL                        invalid function (1)
//   EROFS                         critical: write-protected medium (0)
//   ENXIO, ENODEV                 critical: unit not recognised (1)
//   ENOMEDIUM                     critical: drive not ready (2)
//   EMEDIUMTYPE                   critical: medium not recognised (7)
//   EIO                           critical: general failure (0Ch)
//   anything else                 general failure (31), not critical
//
// EINTR never gets here: the host calls repeat an interrupted call.
constexpr ErrnoEntry kErrnoTable[] = {
    {ENOENT, {dos::kFileNotFound, dos::kFileNotFound, critical::kNone, false}},
    {ENOTDIR, {dos::kPathNotFound, dos::kPathNotFound, critical::kNone, false}},
    {ENAMETOOLONG, {dos::kPathNotFound, dos::kPathNotFound, critical::kNone, false}},
    {ELOOP, {dos::kPathNotFound, dos::kPathNotFound, critical::kNone, false}},
    {EMFILE, {dos::kTooManyOpenFiles, dos::kTooManyOpenFiles, critical::kNone, false}},
    {ENFILE, {dos::kTooManyOpenFiles, dos::kTooManyOpenFiles, critical::kNone, false}},
    {EACCES, {dos::kAccessDenied, dos::kAccessDenied, critical::kNone, false}},
    {EPERM, {dos::kAccessDenied, dos::kAccessDenied, critical::kNone, false}},
    {EISDIR, {dos::kAccessDenied, dos::kAccessDenied, critical::kNone, false}},
    {ETXTBSY, {dos::kAccessDenied, dos::kSharingViolation, critical::kNone, false}},
    {EBUSY, {dos::kAccessDenied, dos::kSharingViolation, critical::kNone, false}},
    {EAGAIN, {dos::kAccessDenied, dos::kLockViolation, critical::kNone, false}},
    {ENOSPC, {dos::kAccessDenied, dos::kCannotMakeDirectoryEntry, critical::kNone, true}},
    {EDQUOT, {dos::kAccessDenied, dos::kCannotMakeDirectoryEntry, critical::kNone, true}},
    {EFBIG, {dos::kAccessDenied, dos::kAccessDenied, critical::kNone, true}},
    {EEXIST, {dos::kFileExists, dos::kFileExists, critical::kNone, false}},
    {ENOMEM, {dos::kInsufficientMemory, dos::kInsufficientMemory, critical::kNone, false}},
    {EBADF, {dos::kInvalidHandle, dos::kInvalidHandle, critical::kNone, false}},
    {EINVAL, {dos::kInvalidFunction, dos::kInvalidFunction, critical::kNone, false}},
    {EROFS, {dos::kAccessDenied, dos::kGeneralFailure, critical::kWriteProtected, false}},
    {ENXIO, {dos::kAccessDenied, dos::kGeneralFailure, critical::kUnknownUnit, false}},
    {ENODEV, {dos::kAccessDenied, dos::kGeneralFailure, critical::kUnknownUnit, false}},
    {ENOMEDIUM, {dos::kAccessDenied, dos::kGeneralFailure, critical::kDriveNotReady, false}},
    {EMEDIUMTYPE, {dos::kAccessDenied, dos::kGeneralFailure, critical::kUnknownMedia, false}},
    {EIO, {dos::kAccessDenied, dos::kGeneralFailure, critical::kGeneralFailure, false}},
};

}  // namespace

DosCondition dos_condition(int errno_value) {
  for (const ErrnoEntry& entry : kErrnoTable) {
    if (entry.errno_value == errno_value) return entry.condition;
  }
  return DosCondition{};
}

}  // namespace veldrask::host
