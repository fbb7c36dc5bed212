#include "windows/entry_line.h"

#include "platform/dos.h"
#include "windows/sizes.h"

namespace {

// Writes a number of `width` digits with leading zeros, or leading blanks when `blank_pad`.
void put_number(char* out, int width, unsigned value, bool blank_pad) {
  for (int column = width - 1; column >= 0; --column) {
    bool leading = column < width - 1 && value == 0;
    out[column] = (leading && blank_pad) ? ' ' : static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

void put_padded(char* out, int width, const char* text) {
  int n = 0;
  for (; n < width && text[n] != '\0'; ++n) out[n] = text[n];
  for (; n < width; ++n) out[n] = ' ';
}

}  // namespace

EntryLine format_entry_line(const DirEntry& entry, const DiskSpace& disk_space) {
  EntryLine text;
  char* line = text.bytes;
  put_padded(line, 9, entry.name);
  put_padded(line + 9, 4, entry.extension);
  if ((entry.attribute & kAttrDirectory) != 0) {
    put_padded(line + 13, 7, "<DIR>");
  } else {
    KField size = format_size_k(entry.size.value(), disk_space);
    for (int i = 0; i < 6; ++i) line[13 + i] = size.bytes[i];
    line[19] = ' ';
  }
  DosStampFields stamp = dos_stamp_fields(entry.date, entry.time);
  put_number(line + 20, 2, stamp.month, false);
  put_number(line + 22, 2, stamp.day, false);
  put_number(line + 24, 2, stamp.year % 100, false);
  line[26] = ' ';
  put_number(line + 27, 2, stamp.hour, true);
  line[29] = ':';
  put_number(line + 30, 2, stamp.minute, false);
  line[32] = (entry.attribute & kAttrSystem) != 0 ? 'S' : ' ';
  line[33] = (entry.attribute & kAttrHidden) != 0 ? 'H' : ' ';
  line[34] = (entry.attribute & kAttrReadOnly) != 0 ? 'R' : ' ';
  line[35] = '\0';
  return text;
}

KField format_size_k(uint64_t size, const DiskSpace& disk_space) {
  uint64_t allocated = allocated_size(size, disk_space.bytes_per_cluster);
  return format_k_field((allocated + 1023) / 1024);
}
