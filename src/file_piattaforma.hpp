// Files as the platform has them: how a file is opened, read, written and
// closed, how its length is set, what an open file is (its identity, type
// and length), and its stamp, which tells that it may have changed since it
// was last read without reading it. Part of the platform layer.
//
// Every file name is passed to the file system as it is given, byte for byte.
// No file has a NUL byte in its name, and the system's calls would cut such
// a name there: apri_file opens no file for it.
//
// No state of its own: any thread may call these, each open file on one
// thread at a time.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Every file is opened as bytes, on every platform. A text mode gives
// nothing that the program needs: on reading, a CR LF line end needs no
// translation, since a carriage return is white space, and on writing a page
// text holds no line feed to translate. It would only take something away:
// Windows' text mode ends a file's reading at a 0x1A byte.
enum class ModoFile {
  lettura,        // reading from the start
  aggiornamento,  // writing from the start of an existing file, keeping its length
  creazione,      // writing a file that is created, or emptied if it exists
};

// An open file, owned: the system's own descriptor, with no buffer of the C
// library's in between. Every reader here reads into storage of its own,
// so each read and each write is one call of the system's; a stream would
// add its own work, and its locks in a process with threads, to every file
// the page loop opens.
class FileAperto {
 public:
  FileAperto() = default;
  explicit FileAperto(int descrittore) : descrittore_(descrittore) {}
  FileAperto(FileAperto&& altro) noexcept : descrittore_(std::exchange(altro.descrittore_, -1)) {}
  FileAperto& operator=(FileAperto&& altro) noexcept {
    if (this != &altro) {
      chiudi();
      descrittore_ = std::exchange(altro.descrittore_, -1);
    }
    return *this;
  }
  FileAperto(const FileAperto&) = delete;
  FileAperto& operator=(const FileAperto&) = delete;
  ~FileAperto() { chiudi(); }

  explicit operator bool() const { return descrittore_ >= 0; }
  int descrittore() const { return descrittore_; }

  // Reads up to `n` bytes into `dove`, from where the last read or write
  // ended: how many, which may be fewer than asked (a pipe, a terminal) and
  // is 0 only at the end of the file; -1 when the read fails, with errno then
  // the system's reason. Bytes added after an end of the file are read by
  // the next call.
  std::ptrdiff_t leggi(char* dove, std::size_t n);
  // Writes all of `testo`, from where the last read or write ended; false
  // when a write fails, with errno then the system's reason.
  bool scrivi(std::string_view testo);
  // Closes the file; false when closing fails, with errno then the system's
  // reason (the file is closed all the same). Nothing to close is no failure.
  bool chiudi();

 private:
  int descrittore_ = -1;
};

// The open file, or a closed one when it cannot be opened, with errno then
// the system's reason (ENOENT for a name with a NUL byte). Throws
// std::bad_alloc when it cannot be opened for lack of memory, and
// arresto_descrittori(file_name) (arresto.hpp) for lack of descriptors:
// neither says that the file is missing.
FileAperto apri_file(const std::string& file_name, ModoFile modo);

namespace piattaforma {
// The system's calls behind apri_file and FileAperto::scrivi, defined by
// each platform's file. The descriptor, or -1 with errno the system's
// reason.
int apri(const char* file_name, ModoFile modo);
// One write of up to `n` bytes: how many it took, or -1 with errno the
// system's reason.
std::ptrdiff_t scrivi(int descrittore, const char* da, std::size_t n);
}  // namespace piattaforma

// Whether `errore`, an errno value, says that the process or the system has
// no descriptor left (EMFILE, ENFILE); the Windows runtime says EMFILE.
inline bool descrittori_esauriti(int errore) { return errore == EMFILE || errore == ENFILE; }

// Cuts or extends the open file `file` to `lunghezza` bytes; false on
// failure, with errno the system's reason.
bool imposta_lunghezza(const FileAperto& file, std::uint64_t lunghezza);

