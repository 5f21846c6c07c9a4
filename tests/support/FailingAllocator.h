//===- support/FailingAllocator.h - Counts heap allocations and fails the k-th one -*- C++ -*-===//
//
// A test program that includes this header with QUORVEL_REPLACE_GLOBAL_NEW defined, in exactly
// one of its sources, replaces the global operator new and delete (every form) with versions
// that count the allocations of the calling thread, keep its live and peak heap bytes, and can
// make one allocation throw std::bad_alloc (the nothrow forms return nil instead). The
// library's own heap blocks (list storage, memory streams) come from malloc, calloc and
// realloc; a program that also defines QUORVEL_WRAP_MALLOC there and links with
//   -Wl,--wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free
// counts, measures and fails those too, for the calls made from the objects and static
// libraries of the program itself (a failed block returns nil, as the C library's would).
//
// Only the thread that arms a scope is affected; other threads allocate as usual. Under
// valgrind a replaced operator new needs --soname-synonyms=somalloc=nouserintercepts.
//
//   for (uint64_t k = 0;; ++k) {
//     quorvel_test::FailAllocationAt fail(k);
//     try { Operation(); } catch (const std::exception&) { CheckNothingLost(); }
//     if (!fail.Fired()) break;  // every allocation of the operation has failed once
//   }
#pragma once

#include <malloc.h>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace quorvel_test {

namespace allocation_detail {

struct TThreadState {
  uint64_t Allocations = 0;  // allocations seen since the thread started
  uint64_t FailAt = 0;       // the allocation number that fails, while armed
  bool Armed = false;
  bool Fired = false;
  int64_t LiveBytes = 0;  // usable bytes of the blocks this thread holds
  int64_t PeakBytes = 0;  // highest liveBytes since the last HeapPeak began
};

inline thread_local TThreadState gState;

/// Counts one allocation of the calling thread; true when it is the one that must fail.
inline bool CountAndDecide() noexcept {
  TThreadState& s = gState;
  const uint64_t number = s.Allocations++;
  if (s.Armed && number == s.FailAt) {
    s.Armed = false;
    s.Fired = true;
    return true;
  }
  return false;
}

inline void Gained(void* Block) noexcept {
  if (Block == nullptr) return;
  TThreadState& s = gState;
  s.LiveBytes += static_cast<int64_t>(malloc_usable_size(Block));
  if (s.LiveBytes > s.PeakBytes) s.PeakBytes = s.LiveBytes;
}

inline void Released(void* Block) noexcept {
  if (Block != nullptr) gState.LiveBytes -= static_cast<int64_t>(malloc_usable_size(Block));
}

}  // namespace allocation_detail

/// The number of allocations the calling thread has made so far (operator new, and malloc,
/// calloc and realloc when they are wrapped).
inline uint64_t AllocationCount() noexcept {
  return allocation_detail::gState.Allocations;
}

/// While it lives, the `K`-th allocation of the calling thread from now on (0: the next one)
/// fails, once. Scopes do not nest.
class FailAllocationAt {
 public:
  explicit FailAllocationAt(uint64_t K) noexcept {
    auto& s = allocation_detail::gState;
    s.FailAt = s.Allocations + K;
    s.Armed = true;
    s.Fired = false;
  }
  ~FailAllocationAt() { Disarm(); }
  FailAllocationAt(const FailAllocationAt&) = delete;
  FailAllocationAt& operator=(const FailAllocationAt&) = delete;

  /// Whether the chosen allocation has been reached and failed.
  bool Fired() const noexcept { return allocation_detail::gState.Fired; }
  /// Lets every further allocation succeed (for checks after the failure).
  void Disarm() noexcept { allocation_detail::gState.Armed = false; }
};

