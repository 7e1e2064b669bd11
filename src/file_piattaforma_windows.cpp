// Files on Windows: the runtime's binary mode, the system's file information
// for the stamps and what an open file is. Names go to the ANSI file functions
// unchanged, as fopen takes them.
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <limits>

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

bool imposta_lunghezza(std::FILE* file, std::uint64_t lunghezza) {
  if (lunghezza > static_cast<std::uint64_t>(std::numeric_limits<__int64>::max())) {
    errno = EFBIG;
    return false;
  }
  const errno_t impostata = _chsize_s(_fileno(file), static_cast<__int64>(lunghezza));
  if (impostata != 0) errno = impostata;
  return impostata == 0;
}

std::optional<StatoFile> stato_file(std::FILE* file) {
  const auto maniglia = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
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
