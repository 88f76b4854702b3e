#include "host/windows/win32_faults.h"

#include <windows.h>

namespace veldrask::host::windows {
namespace {

// Not named by every SDK's headers.
constexpr DWORD kErrorDiskQuotaExceeded = 1295;

struct Win32Entry {
  DWORD error;
  Fault fault;
};

// Win32 error -> fault, one row per code.
constexpr Win32Entry kWin32Table[] = {
    {ERROR_FILE_NOT_FOUND, Fault::kNotFound},             // no entry of that name
    {ERROR_PATH_NOT_FOUND, Fault::kPathNotFound},         // a folder on the way is missing
    {ERROR_INVALID_NAME, Fault::kPathNotFound},           // a character no name may hold
    {ERROR_BAD_PATHNAME, Fault::kPathNotFound},           // a path of a form the system refuses
    {ERROR_FILENAME_EXCED_RANGE, Fault::kPathNotFound},   // a name or path too long
    {ERROR_DIRECTORY, Fault::kPathNotFound},              // a file where a folder was wanted
    {ERROR_BAD_NETPATH, Fault::kPathNotFound},            // a network server that is not there
    {ERROR_BAD_NET_NAME, Fault::kPathNotFound},           // a network share that is not there
    {ERROR_TOO_MANY_OPEN_FILES, Fault::kTooManyOpen},     // no handle left
    {ERROR_ACCESS_DENIED, Fault::kAccessDenied},          // no permission; a folder opened as a file
    {ERROR_CANT_ACCESS_FILE, Fault::kAccessDenied},       // an entry the system cannot open
    {ERROR_DELETE_PENDING, Fault::kAccessDenied},         // a file being deleted
    {ERROR_SHARING_VIOLATION, Fault::kSharingViolation},  // open elsewhere in a mode that excludes ours
    {ERROR_LOCK_VIOLATION, Fault::kLockViolation},        // a locked range of the file
    {ERROR_DISK_FULL, Fault::kNoSpace},                   // the disk is full
    {ERROR_HANDLE_DISK_FULL, Fault::kNoSpace},            // the same, from a write
    {kErrorDiskQuotaExceeded, Fault::kNoSpace},           // the user's quota is used up
    {ERROR_FILE_TOO_LARGE, Fault::kTooLarge},             // past the size the volume allows
    {ERROR_FILE_EXISTS, Fault::kExists},                  // CREATE_NEW on an existing file
    {ERROR_ALREADY_EXISTS, Fault::kExists},               // the same, from other calls
    {ERROR_NOT_ENOUGH_MEMORY, Fault::kNoMemory},          // no memory for the call
    {ERROR_OUTOFMEMORY, Fault::kNoMemory},                // the same
    {ERROR_INVALID_HANDLE, Fault::kBadHandle},            // a handle that is not open
    {ERROR_INVALID_PARAMETER, Fault::kInvalid},           // an argument the system refuses
    {ERROR_NOT_SUPPORTED, Fault::kInvalid},               // a call the device does not do
    {ERROR_WRITE_PROTECT, Fault::kWriteProtected},        // a write-protected medium
    {ERROR_NOT_READY, Fault::kNotReady},                  // no medium in the drive
    {ERROR_NO_MEDIA_IN_DRIVE, Fault::kNotReady},          // the same
    {ERROR_INVALID_DRIVE, Fault::kNoDevice},              // a drive letter that is not there
    {ERROR_BAD_UNIT, Fault::kNoDevice},                   // a unit the system does not know
    {ERROR_DEV_NOT_EXIST, Fault::kNoDevice},              // a device that went away
    {ERROR_BAD_DEVICE, Fault::kNoDevice},                 // a device name that is no device
    {ERROR_NOT_DOS_DISK, Fault::kUnknownMedia},           // a disk of a format the system cannot read
    {ERROR_UNRECOGNIZED_MEDIA, Fault::kUnknownMedia},     // the same
    {ERROR_SECTOR_NOT_FOUND, Fault::kUnknownMedia},       // sectors the drive cannot find on the medium
    {ERROR_CRC, Fault::kIoError},                         // data that fails its check
    {ERROR_SEEK, Fault::kIoError},                        // the drive cannot find the track
    {ERROR_WRITE_FAULT, Fault::kIoError},                 // the device failed on a write
    {ERROR_READ_FAULT, Fault::kIoError},                  // the device failed on a read
    {ERROR_GEN_FAILURE, Fault::kIoError},                 // a device that does not work
    {ERROR_IO_DEVICE, Fault::kIoError},                   // the device failed
};

}  // namespace

Fault fault_of_win32_error(unsigned long error) {
  for (const Win32Entry& entry : kWin32Table) {
    if (entry.error == error) return entry.fault;
  }
  return Fault::kOther;
}

Fault last_fault() { return fault_of_win32_error(GetLastError()); }

}  // namespace veldrask::host::windows
