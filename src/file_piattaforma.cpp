// Files as every platform opens them: as bytes (see file_piattaforma.hpp).
#include "file_piattaforma.hpp"

#include <cerrno>
#include <new>

#include "arresto.hpp"

namespace {

const char* modo_fopen(ModoFile modo) {
  switch (modo) {
    case ModoFile::lettura:
      return "rb";
    case ModoFile::aggiornamento:
      return "r+b";
    case ModoFile::creazione:
      return "wb";
  }
  return nullptr;
}

}  // namespace

std::FILE* apri_file(const std::string& file_name, ModoFile modo) {
  const char* const modo_c = modo_fopen(modo);
  if (modo_c == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  // Passed on, the name would be cut at its NUL byte and open another file,
  // or, to write, create or empty it. No file has such a name.
  if (file_name.find('\0') != std::string::npos) {
    errno = ENOENT;
    return nullptr;
  }
  errno = 0;
  std::FILE* file = std::fopen(file_name.c_str(), modo_c);
  // The C library had no memory for the stream: the file may well be
  // there, and taking it for a missing one would be false.
  if (file == nullptr && errno == ENOMEM) throw std::bad_alloc();
  if (file == nullptr && descrittori_esauriti(errno)) throw arresto_descrittori(file_name);
  return file;
}
