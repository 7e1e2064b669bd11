// Files as every platform opens them: as bytes (see file_piattaforma.hpp).
#include "file_piattaforma.hpp"

#include <cerrno>
#include <new>

#include "arresto.hpp"

FileAperto apri_file(const std::string& file_name, ModoFile modo) {
  // Passed on, the name would be cut at its NUL byte and open another file,
  // or, to write, create or empty it. No file has such a name.
  if (file_name.find('\0') != std::string::npos) {
    errno = ENOENT;
    return FileAperto();
  }
  FileAperto file(piattaforma::apri(file_name.c_str(), modo));
  // The system had no memory for the open file: the file may well be
  // there, and taking it for a missing one would be false.
  if (!file && errno == ENOMEM) throw std::bad_alloc();
  if (!file && descrittori_esauriti(errno)) throw arresto_descrittori(file_name);
  return file;
}

bool FileAperto::scrivi(std::string_view testo) {
  while (!testo.empty()) {
    const std::ptrdiff_t scritti = piattaforma::scrivi(descrittore_, testo.data(), testo.size());
    if (scritti < 0) return false;
    // A write that takes nothing would be asked again for ever.
    if (scritti == 0) {
      errno = EIO;
      return false;
    }
    testo.remove_prefix(static_cast<std::size_t>(scritti));
  }
  return true;
}
