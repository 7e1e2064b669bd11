// LetturaCache: the last reading of a file, kept while the file's stamp says
// that the file is unchanged, so that a file read again and again is read
// only when it may have changed. It gives what reading the file every time
// would give.
//
// The rule: the stamp is taken before the reading, so that a change made
// during the reading shows at the next call; and a reading is trusted only
// when that stamp had settled (timbro_assestato) by a time taken before the
// stamp, since a change made in the same time step as the reading can leave
// the stamp as it was, and a long reading must not let the step end while
// it runs. A file that cannot be looked up, and a reading that fails, are
// never trusted.
//
// One owner, one thread at a time: nothing is locked. `Orologio` gives the
// time that a stamp settles by (a test's clock may run ahead).
#pragma once

#include <cassert>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

#include "file_piattaforma.hpp"

template <typename Valore, typename Orologio = std::chrono::system_clock>
class LetturaCache {
 public:
  explicit LetturaCache(std::string file_name) : file_name_(std::move(file_name)) {}

  // The value of the file as it is now: the last reading while it can be
  // trusted, otherwise what `leggi(file_name)`, an std::optional<Valore>,
  // gives. Null when that reading fails; the pointer holds until the next
  // call.
  template <typename Leggi>
  const Valore* attuale(Leggi&& leggi) {
    const auto adesso = Orologio::now();
    const std::optional<TimbroFile> timbro = timbro_file(file_name_);
    if (timbro && timbro_ && *timbro == *timbro_) {
      assert(valore_);
      return &*valore_;
    }
    std::optional<Valore> letto = leggi(file_name_);
    if (!letto) {
      timbro_.reset();
      return nullptr;
    }
    valore_ = std::move(letto);
    timbro_ = timbro && timbro_assestato(*timbro, adesso) ? timbro : std::nullopt;
    return &*valore_;
  }

 private:
  std::string file_name_;
  std::optional<TimbroFile> timbro_;  // of the reading in `valore_`, while it may be trusted
  std::optional<Valore> valore_;
};
