// Files on POSIX: stat(2) for the stamps, fstat(2) on the open descriptor
// for what an open file is, truncate(2) for the length.
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "file_piattaforma.hpp"

bool imposta_lunghezza(const std::string& file_name, std::uint64_t lunghezza) {
  if (lunghezza > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return truncate(file_name.c_str(), static_cast<off_t>(lunghezza)) == 0;
}

std::optional<StatoFile> stato_file(std::FILE* file) {
  struct stat info {};
  if (fstat(fileno(file), &info) != 0) return std::nullopt;
  StatoFile stato;
  stato.identita.dispositivo = static_cast<std::int64_t>(info.st_dev);
  stato.identita.numero = static_cast<std::int64_t>(info.st_ino);
  stato.regolare = S_ISREG(info.st_mode);
  stato.byte = stato.regolare ? static_cast<std::int64_t>(info.st_size) : 0;
  return stato;
}

std::optional<FileStamp> file_stamp(const std::string& file_name) {
  struct stat info {};
  if (stat(file_name.c_str(), &info) != 0) return std::nullopt;
  FileStamp stamp;
  stamp.device = static_cast<std::int64_t>(info.st_dev);
  stamp.inode = static_cast<std::int64_t>(info.st_ino);
  stamp.mode = static_cast<std::int64_t>(info.st_mode);
  stamp.size = static_cast<std::int64_t>(info.st_size);
  stamp.modified_s = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  stamp.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  stamp.changed_s = static_cast<std::int64_t>(info.st_ctim.tv_sec);
  stamp.changed_ns = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
  return stamp;
}
