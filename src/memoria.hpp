// Memory regions for the index: large blocks taken straight from the
// operating system, given back whole at the end, their pages committed as
// the filing first touches them. Part of the platform layer.
#pragma once

#include <cstddef>

// A region of `bytes` bytes, zero-filled, its pages committed as they are
// first touched. Throws std::bad_alloc when none can be had.
void* allocate_region(std::size_t bytes);

// Gives back a region from allocate_region, with the same size.
void free_region(void* region, std::size_t bytes);