// Which file an open file is, whatever name, path or link reached it: two
// open files are one file exactly when their identities are equal. On
// Windows every device and pipe has one identity, since the system gives
// them no file index.
struct IdentitaFile {
  std::int64_t dispositivo = 0;  // the device; the volume's serial number on Windows
  std::int64_t numero = 0;       // the inode; the file index on Windows

  bool operator==(const IdentitaFile&) const = default;
};

// What the system tells of an open file when asked. A file that is not
// `regolare` (a device, a pipe, a directory) has no length to set.
struct StatoFile {
  IdentitaFile identita;
  bool regolare = false;  // a file of data
  std::int64_t byte = 0;  // its length; 0 for a device or a pipe
};

// Nothing when the system cannot tell.
std::optional<StatoFile> stato_file(const FileAperto& file);

// A file's identity, size, type and times, looked up by its name. Two
// stamps of one path compare equal only when none of these differs; a
// platform that lacks one of them leaves it 0. Times count from 1970-01-01
// UTC, as the system clock does.
struct TimbroFile {
  IdentitaFile identita;
  std::int64_t modo = 0;  // the type and permissions; the attributes on Windows
  std::int64_t byte = 0;  // the length
  std::int64_t modificato_s = 0;   // the last change of its data
  std::int64_t modificato_ns = 0;
  std::int64_t cambiato_s = 0;     // the last change of its data or its entry
  std::int64_t cambiato_ns = 0;

  bool operator==(const TimbroFile&) const = default;
};

// Nothing when the file cannot be looked up.
std::optional<TimbroFile> timbro_file(const std::string& file_name);

// Whether a file that had this stamp when it was read may be taken as
// unchanged for as long as its stamp stays the same; `now` is a time taken
// before the stamp. File times advance in steps, so a change made in the
// same step as the reading can leave the stamp as it was: a file changed
// that recently is not trusted, and is read again the next time.
//
// How long a step is shows in the stamp itself. When both of its times
// have a part below the second, the file system keeps them finely: on Linux
// from the kernel's coarse clock, which advances every tick (at most 10 ms),
// on Windows by the system's clock tick (about 16 ms), on exFAT in 10 ms;
// such a stamp settles once its later time is kAssestamentoFine old, ten ticks
// and more. A time on the second is taken for a whole-second or two-second
// step (FAT, some network file systems), though on a fine file system it
// may also fall there by chance: such a stamp settles as it always did,
// once more than two seconds have passed by whole seconds. A writer that
// takes longer than the step between setting a file's time and writing its
// last byte can still go unseen, as with any step.
inline constexpr std::chrono::milliseconds kAssestamentoFine{100};

inline bool timbro_assestato(const TimbroFile& stamp, std::chrono::system_clock::time_point now) {
  constexpr std::int64_t kStepSeconds = 2;
  constexpr std::int64_t kNsPerSecond = 1'000'000'000;
  const bool later_change = stamp.cambiato_s > stamp.modificato_s ||
                            (stamp.cambiato_s == stamp.modificato_s && stamp.cambiato_ns > stamp.modificato_ns);
  const std::int64_t last_s = later_change ? stamp.cambiato_s : stamp.modificato_s;
  const std::int64_t last_ns = later_change ? stamp.cambiato_ns : stamp.modificato_ns;
  const std::int64_t now_total_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  // Floored, so that the nanoseconds lie in [0, 1 s) before 1970 too.
  std::int64_t now_s = now_total_ns / kNsPerSecond;
  std::int64_t now_ns = now_total_ns % kNsPerSecond;
  if (now_ns < 0) {
    now_s -= 1;
    now_ns += kNsPerSecond;
  }
  // A stamp's seconds may be anything a file system holds; only `now`'s are
  // known to be in range, so every difference is taken on that side.
  const bool fine = stamp.modificato_ns != 0 && stamp.cambiato_ns != 0;
  if (!fine) return last_s < now_s - kStepSeconds;
  if (last_s < now_s - 1) return true;
  if (last_s > now_s) return false;
  const std::int64_t elapsed_ns = (now_s - last_s) * kNsPerSecond + now_ns - last_ns;
  return elapsed_ns >= std::chrono::nanoseconds(kAssestamentoFine).count();
}
