// Files on Windows: the runtime's descriptors in binary mode, the system's
// file information for the stamps and what an open file is. Names go to the
// ANSI file functions unchanged, as the runtime's _open takes them.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <utility>

#include "file_piattaforma.hpp"

namespace {

std::int64_t unisci(DWORD alta, DWORD bassa) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(alta) << 32) | bassa);
}

std::int64_t in_100ns(FILETIME tempo) { return unisci(tempo.dwHighDateTime, tempo.dwLowDateTime); }

std::int64_t in_100ns(LARGE_INTEGER tempo) { return static_cast<std::int64_t>(tempo.QuadPart); }

// The system counts file times in 100 ns from 1601; a stamp counts from
// 1970, as the system clock does.
constexpr std::int64_t kDal1601Al1970 = 116'444'736'000'000'000;

// Splits a file time into seconds and nanoseconds since 1970.
void dividi(std::int64_t tempo, std::int64_t& secondi, std::int64_t& nanosecondi) {
  const std::int64_t dal_1970 = tempo - kDal1601Al1970;
  secondi = dal_1970 / 10'000'000;
  nanosecondi = (dal_1970 % 10'000'000) * 100;
}

// Opens the file only to ask about it; a directory too.
HANDLE apri_per_informazioni(const std::string& file_name) {
  return CreateFileA(file_name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

}  // namespace

int piattaforma::apri(const char* file_name, ModoFile modo) {
  // Never handed to a program the process starts.
  constexpr int kSempre = _O_BINARY | _O_NOINHERIT;
  switch (modo) {
    case ModoFile::lettura:
      return _open(file_name, _O_RDONLY | kSempre);
    case ModoFile::aggiornamento:
      return _open(file_name, _O_RDWR | kSempre);
    case ModoFile::creazione:
      return _open(file_name, _O_WRONLY | _O_CREAT | _O_TRUNC | kSempre, _S_IREAD | _S_IWRITE);
  }
  errno = EINVAL;
  return -1;
}

std::ptrdiff_t FileAperto::leggi(char* dove, std::size_t n) {
  // The runtime counts in an int.
  const auto chiesti = static_cast<unsigned>(std::min<std::size_t>(n, std::numeric_limits<int>::max()));
  const int letti = _read(descrittore_, dove, chiesti);
  // A runtime may keep an end of the file it has met and give nothing from
  // then on (Wine's msvcrt does); a seek to where the file stands drops it,
  // so that bytes added since are read. A pipe cannot seek, and has no such
  // end to drop.
  if (letti == 0) _lseeki64(descrittore_, 0, SEEK_CUR);
  return letti;
}

std::ptrdiff_t piattaforma::scrivi(int descrittore, const char* da, std::size_t n) {
  // The runtime counts in an int.
  return _write(descrittore, da, static_cast<unsigned>(std::min<std::size_t>(n, std::numeric_limits<int>::max())));
}

bool FileAperto::chiudi() {
  if (descrittore_ < 0) return true;
  return _close(std::exchange(descrittore_, -1)) == 0;
}

bool imposta_lunghezza(const FileAperto& file, std::uint64_t lunghezza) {
  if (lunghezza > static_cast<std::uint64_t>(std::numeric_limits<__int64>::max())) {
    errno = EFBIG;
    return false;
  }
  const errno_t impostata = _chsize_s(file.descrittore(), static_cast<__int64>(lunghezza));
  if (impostata != 0) errno = impostata;
  return impostata == 0;
}

std::optional<StatoFile> stato_file(const FileAperto& file) {
  const auto maniglia = reinterpret_cast<HANDLE>(_get_osfhandle(file.descrittore()));
  if (maniglia == INVALID_HANDLE_VALUE) return std::nullopt;
  StatoFile stato;
  // A device or a pipe: no volume, no file index, no length.
  if (GetFileType(maniglia) != FILE_TYPE_DISK) return stato;
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileInformationByHandle(maniglia, &info) == 0) return std::nullopt;
  stato.identita.dispositivo = static_cast<std::int64_t>(info.dwVolumeSerialNumber);
  stato.identita.numero = unisci(info.nFileIndexHigh, info.nFileIndexLow);
  stato.regolare = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  stato.byte = stato.regolare ? unisci(info.nFileSizeHigh, info.nFileSizeLow) : 0;
  return stato;
}

std::optional<TimbroFile> timbro_file(const std::string& file_name) {
  const HANDLE file = apri_per_informazioni(file_name);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO base{};
  const bool letto = GetFileInformationByHandle(file, &info) != 0 &&
                     GetFileInformationByHandleEx(file, FileBasicInfo, &base, sizeof base) != 0;
  CloseHandle(file);
  if (!letto) return std::nullopt;
  TimbroFile stamp;
  stamp.identita.dispositivo = static_cast<std::int64_t>(info.dwVolumeSerialNumber);
  stamp.identita.numero = unisci(info.nFileIndexHigh, info.nFileIndexLow);
  stamp.modo = static_cast<std::int64_t>(info.dwFileAttributes);
  stamp.byte = unisci(info.nFileSizeHigh, info.nFileSizeLow);
  dividi(in_100ns(info.ftLastWriteTime), stamp.modificato_s, stamp.modificato_ns);
  dividi(in_100ns(base.ChangeTime), stamp.cambiato_s, stamp.cambiato_ns);
  return stamp;
}
