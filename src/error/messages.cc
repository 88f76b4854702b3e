#include "error/messages.h"

namespace veldrask {

namespace {

struct CatalogueEntry {
  int key;
  std::string_view text;
};

// The message catalogue. A key's high byte is its class: 10h numbered
// run-time errors, 80h fixed texts of the services and of the report, 98h
// start-up errors, 9Ah base-level start-up failures (which carry their own
// line ends). Lookup takes the first entry with an equal key; the list ends
// at key FFFFh.
constexpr CatalogueEntry kCatalogue[] = {
    {0x1005, "Illegal function call"},
    {0x1006, "Overflow"},
    {0x1007, "Out of memory"},
    {0x100D, "Type mismatch"},
    {0x100E, "Out of string space"},
    {0x1034, "Bad file name or number"},
    {0x1035, "File not found"},
    {0x1036, "Bad file mode"},
    {0x1037, "File already open"},
    {0x1039, "Device I/O error"},
    {0x103D, "Disk full"},
    {0x103E, "Input past end of file"},
    {0x1040, "Bad file name"},
    {0x1043, "Too many files"},
    {0x1044, "Device unavailable"},
    {0x1046, "Permission denied"},
    {0x1047, "Disk not ready"},
    {0x1048, "Disk-media error"},
    {0x104B, "Path/File access error"},
    {0x104C, "Path not found"},
    {0x10FF, "Unprintable error"},
    {0x8000, "Redo from start"},
    {0x8007, "Hit any key to return to system"},
    {0x8008, " in "},
    {0x800B, "module "},
    {0x800C, " at address "},
    {0x800D, "*Break*"},
    {0x9801, "Error during run-time initialization"},
    {0x9A0F, "R6015\r\n- unexpected interrupt\r\n"},
    {0x9AFF, "\r\nrun-time error "},
    {0xFFFF, ""},
};

const CatalogueEntry* find_entry(int key) {
  for (const CatalogueEntry& entry : kCatalogue) {
    if (entry.key == 0xFFFF) break;
    if (entry.key == key) return &entry;
  }
  return nullptr;
}

}  // namespace

std::string_view message_text(int key) {
  const bool numbered = key >= 1 && key <= 255;
  const int entry_key = numbered ? msg::kNumberedErrors + key : key;
  if (const CatalogueEntry* entry = find_entry(entry_key)) return entry->text;
  if (numbered) return find_entry(msg::kUnprintableError)->text;
  return {};
}

}  // namespace veldrask
