#pragma once
#include <cstdint>

/// A size raised to a whole number of clusters.
uint64_t allocated_size(uint64_t size, uint32_t bytes_per_cluster);

/// Writes a K figure into 6 characters and a NUL: the number right-aligned in 5
/// columns with blanks for leading zeros, then "K". A figure that does not fit 5
/// digits is shown in M, then G, then T (then P, E), rounded up, with that letter for the K.
void format_k_field(uint64_t kilobytes, char* out);
