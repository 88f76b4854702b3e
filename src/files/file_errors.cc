#include "files/file_errors.h"

#include <array>
#include <iterator>

namespace veldrask::files {
namespace {

using host::Fault;

constexpr std::size_t kSteps = static_cast<std::size_t>(FileStep::kCurrentDirectory) + 1;

struct FaultRow {
  Fault fault;
  // The error at each step, in the order of FileStep.
  std::array<ErrorNumber, kSteps> errors;
};

// Fault x step -> numbered error. The table writes the numbers short:
constexpr ErrorNumber e53 = err::kFileNotFound;
constexpr ErrorNumber e57 = err::kDeviceIoError;
constexpr ErrorNumber e61 = err::kDiskFull;
constexpr ErrorNumber e67 = err::kTooManyFiles;
constexpr ErrorNumber e68 = err::kDeviceUnavailable;
constexpr ErrorNumber e70 = err::kPermissionDenied;
constexpr ErrorNumber e71 = err::kDiskNotReady;
constexpr ErrorNumber e72 = err::kDiskMediaError;
constexpr ErrorNumber e75 = err::kPathFileAccessError;
constexpr ErrorNumber e76 = err::kPathNotFound;

// A failure without a cause of its own is 53 when a file is opened for
// reading, 67 when one is opened for writing or made. No handle left is 67
// at every step. Access is denied (75), or permission (70) where another
// program holds the file, except when the file is made. A folder without
// room for a new entry is 67 when the file is made; a full disk is 61 when
// bytes are stored. A write-protected medium (70) and a failing device give
// one error at every step; a drive without a current directory is
// unavailable (68) whatever the host's reason.
//
// Columns: open input, open output, create, store, open file call, current
// directory.
// clang-format off
constexpr FaultRow kFaultTable[] = {
    {Fault::kNotFound,         {e53, e67, e53, e75, e75, e68}},
    {Fault::kPathNotFound,     {e76, e76, e67, e75, e75, e68}},
    {Fault::kTooManyOpen,      {e67, e67, e67, e67, e67, e68}},
    {Fault::kAccessDenied,     {e75, e75, e75, e75, e75, e68}},
    {Fault::kSharingViolation, {e70, e70, e75, e70, e70, e68}},
    {Fault::kLockViolation,    {e70, e70, e75, e70, e70, e68}},
    {Fault::kNoSpace,          {e75, e75, e67, e61, e75, e68}},
    {Fault::kTooLarge,         {e75, e75, e75, e61, e75, e68}},
    {Fault::kExists,           {e53, e67, e67, e75, e75, e68}},
    {Fault::kNoMemory,         {e53, e67, e67, e75, e75, e68}},
    {Fault::kBadHandle,        {e53, e67, e67, e75, e75, e68}},
    {Fault::kInvalid,          {e53, e67, e67, e75, e75, e68}},
    {Fault::kWriteProtected,   {e70, e70, e70, e70, e70, e68}},
    {Fault::kNoDevice,         {e68, e68, e68, e68, e68, e68}},
    {Fault::kNotReady,         {e71, e71, e71, e71, e71, e68}},
    {Fault::kUnknownMedia,     {e72, e72, e72, e72, e72, e68}},
    {Fault::kIoError,          {e57, e57, e57, e57, e57, e68}},
    {Fault::kOther,            {e53, e67, e67, e75, e75, e68}},
};
// clang-format on

}  // namespace

ErrorNumber file_error(FileStep step, Fault fault) {
  const auto index = static_cast<std::size_t>(step);
  for (const FaultRow& row : kFaultTable) {
    if (row.fault == fault) return row.errors[index];
  }
  return kFaultTable[std::size(kFaultTable) - 1].errors[index];  // kOther's row
}

}  // namespace veldrask::files
