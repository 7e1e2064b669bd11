// Files on POSIX: open(2), read(2), write(2) and close(2) for the files,
// stat(2) for the stamps, statx(2) or fstat(2) on the open descriptor for
// what an open file is, ftruncate(2) for the length.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <utility>

#include "file_piattaforma.hpp"

namespace {

int flag_di(ModoFile modo) {
  // Never handed to a program the process starts.
  constexpr int kSempre = O_CLOEXEC;
  switch (modo) {
    case ModoFile::lettura:
      return O_RDONLY | kSempre;
    case ModoFile::aggiornamento:
      return O_RDWR | kSempre;
    case ModoFile::creazione:
      return O_WRONLY | O_CREAT | O_TRUNC | kSempre;
  }
  return -1;
}

// Makes the system's call again while a signal interrupts it: an
// interrupted call is no failure of it. `chiamata` returns what the call
// does, negative on failure.
template <typename Chiamata>
auto senza_interruzioni(Chiamata chiamata) {
  decltype(chiamata()) esito;
  do {
    esito = chiamata();
  } while (esito < 0 && errno == EINTR);
  return esito;
}

}  // namespace

int piattaforma::apri(const char* file_name, ModoFile modo) {
  const int flag = flag_di(modo);
  if (flag == -1) {
    errno = EINVAL;
    return -1;
  }
  return senza_interruzioni([&] { return open(file_name, flag, 0666); });
}

std::ptrdiff_t FileAperto::leggi(char* dove, std::size_t n) {
  // At most what the system reads in one call, and what the count can say.
  n = std::min<std::size_t>(n, std::numeric_limits<ssize_t>::max());
  return senza_interruzioni([&] { return read(descrittore_, dove, n); });
}

std::ptrdiff_t piattaforma::scrivi(int descrittore, const char* da, std::size_t n) {
  n = std::min<std::size_t>(n, std::numeric_limits<ssize_t>::max());
  return senza_interruzioni([&] { return write(descrittore, da, n); });
}

bool FileAperto::chiudi() {
  if (descrittore_ < 0) return true;
  // Closed even when close says otherwise: on Linux the descriptor is gone
  // whatever it returns, EINTR included, and a second close could close
  // another thread's file.
  const int esito = close(std::exchange(descrittore_, -1));
  return esito == 0;
}

bool imposta_lunghezza(const FileAperto& file, std::uint64_t lunghezza) {
  if (lunghezza > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    errno = EFBIG;
    return false;
  }
  return senza_interruzioni([&] { return ftruncate(file.descrittore(), static_cast<off_t>(lunghezza)); }) == 0;
}

namespace {

StatoFile stato_di(std::uint64_t dispositivo, std::uint64_t numero, bool regolare, std::uint64_t byte) {
  StatoFile stato;
  stato.identita.dispositivo = static_cast<std::int64_t>(dispositivo);
  stato.identita.numero = static_cast<std::int64_t>(numero);
  stato.regolare = regolare;
  stato.byte = regolare ? static_cast<std::int64_t>(byte) : 0;
  return stato;
}

#if defined(__linux__) && defined(STATX_TYPE)
// The open file asked with statx. fstat, as the C library makes it, is a
// look-up of an empty path that the kernel copies in first, which costs
// more than the rest of the call, and the page loop asks the scratch file
// at every page; recent kernels answer statx with the empty path from the
// descriptor at once. A kernel without statx leaves fstat to answer from
// then on.
std::optional<StatoFile> stato_da_statx(int descrittore) {
  static std::atomic<bool> assente{false};
  if (assente.load(std::memory_order_relaxed)) return std::nullopt;
  constexpr unsigned kCampi = STATX_TYPE | STATX_INO | STATX_SIZE;
  struct statx info {};
  if (statx(descrittore, "", AT_EMPTY_PATH, kCampi, &info) != 0) {
    if (errno == ENOSYS) assente.store(true, std::memory_order_relaxed);
    return std::nullopt;
  }
  if ((info.stx_mask & kCampi) != kCampi) return std::nullopt;
  return stato_di(makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino, S_ISREG(info.stx_mode),
                  info.stx_size);
}
#else
std::optional<StatoFile> stato_da_statx(int) { return std::nullopt; }
#endif

}  // namespace

std::optional<StatoFile> stato_file(const FileAperto& file) {
  if (auto stato = stato_da_statx(file.descrittore())) return stato;
  struct stat info {};
  if (fstat(file.descrittore(), &info) != 0) return std::nullopt;
  return stato_di(info.st_dev, info.st_ino, S_ISREG(info.st_mode), static_cast<std::uint64_t>(info.st_size));
}

std::optional<TimbroFile> timbro_file(const std::string& file_name) {
  struct stat info {};
  if (stat(file_name.c_str(), &info) != 0) return std::nullopt;
  TimbroFile stamp;
  stamp.identita.dispositivo = static_cast<std::int64_t>(info.st_dev);
  stamp.identita.numero = static_cast<std::int64_t>(info.st_ino);
  stamp.modo = static_cast<std::int64_t>(info.st_mode);
  stamp.byte = static_cast<std::int64_t>(info.st_size);
  stamp.modificato_s = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  stamp.modificato_ns = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
  stamp.cambiato_s = static_cast<std::int64_t>(info.st_ctim.tv_sec);
  stamp.cambiato_ns = static_cast<std::int64_t>(info.st_ctim.tv_nsec);
  return stamp;
}
