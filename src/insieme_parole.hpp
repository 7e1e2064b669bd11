// InsiemeParole: a set of words compared byte for byte, for the filters.
//
// Open addressing with linear probing over a power-of-two table kept at most
// half full. It holds views, not copies: the bytes must outlive the set's use
// of them. `svuota` costs as much as the words inserted since the last one,
// not the table's size, so one set serves page after page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

class InsiemeParole {
 public:
  InsiemeParole();

  // Adds `parola`; true when it was not there yet.
  bool inserisci(std::string_view parola);
  bool contiene(std::string_view parola) const;
  void svuota();
  std::size_t size() const { return occupate_.size(); }

  static std::uint64_t hash(std::string_view parola);

 private:
  struct Cella {
    std::uint64_t hash = 0;
    std::string_view parola;  // null data(): the cell is free
  };

  std::size_t trova(std::string_view parola, std::uint64_t h) const;
  void ingrandisci();

  std::vector<Cella> celle_;
  std::vector<std::size_t> occupate_;  // the cells in use, for svuota
  std::size_t maschera_;
};
