//===- tree/NodeMemory.cpp - Pooled storage of tree nodes -===//
//
// Inside a pooling scope, sizes up to kMaxPooled bytes are rounded up to 8 and served per
// size class: first from the thread's free list of that class, then from the list all threads
// share, then by cutting the next block from the thread's current region. Freed pool blocks go
// to the freeing thread's list; when a thread ends, its lists join the shared ones. Regions are
// kept for the life of the process, so the memory of the largest trees stays reserved for the
// next ones. The bases of all regions are kept in a table that is only ever added to, read
// without a lock.
//
// Built without the pool (the build's QUORVEL_NODE_POOL option, off under AddressSanitizer),
// every node is a plain heap block, so that a sanitizer keeps seeing each node's bounds and
// lifetime.
#include "tree/NodeMemory.h"

#include "host/system/LargeBlocks.h"
#include "treecoll/TreeNode.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

#ifndef QUORVEL_NODE_POOL
#define QUORVEL_NODE_POOL 1
#endif

namespace Treecoll::detail {

namespace {

thread_local bool gPooling = false;

}  // namespace

TPooledNodes::TPooledNodes() noexcept : FSaved(gPooling) {
  gPooling = true;
}

TPooledNodes::~TPooledNodes() {
  gPooling = FSaved;
}

#if !QUORVEL_NODE_POOL

void* AllocateNode(std::size_t Size) {
  return ::operator new(Size);
}

void FreeNode(void* Block, std::size_t) noexcept {
  ::operator delete(Block);  // clang has no sized deallocation unless asked for it
}

#else

namespace {

// A size that is an odd multiple of 8 belongs to a class aligned to at most 8 (a size is a
// multiple of its alignment), so such blocks need only 8; every other block is cut on a
// 16-byte boundary, as operator new aligns.
constexpr std::size_t kGrain = 8;
constexpr std::size_t kNewAlignment = 16;
constexpr std::size_t kMaxPooled = 1024;
constexpr std::size_t kClasses = kMaxPooled / kGrain;
constexpr std::size_t kRegion = host::kHugePage;
// Region bases, open addressing; at most half full, so a pool of up to 8 GiB.
constexpr std::size_t kSlots = std::size_t{1} << 13;
constexpr std::size_t kMaxRegions = kSlots / 2;

struct TFreeBlock {
  TFreeBlock* Next;
};

std::size_t ClassOf(std::size_t Size) noexcept {
  return (Size + kGrain - 1) / kGrain - 1;
}

std::atomic<uintptr_t> gRegions[kSlots];

std::size_t SlotOf(uintptr_t Base) noexcept {
  return static_cast<std::size_t>((Base / kRegion) * 0x9E3779B97F4A7C15ull >> 51) % kSlots;
}

bool IsPooled(const void* Block) noexcept {
  const uintptr_t base = reinterpret_cast<uintptr_t>(Block) & ~(uintptr_t{kRegion} - 1);
  for (std::size_t s = SlotOf(base);; s = (s + 1) % kSlots) {
    const uintptr_t entry = gRegions[s].load(std::memory_order_acquire);
    if (entry == base) return true;
    if (entry == 0) return false;
  }
}

// The lists every thread shares, and the count of regions.
struct TShared {
  std::mutex Lock;
  TFreeBlock* Free[kClasses] = {};
  // Whether each list holds blocks, readable without the lock: a thread that finds a list
  // empty goes on cutting blocks without locking.
  std::atomic<bool> Filled[kClasses] = {};
  std::size_t Regions = 0;
};

TShared& Shared() {
  static auto* shared = new TShared;  // never destroyed: nodes may die in static destructors
  return *shared;
}

// Trivially destructible, so that it stays usable after the thread's exit hooks have run
// (a node may be destroyed by a static destructor after them); `Retired` then sends every
// call to the shared lists.
struct TLocal {
  TFreeBlock* Free[kClasses];
  uint8_t* Next;
  uint8_t* End;
  bool Started;
  bool Retired;
};

thread_local TLocal gLocal;

void PushShared(std::size_t Class, TFreeBlock* First, TFreeBlock* Last) {
  TShared& shared = Shared();
  std::lock_guard guard(shared.Lock);
  Last->Next = shared.Free[Class];
  shared.Free[Class] = First;
  shared.Filled[Class].store(true, std::memory_order_relaxed);
}

TFreeBlock* TakeShared(std::size_t Class, bool Whole) {
  TShared& shared = Shared();
  if (!shared.Filled[Class].load(std::memory_order_relaxed)) return nullptr;
  std::lock_guard guard(shared.Lock);
  TFreeBlock* list = shared.Free[Class];
  if (list != nullptr) shared.Free[Class] = Whole ? nullptr : list->Next;
  shared.Filled[Class].store(shared.Free[Class] != nullptr, std::memory_order_relaxed);
  return list;
}

// Hands the thread's free lists to the other threads when the thread ends.
struct TRetireAtExit {
  ~TRetireAtExit() {
    TLocal& local = gLocal;
    for (std::size_t c = 0; c < kClasses; ++c) {
      TFreeBlock* first = local.Free[c];
      if (first == nullptr) continue;
      TFreeBlock* last = first;
      while (last->Next != nullptr) last = last->Next;
      PushShared(c, first, last);
      local.Free[c] = nullptr;
    }
    local.Next = local.End = nullptr;
    local.Retired = true;
  }
};

void Start(TLocal& Local) {
  static thread_local TRetireAtExit retire;
  (void)retire;
  Local.Started = true;
}

// A fresh region of one huge page on its boundary, so that its base is found from any block
// in it; nil when the table of regions is full or the system has no memory.
uint8_t* NewRegion() {
  TShared& shared = Shared();
  std::lock_guard guard(shared.Lock);
  if (shared.Regions == kMaxRegions) return nullptr;
  uint8_t* region = host::MapHugePage();
  if (region == nullptr) return nullptr;
  const auto base = reinterpret_cast<uintptr_t>(region);
  std::size_t s = SlotOf(base);
  while (gRegions[s].load(std::memory_order_relaxed) != 0) s = (s + 1) % kSlots;
  gRegions[s].store(base, std::memory_order_release);
  ++shared.Regions;
  return region;
}

void* Cut(TLocal& Local, std::size_t Bytes) {
  if (Bytes % kNewAlignment == 0) {
    const auto misplaced = reinterpret_cast<uintptr_t>(Local.Next) % kNewAlignment;
    if (misplaced != 0) Local.Next += kNewAlignment - misplaced;
  }
  if (static_cast<std::size_t>(Local.End - Local.Next) < Bytes) {
    uint8_t* region = NewRegion();  // the rest of the old region stays unused
    if (region == nullptr) return nullptr;
    Local.Next = region;
    Local.End = region + kRegion;
  }
  void* block = Local.Next;
  Local.Next += Bytes;
  return block;
}

// A block of size class `Class` when the thread's own list of that class is empty: kept apart
// from the taking of a listed block, which stays a few instructions.
void* AllocateFromElsewhere(TLocal& Local, std::size_t Class, std::size_t Size) {
  if (!Local.Started) Start(Local);
  if (TFreeBlock* list = TakeShared(Class, !Local.Retired)) {
    if (!Local.Retired) Local.Free[Class] = list->Next;
    return list;
  }
  if (void* block = Cut(Local, (Class + 1) * kGrain)) return block;
  return ::operator new(Size);
}

}  // namespace

void* AllocateNode(std::size_t Size) {
  if (!gPooling || Size > kMaxPooled || Size == 0) return ::operator new(Size);
  const std::size_t c = ClassOf(Size);
  TLocal& local = gLocal;
  if (TFreeBlock* block = local.Free[c]) {
    local.Free[c] = block->Next;
    return block;
  }
  return AllocateFromElsewhere(local, c, Size);
}

void FreeNode(void* Block, std::size_t Size) noexcept {
  if (Block == nullptr) return;
  if (!IsPooled(Block)) return ::operator delete(Block, Size);
  const std::size_t c = ClassOf(Size);
  auto* block = static_cast<TFreeBlock*>(Block);
  TLocal& local = gLocal;
  if (!local.Started) Start(local);
  if (local.Retired) return PushShared(c, block, block);
  block->Next = local.Free[c];
  local.Free[c] = block;
}

#endif

}  // namespace Treecoll::detail

namespace Treecoll {

// A class aligned above what `operator new` gives by itself gets blocks of its alignment from
// the system; the pool cuts blocks for at most 16.
void* TTreeCollection::operator new(std::size_t Size, std::align_val_t Alignment) {
  return ::operator new(Size, Alignment);
}

void TTreeCollection::operator delete(void* Block, std::size_t,
                                      std::align_val_t Alignment) noexcept {
  ::operator delete(Block, Alignment);  // clang has no sized deallocation unless asked for it
}

}  // namespace Treecoll
