// Files on POSIX: stat(2) for the stamps, statx(2) or fstat(2) on the open
// descriptor for what an open file is, truncate(2) for the length.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <limits>

#include "file_piattaforma.hpp"

bool imposta_lunghezza(const std::string& file_name, std::uint64_t lunghezza) {
  if (lunghezza > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  return truncate(file_name.c_str(), static_cast<off_t>(lunghezza)) == 0;
}

namespace {

#if defined(__linux__) && defined(SYS_statx) && defined(STATX_TYPE)
// An open file asked straight, with no path: statx on Linux 6.11 and later.
// fstat, as the C library makes it, hands the kernel an empty path to copy
// and look up first, which costs more than the rest of the call, and the
// page loop asks the scratch file at every page. An older kernel refuses the
// missing path, and from then on fstat answers.
std::optional<StatoFile> stato_senza_percorso(int descrittore) {
  static std::atomic<bool> rifiutato{false};
  if (rifiutato.load(std::memory_order_relaxed)) return std::nullopt;
  struct statx info {};
  // The system call itself: the C library's statx takes no null path.
  if (syscall(SYS_statx, descrittore, nullptr, AT_EMPTY_PATH, STATX_TYPE | STATX_INO | STATX_SIZE, &info) != 0 ||
      (info.stx_mask & (STATX_TYPE | STATX_INO | STATX_SIZE)) != (STATX_TYPE | STATX_INO | STATX_SIZE)) {
    rifiutato.store(true, std::memory_order_relaxed);
    return std::nullopt;
  }
  StatoFile stato;
  stato.identita.dispositivo = static_cast<std::int64_t>(makedev(info.stx_dev_major, info.stx_dev_minor));
  stato.identita.numero = static_cast<std::int64_t>(info.stx_ino);
  stato.regolare = S_ISREG(info.stx_mode);
  stato.byte = stato.regolare ? static_cast<std::int64_t>(info.stx_size) : 0;
  return stato;
}
#else
std::optional<StatoFile> stato_senza_percorso(int) { return std::nullopt; }
#endif

}  // namespace

std::optional<StatoFile> stato_file(std::FILE* file) {
  if (auto stato = stato_senza_percorso(fileno(file))) return stato;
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