/// Measures the largest amount of heap the calling thread holds at once, above what it held
/// when the measurement began. Exact for operator new, and for malloc and its kin when they are
/// wrapped; blocks handed between threads are not followed.
class HeapPeak {
 public:
  HeapPeak() noexcept : FBase(allocation_detail::gState.LiveBytes) {
    allocation_detail::gState.PeakBytes = FBase;
  }
  /// Peak bytes held above the start of the measurement.
  int64_t Bytes() const noexcept {
    const int64_t peak = allocation_detail::gState.PeakBytes - FBase;
    return peak > 0 ? peak : 0;
  }

 private:
  int64_t FBase;
};

}  // namespace quorvel_test

#ifdef QUORVEL_WRAP_MALLOC
extern "C" {
void* __real_malloc(std::size_t Size);
void* __real_calloc(std::size_t Count, std::size_t Size);
void* __real_realloc(void* Block, std::size_t Size);
void __real_free(void* Block);
}
#define QUORVEL_RAW_MALLOC __real_malloc
#define QUORVEL_RAW_FREE __real_free
#else
#define QUORVEL_RAW_MALLOC std::malloc
#define QUORVEL_RAW_FREE std::free
#endif

#ifdef QUORVEL_REPLACE_GLOBAL_NEW

namespace quorvel_test::allocation_detail {

inline void* Allocate(std::size_t Size, std::size_t Alignment) {
  if (CountAndDecide()) throw std::bad_alloc();
  if (Size == 0) Size = 1;
  void* p = Alignment <= alignof(std::max_align_t)
                ? QUORVEL_RAW_MALLOC(Size)
                : std::aligned_alloc(Alignment, (Size + Alignment - 1) / Alignment * Alignment);
  if (p == nullptr) throw std::bad_alloc();
  Gained(p);
  return p;
}

inline void Release(void* Block) noexcept {
  Released(Block);
  QUORVEL_RAW_FREE(Block);
}

inline void* AllocateOrNil(std::size_t Size, std::size_t Alignment) noexcept {
  try {
    return Allocate(Size, Alignment);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace quorvel_test::allocation_detail

namespace qad = quorvel_test::allocation_detail;

void* operator new(std::size_t n) {
  return qad::Allocate(n, 0);
}
void* operator new[](std::size_t n) {
  return qad::Allocate(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a) {
  return qad::Allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a) {
  return qad::Allocate(n, static_cast<std::size_t>(a));
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  return qad::AllocateOrNil(n, 0);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  return qad::AllocateOrNil(n, 0);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return qad::AllocateOrNil(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
  return qad::AllocateOrNil(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
  qad::Release(p);
}
void operator delete[](void* p) noexcept {
  qad::Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  qad::Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  qad::Release(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  qad::Release(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  qad::Release(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  qad::Release(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  qad::Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  qad::Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  qad::Release(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  qad::Release(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  qad::Release(p);
}

#endif  // QUORVEL_REPLACE_GLOBAL_NEW

#ifdef QUORVEL_WRAP_MALLOC

extern "C" {
void* __wrap_malloc(std::size_t Size) {
  namespace d = quorvel_test::allocation_detail;
  if (d::CountAndDecide()) return nullptr;
  void* p = __real_malloc(Size);
  d::Gained(p);
  return p;
}
void* __wrap_calloc(std::size_t Count, std::size_t Size) {
  namespace d = quorvel_test::allocation_detail;
  if (d::CountAndDecide()) return nullptr;
  void* p = __real_calloc(Count, Size);
  d::Gained(p);
  return p;
}
void* __wrap_realloc(void* Block, std::size_t Size) {
  namespace d = quorvel_test::allocation_detail;
  // A size of zero frees; only a request for memory can fail, and then the block stays.
  if (Size != 0 && d::CountAndDecide()) return nullptr;
  const int64_t before = Block != nullptr ? static_cast<int64_t>(malloc_usable_size(Block)) : 0;
  void* p = __real_realloc(Block, Size);
  if (p != nullptr || Size == 0) d::gState.LiveBytes -= before;
  d::Gained(p);
  return p;
}
void __wrap_free(void* Block) {
  quorvel_test::allocation_detail::Released(Block);
  __real_free(Block);
}
}

#endif  // QUORVEL_WRAP_MALLOC
