// Unit tests of standard output's writes: a write that fails keeps the
// system's reason, taken as it failed, and the first reason stays. Standard
// output is pointed at /dev/full, then at a closed pipe, and put back
// afterwards.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>

#include "uscita.hpp"

namespace {

TEST(Uscita, AFailedWriteKeepsItsReasonAndTheFirstStays) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "this system has no /dev/full";
  std::fflush(stdout);
  ASSERT_TRUE(svuota_uscita());
  EXPECT_EQ(errore_uscita(), 0);
  const int salvata = dup(STDOUT_FILENO);
  const int piena = open("/dev/full", O_WRONLY | O_CLOEXEC);
  int estremi[2];
  ASSERT_GE(salvata, 0);
  ASSERT_GE(piena, 0);
  ASSERT_EQ(pipe(estremi), 0);
  close(estremi[0]);
  // No assertion until standard output is back: its report would be lost.
  dup2(piena, STDOUT_FILENO);

  scrivi_uscita("Inserisci una parola da ricercare\n");
  const bool prima = svuota_uscita();
  const int errore = errore_uscita();
  // A later failure of another kind, a closed pipe, does not replace the
  // first reason.
  const auto gestore = std::signal(SIGPIPE, SIG_IGN);
  dup2(estremi[1], STDOUT_FILENO);
  close(estremi[1]);
  std::clearerr(stdout);
  scrivi_uscita("altro\n");
  const bool dopo = svuota_uscita();
  const int errore_pipe = errno;
  const int ancora = errore_uscita();
  std::signal(SIGPIPE, gestore);

  dup2(salvata, STDOUT_FILENO);
  close(salvata);
  close(piena);
  std::clearerr(stdout);
  EXPECT_FALSE(prima);
  EXPECT_EQ(errore, ENOSPC);
  EXPECT_FALSE(dopo);
  EXPECT_EQ(errore_pipe, EPIPE);
  EXPECT_EQ(ancora, ENOSPC);
}

}  // namespace
