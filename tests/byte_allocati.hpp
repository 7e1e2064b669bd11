// Bytes the whole process holds through the global operator new, counted by
// the replacements of byte_allocati.cpp in the test program that links it
// (POSIX: it sizes blocks with malloc_usable_size).
#pragma once

#include <cstdint>

std::int64_t byte_allocati();
