// Clang's thread-safety annotations, and a mutex that carries them: with
// -Wthread-safety the compiler checks that every field marked GUARDED_BY is
// touched only with its mutex held, and every function marked REQUIRES is
// called only so. Other compilers see plain declarations.
//
// libstdc++'s std::mutex carries no annotation, hence the wrapper; a
// condition waits on it through the held Blocco.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define MOTORE_ANNOTAZIONE(x) __attribute__((x))
#else
#define MOTORE_ANNOTAZIONE(x)
#endif

#define CAPABILITY(x) MOTORE_ANNOTAZIONE(capability(x))
#define SCOPED_CAPABILITY MOTORE_ANNOTAZIONE(scoped_lockable)
#define GUARDED_BY(x) MOTORE_ANNOTAZIONE(guarded_by(x))
#define REQUIRES(...) MOTORE_ANNOTAZIONE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) MOTORE_ANNOTAZIONE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) MOTORE_ANNOTAZIONE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) MOTORE_ANNOTAZIONE(release_capability(__VA_ARGS__))

// std::mutex, as a capability.
class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }
  std::mutex& nativo() { return mutex_; }

 private:
  std::mutex mutex_;
};

// The mutex held for a scope, unless let go for a while.
class SCOPED_CAPABILITY Blocco {
 public:
  explicit Blocco(Mutex& mutex) ACQUIRE(mutex) : blocco_(mutex.nativo()) {}
  ~Blocco() RELEASE() {}
  Blocco(const Blocco&) = delete;
  Blocco& operator=(const Blocco&) = delete;

  // Lets the mutex go for work done without it, and takes it again.
  void rilascia() RELEASE() { blocco_.unlock(); }
  void riprendi() ACQUIRE() { blocco_.lock(); }

 private:
  friend class Condizione;
  std::unique_lock<std::mutex> blocco_;
};

// A condition to wait on with a Blocco held: the mutex is released during
// the wait and held again when it returns, so to the analysis it stays held.
// Wake-ups may be spurious: wait in a loop over the condition.
class Condizione {
 public:
  void attendi(Blocco& blocco) { condizione_.wait(blocco.blocco_); }
  // The same, for at most `durata`.
  template <typename Durata>
  void attendi_per(Blocco& blocco, Durata durata) {
    condizione_.wait_for(blocco.blocco_, durata);
  }
  void sveglia_uno() { condizione_.notify_one(); }
  void sveglia_tutti() { condizione_.notify_all(); }

 private:
  std::condition_variable condizione_;
};
