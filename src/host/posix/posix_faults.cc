#include "host/posix/posix_faults.h"

#include <cerrno>

namespace veldrask::host::posix {
namespace {

struct ErrnoEntry {
  int errno_value;
  Fault fault;
};

// errno -> fault. EINTR never gets here: the host's calls repeat an
// interrupted call.
constexpr ErrnoEntry kErrnoTable[] = {
    {ENOENT, Fault::kNotFound},
    // A part of the path is missing, not a folder, or cannot be followed.
    {ENOTDIR, Fault::kPathNotFound},
    {ENAMETOOLONG, Fault::kPathNotFound},
    {ELOOP, Fault::kPathNotFound},
    {EMFILE, Fault::kTooManyOpen},
    {ENFILE, Fault::kTooManyOpen},
    {EACCES, Fault::kAccessDenied},
    {EPERM, Fault::kAccessDenied},
    {EISDIR, Fault::kAccessDenied},
    {ETXTBSY, Fault::kSharingViolation},
    {EBUSY, Fault::kSharingViolation},
    // A mandatory lock held by another process.
    {EAGAIN, Fault::kLockViolation},
    {ENOSPC, Fault::kNoSpace},
    {EDQUOT, Fault::kNoSpace},
    {EFBIG, Fault::kTooLarge},
    {EEXIST, Fault::kExists},
    {ENOMEM, Fault::kNoMemory},
    {EBADF, Fault::kBadHandle},
    {EINVAL, Fault::kInvalid},
    {EROFS, Fault::kWriteProtected},
    {ENXIO, Fault::kNoDevice},
    {ENODEV, Fault::kNoDevice},
    {ENOMEDIUM, Fault::kNotReady},
    {EMEDIUMTYPE, Fault::kUnknownMedia},
    {EIO, Fault::kIoError},
};

}  // namespace

Fault fault_from_errno(int errno_value) {
  for (const ErrnoEntry& entry : kErrnoTable) {
    if (entry.errno_value == errno_value) return entry.fault;
  }
  return Fault::kOther;
}

}  // namespace veldrask::host::posix
