#include "maiuscole.hpp"

#include <array>
#include <cassert>

namespace {

// Each Windows-1252 byte's small form.
struct Minuscole {
  std::array<unsigned char, 256> di{};
  constexpr Minuscole() {
    for (unsigned b = 0; b < 256; ++b) di[b] = static_cast<unsigned char>(b);
    for (unsigned b = 'A'; b <= 'Z'; ++b) di[b] = static_cast<unsigned char>(b + 0x20);
    // À to Þ, but for the multiplication sign.
    for (unsigned b = 0xC0; b <= 0xDE; ++b) {
      if (b != 0xD7) di[b] = static_cast<unsigned char>(b + 0x20);
    }
    di[0x8A] = 0x9A;  // Š
    di[0x8C] = 0x9C;  // Œ
    di[0x8E] = 0x9E;  // Ž
    di[0x9F] = 0xFF;  // Ÿ
  }
};

constexpr Minuscole kMinuscole;

void ripiega_windows_1252(std::string_view parola, std::string& ripiegata) {
  for (std::size_t i = 0; i < parola.size(); ++i) {
    ripiegata[i] = static_cast<char>(kMinuscole.di[static_cast<unsigned char>(parola[i])]);
  }
}

// The capitals are two-byte sequences: C3 80 to C3 9E (À to Þ, C3 97 being
// ×) and C5 A0, C5 92, C5 BD, C5 B8 (Š Œ Ž Ÿ); ÿ is C3 BF. A lead byte is
// never a continuation byte, so a pair found is always one character.
void ripiega_utf8(std::string_view parola, std::string& ripiegata) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(parola[i]); };
  for (std::size_t i = 0; i < parola.size(); ++i) {
    const unsigned c = byte(i);
    if (c >= 'A' && c <= 'Z') {
      ripiegata[i] = static_cast<char>(c + 0x20);
      continue;
    }
    if (i + 1 == parola.size()) break;
    const unsigned dopo = byte(i + 1);
    if (c == 0xC3 && dopo >= 0x80 && dopo <= 0x9E && dopo != 0x97) {
      ripiegata[++i] = static_cast<char>(dopo + 0x20);
    } else if (c == 0xC5 && (dopo == 0xA0 || dopo == 0x92 || dopo == 0xBD)) {
      ripiegata[++i] = static_cast<char>(dopo + 1);
    } else if (c == 0xC5 && dopo == 0xB8) {
      ripiegata[i] = '\xC3';
      ripiegata[++i] = '\xBF';
    }
  }
}

}  // namespace

void ripiega(std::string_view parola, Codifica codifica, std::string& ripiegata) {
  ripiegata.assign(parola);
  if (codifica == Codifica::utf8) {
    ripiega_utf8(parola, ripiegata);
  } else {
    ripiega_windows_1252(parola, ripiegata);
  }
  assert(ripiegata.size() == parola.size());
}
