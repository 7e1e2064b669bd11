// Files as every platform opens them: as bytes (see file_piattaforma.hpp).
#include "file_piattaforma.hpp"

std::FILE* apri_file(const std::string& file_name, ModoFile modo) {
  // Passed on, the name would be cut at its NUL byte and open another file,
  // or, to write, create or empty it.
  if (file_name.find('\0') != std::string::npos) return nullptr;
  switch (modo) {
    case ModoFile::lettura:
      return std::fopen(file_name.c_str(), "rb");
    case ModoFile::aggiornamento:
      return std::fopen(file_name.c_str(), "r+b");
    case ModoFile::creazione:
      return std::fopen(file_name.c_str(), "wb");
  }
  return nullptr;
}
