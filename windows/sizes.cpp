#include "windows/sizes.h"

uint64_t allocated_size(uint64_t size, uint32_t bytes_per_cluster) {
  // A disk not yet asked has no cluster size; the size then stands as it is.
  if (bytes_per_cluster == 0) return size;
  uint64_t mask = uint64_t{bytes_per_cluster} - 1;
  return (size + mask) & ~mask;
}

KField format_k_field(uint64_t kilobytes) {
  KField field;
  char* out = field.bytes;
  // Each unit is 1,024 of the one before; a figure is rounded up into the next
  // unit until it fits the five columns.
  static const char kUnits[] = "KMGTPE";
  uint64_t figure = kilobytes;
  int unit = 0;
  while (figure > 99999 && kUnits[unit + 1] != '\0') {
    figure = figure / 1024 + (figure % 1024 != 0);
    ++unit;
  }
  for (int column = 4; column >= 0; --column) {
    out[column] = (column == 4 || figure != 0) ? static_cast<char>('0' + figure % 10) : ' ';
    figure /= 10;
  }
  out[5] = kUnits[unit];
  out[6] = '\0';
  return field;
}
