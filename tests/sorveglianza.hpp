// A watchdog for tests whose threads wait on each other: a hang fails the
// test and ends the test program, instead of stalling the run.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>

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

// The same for work that must stay on the calling thread (the page loop
// reads its pages on the thread that read them first): a watchdog thread
// ends the test program if `corpo` has not ended in time.
inline void sorvegliato_qui(const std::function<void()>& corpo) {
  const std::string nome = testing::UnitTest::GetInstance()->current_test_info()->name();
  std::mutex mutex;
  std::condition_variable fine;
  bool finito = false;
  std::thread guardia([&] {
    std::unique_lock<std::mutex> blocco(mutex);
    if (fine.wait_for(blocco, kLimite, [&] { return finito; })) return;
    std::fprintf(stderr, "watchdog: %s hangs, no end after %lld s, ending the test program\n", nome.c_str(),
                 static_cast<long long>(kLimite.count()));
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
  });
  // Told on every way out, a throw included.
  struct Congedo {
    std::mutex& mutex;
    std::condition_variable& fine;
    bool& finito;
    std::thread& guardia;
    ~Congedo() {
      {
        const std::lock_guard<std::mutex> blocco(mutex);
        finito = true;
      }
      fine.notify_one();
      guardia.join();
    }
  } congedo{mutex, fine, finito, guardia};
  corpo();
}

}  // namespace sorveglianza
