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
  std::array<int, kSteps> errors;
};

// Fault x step -> numbered error: 53 File not found, 57 Device I/O error,
// 61 Disk full, 67 Too many files, 68 Device unavailable, 70 Permission
// denied, 71 Disk not ready, 72 Disk-media error, 75 Path/File access
// error, 76 Path not found.
//
// A failure without a cause of its own is 53 when a file is opened for
// reading, 67 when one is opened for writing or made. No handle left is 67
// at every step. Access is denied
// (75), or permission (70) where another program holds the file, except
// when the file is made. A folder without room for a new entry is 67 when
// the file is made; a full disk is 61 when bytes are stored. A
// write-protected medium (70) and a failing device give one error at every
// step; a drive without a current directory is unavailable (68) whatever
// the host's reason.
//
// Columns: open input, open output, create, store, open file call, current
// directory.
// clang-format off
constexpr FaultRow kFaultTable[] = {
    {Fault::kNotFound,         {53, 67, 53, 75, 75, 68}},
    {Fault::kPathNotFound,     {76, 76, 67, 75, 75, 68}},
    {Fault::kTooManyOpen,      {67, 67, 67, 67, 67, 68}},
    {Fault::kAccessDenied,     {75, 75, 75, 75, 75, 68}},
    {Fault::kSharingViolation, {70, 70, 75, 70, 70, 68}},
    {Fault::kLockViolation,    {70, 70, 75, 70, 70, 68}},
    {Fault::kNoSpace,          {75, 75, 67, 61, 75, 68}},
    {Fault::kTooLarge,         {75, 75, 75, 61, 75, 68}},
    {Fault::kExists,           {53, 67, 67, 75, 75, 68}},
    {Fault::kNoMemory,         {53, 67, 67, 75, 75, 68}},
    {Fault::kBadHandle,        {53, 67, 67, 75, 75, 68}},
    {Fault::kInvalid,          {53, 67, 67, 75, 75, 68}},
    {Fault::kWriteProtected,   {70, 70, 70, 70, 70, 68}},
    {Fault::kNoDevice,         {68, 68, 68, 68, 68, 68}},
    {Fault::kNotReady,         {71, 71, 71, 71, 71, 68}},
    {Fault::kUnknownMedia,     {72, 72, 72, 72, 72, 68}},
    {Fault::kIoError,          {57, 57, 57, 57, 57, 68}},
    {Fault::kOther,            {53, 67, 67, 75, 75, 68}},
};
// clang-format on

}  // namespace

int file_error(FileStep step, Fault fault) {
  const auto index = static_cast<std::size_t>(step);
  for (const FaultRow& row : kFaultTable) {
    if (row.fault == fault) return row.errors[index];
  }
  return kFaultTable[std::size(kFaultTable) - 1].errors[index];  // kOther's row
}

}  // namespace veldrask::files
