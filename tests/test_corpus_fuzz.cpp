// Replays every seed and every input that ever made a fuzz target fail,
// through the same property checks, in the normal build: so the page loop
// that ships, which the pipeline check runs with the index's threads, runs
// here under every sanitizer preset too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "modello.hpp"
#include "proprieta.hpp"
#include "sorveglianza.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> file_in(const fs::path& cartella) {
  std::vector<fs::path> file;
  if (!fs::is_directory(cartella)) return file;
  for (const auto& voce : fs::directory_iterator(cartella)) {
    if (voce.is_regular_file()) file.push_back(voce.path());
  }
  std::sort(file.begin(), file.end());
  return file;
}

std::string byte_di(const fs::path& percorso) {
  std::ifstream file(percorso, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The checks write fixed file names into the current directory.
class CorpusFuzz : public testing::Test {
 protected:
  void SetUp() override {
    precedente_ = fs::current_path();
    cartella_ = fs::temp_directory_path() /
                ("motore_corpus_" + std::to_string(std::random_device{}()) + "_" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(cartella_);
    fs::create_directories(cartella_);
    fs::current_path(cartella_);
  }
  void TearDown() override {
    fs::current_path(precedente_);
    fs::remove_all(cartella_);
  }

  // Runs `controlla` on every file of the target's seed corpus and of its
  // regressions; the seed corpus must not be empty.
  template <typename Controllo>
  void riproduci(const std::string& target, Controllo&& controlla) {
    const fs::path radice = MOTORE_FUZZ_DIR;
    const auto semi = file_in(radice / "corpus" / target);
    ASSERT_FALSE(semi.empty()) << "no seed corpus for " << target;
    auto tutti = semi;
    const auto regressioni = file_in(radice / "regressioni" / target);
    tutti.insert(tutti.end(), regressioni.begin(), regressioni.end());
    // The page loop waits on the index's threads.
    sorveglianza::sorvegliato_qui([&] {
      for (const fs::path& percorso : tutti) {
        SCOPED_TRACE(percorso.string());
        for (const std::string& violazione : controlla(byte_di(percorso))) ADD_FAILURE() << violazione;
      }
    });
  }

 private:
  fs::path precedente_;
  fs::path cartella_;
};

TEST_F(CorpusFuzz, Pipeline) { riproduci("pipeline", controlla_pipeline); }

TEST_F(CorpusFuzz, Lettori) { riproduci("lettori", controlla_lettori); }

// The model the fuzz targets trust, against the worked examples.
TEST(ModelloFuzz, WorkedExamples) {
  using modello::Parole;
  const std::string pagina = modello::testo_pagina("Ciao, mondo!\nL'acqua  calda.\n");
  EXPECT_EQ(pagina, "Ciao, mondo! L'acqua calda. ");
  EXPECT_EQ(modello::token(pagina), (Parole{"Ciao,", "mondo", "L", "acqua", "calda"}));
  EXPECT_EQ(modello::token("-- ciao "), (Parole{"--", "ciao"}));
  EXPECT_EQ(modello::token("a \x91\x93\x94\xA0 b\x92"
                           "c\xAB"
                           "d\xBB "),
            (Parole{"a", "\x91\x93\x94\xA0", "b", "c", "d"}));
  EXPECT_EQ(modello::parole(std::string("a\0b\x1A \t\v\f\r\nc", 11)), (Parole{std::string("a\0b\x1A", 4), "c"}));
  EXPECT_EQ(modello::senza_doppioni({"casa", "mare", "casa", "sole", "mare", "casa"}),
            (Parole{"casa", "mare", "sole"}));
  EXPECT_EQ(modello::senza_doppioni({"la", "casa", "casa", "casa"}), (Parole{"la", "casa"}));
  EXPECT_EQ(modello::senza_stop({"il", "gatto", "di", "il", "il", "mare", "la"}, {"il", "la", "di"}),
            (Parole{"gatto", "mare"}));
  EXPECT_EQ(modello::senza_stop({"Il", "ilo", "i", "il"}, {"il"}), (Parole{"Il", "ilo", "i"}));
  EXPECT_EQ(modello::secchio("casa"), 37);
  EXPECT_EQ(modello::secchio("Casa"), 5);
  EXPECT_EQ(modello::secchio("\xE8"), 51);
  EXPECT_EQ(modello::secchio("citt\xE0"), 2);
}

}  // namespace
