//===- robustness/SmallStack.h - Runs a test body on a thread with a small stack -*- C++ -*-===//
//
// A walk that recursed once per tree level would need far more than 256 KiB for a chain of a
// million nodes, so running an operation on such a thread shows that it does not.
#pragma once

#include <pthread.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <stdexcept>

namespace quorvel_test {

/// Runs `Body` on a new thread whose stack is `StackBytes` long, waits for it, and raises again
/// whatever escaped `Body`.
inline void RunOnSmallStack(const std::function<void()>& Body,
                            std::size_t StackBytes = 256 * 1024) {
  struct TJob {
    const std::function<void()>* Body;
    std::exception_ptr Error;
  } job{&Body, nullptr};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, StackBytes);
  pthread_t thread;
  const int started = pthread_create(
      &thread, &attr,
      [](void* Arg) -> void* {
        auto* j = static_cast<TJob*>(Arg);
        try {
          (*j->Body)();
        } catch (...) {
          j->Error = std::current_exception();
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (started != 0) throw std::runtime_error("cannot start a thread with a small stack");
  pthread_join(thread, nullptr);
  if (job.Error) std::rethrow_exception(job.Error);
}

}  // namespace quorvel_test
