// A watchdog for tests whose threads wait on each other: a hang fails the
// test and ends the test program, instead of stalling the run.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>

namespace sorveglianza {

// Far beyond what any test needs, even under a sanitizer.
inline constexpr std::chrono::seconds kLimite{120};

// Runs `corpo` on a thread of its own and rethrows what it throws; if it has
// not ended in time, the test fails and the program ends, since a hung
// thread cannot be stopped.
inline void sorvegliato(const std::function<void()>& corpo) {
  auto fine = std::async(std::launch::async, corpo);
  if (fine.wait_for(kLimite) == std::future_status::timeout) {
    ADD_FAILURE() << "no end after " << kLimite.count() << " s: a hang";
    std::fprintf(stderr, "watchdog: %s hangs, ending the test program\n",
                 testing::UnitTest::GetInstance()->current_test_info()->name());
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
  }
  fine.get();
}

}  // namespace sorveglianza
