#pragma once
#include <cstdint>

#include "core/bounded_text.h"

/// A size raised to a whole number of clusters.
uint64_t allocated_size(uint64_t size, uint32_t bytes_per_cluster);

/// The unit a disk's figures are counted in: K above 512-byte clusters, else
/// half K, so that a 512-byte cluster counts whole.
constexpr uint64_t figure_unit(uint64_t bytes_per_cluster) { return bytes_per_cluster > 512 ? 1024 : 512; }
/// A number of clusters in that unit.
constexpr uint64_t clusters_in_units(uint64_t clusters, uint64_t bytes_per_cluster) {
  return clusters * (bytes_per_cluster / figure_unit(bytes_per_cluster));
}

/// A K figure's 6 characters: the number right-aligned in 5 columns with blanks
/// for leading zeros, then "K". A figure that does not fit 5 digits is shown in
/// M, then G, then T (then P, E), rounded up, with that letter for the K.
using KField = BoundedText<7>;
KField format_k_field(uint64_t kilobytes);
