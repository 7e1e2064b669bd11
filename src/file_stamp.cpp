// Files as every platform opens them: as bytes (see file_stamp.hpp).
#include "file_stamp.hpp"

std::FILE* apri_file(const std::string& file_name, ModoFile modo) {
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
