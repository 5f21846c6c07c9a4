//===- host/system/BlockPool.cpp - Pooled small blocks -===//
//
// Inside a pooling scope, sizes up to kMaxPooled bytes are rounded up to 8 and served per
// size class: first from the thread's free list of that class, then from the list all threads
// share, then by cutting the next block from the thread's current region, a huge page. Freed
// pool blocks go to the freeing thread's list; when a thread ends, its lists join the shared
// ones. Where the heap keeps the pages of large blocks, regions are heap memory, and a thread
// whose lists hold many blocks (a large tree was destroyed) gives back to the heap the regions
// it cut whose every block lies in its lists, so that the next images and buffers reuse their
// pages; elsewhere regions are mappings of their own, kept for the next trees. Which memory is a
// region is kept in a bitmap of the address space, one bit a region, read without a lock.
//
// Built without the pool (the build's QUORVEL_NODE_POOL option, off under AddressSanitizer),
// no block comes from the pool, so that a sanitizer keeps seeing each block's bounds and
// lifetime.
#include "host/system/BlockPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

#include "host/system/LargeBlocks.h"

#ifndef QUORVEL_NODE_POOL
#define QUORVEL_NODE_POOL 1
#endif

namespace host {

namespace {

thread_local bool gPooling = false;

}  // namespace

TPooledBlocks::TPooledBlocks() noexcept : FSaved(gPooling) {
  gPooling = true;
}

TPooledBlocks::~TPooledBlocks() {
  gPooling = FSaved;
}

bool PoolServesHere() noexcept {
  return QUORVEL_NODE_POOL && gPooling;
}

#if !QUORVEL_NODE_POOL

void* TakePoolBlock(std::size_t) noexcept {
  return nullptr;
}

bool GivePoolBlock(void*, std::size_t) noexcept {
  return false;
}

bool IsPoolBlock(const void*) noexcept {
  return false;
}

std::size_t PoolRegionCount() noexcept {
  return 0;
}

std::size_t PoolBytesTaken() noexcept {
  return 0;
}

void TrimPool() noexcept {}

#else

namespace {

// A size that is an odd multiple of 8 belongs to a class aligned to at most 8 (a size is a
// multiple of its alignment), so such blocks need only 8; every other block is cut on a
// 16-byte boundary, as operator new aligns.
constexpr std::size_t kGrain = 8;
constexpr std::size_t kNewAlignment = 16;
constexpr std::size_t kMaxPooled = 1024;
constexpr std::size_t kClasses = kMaxPooled / kGrain;
constexpr std::size_t kRegion = kHugePage;
// Regions lie below this address (the user half of a 48-bit address space).
constexpr uintptr_t kAddressLimit = uintptr_t{1} << 47;
// How many bytes of blocks a thread's lists hold before it looks for regions to give back:
// trees of up to a few hundred thousand nodes, made and dropped again and again, keep their
// regions, and only the memory of larger ones goes back to the heap.
constexpr std::size_t kTrimAfter = 16 * kRegion;
// Regions come from the heap in batches of consecutive huge pages, which go back to the heap
// when their last region does: large heap blocks, where single regions would leave gaps of the
// heap that only a region fits.
constexpr std::size_t kMaxBatch = 8;
constexpr std::size_t kBatches = 4096;

struct TFreeBlock {
  TFreeBlock* Next;
};

struct TBatch {
  uint8_t* Pages;
  std::size_t Count;
  std::size_t Next;  // the first region not yet handed out
  std::size_t Live;  // regions handed out and not given back
  TBatch* NextFree;
};

// The head of a region, before its first block. The thread that cut the region (its owner)
// counts the region's blocks in its own lists; a block given back by any other thread, or the
// owner's end, makes the region shared for good, and a shared region is never given back.
struct alignas(kNewAlignment) TRegionHead {
  // How many blocks were cut from the region, set once the owner moved on to another region
  // or ended; 0 while the region is being cut.
  std::atomic<uint32_t> Cut;
  std::atomic<bool> Shared;
  uint32_t Owner;   // the owner's number (`TLocal::Id`), 0 once given back
  uint32_t Listed;  // blocks of the region in the owner's lists, kept by the owner alone
  bool Leaving;     // set by the owner while it gives the region back
  TBatch* Batch;
};

std::size_t ClassOf(std::size_t Size) noexcept {
  return (Size + kGrain - 1) / kGrain - 1;
}

uintptr_t RegionOf(const void* Block) noexcept {
  return reinterpret_cast<uintptr_t>(Block) & ~(uintptr_t{kRegion} - 1);
}

TRegionHead& HeadOf(uintptr_t Region) noexcept {
  return *reinterpret_cast<TRegionHead*>(Region);
}

// One bit for every region-sized piece of the address space below kAddressLimit, set while
// that piece is a region; a mapping of 8 MiB of which only the words in use are ever filled
// in. Nil until the first region is made.
std::atomic<uint64_t*> gRegionBits{nullptr};

std::atomic_ref<uint64_t> RegionWord(uint64_t* Bits, uintptr_t Region) noexcept {
  return std::atomic_ref<uint64_t>(Bits[Region / kRegion / 64]);
}

uint64_t RegionBit(uintptr_t Region) noexcept {
  return uint64_t{1} << (Region / kRegion % 64);
}

// The lists every thread shares, the regions' batches and their count.
struct TShared {
  std::mutex Lock;
  TFreeBlock* Free[kClasses] = {};
  // Whether each list holds blocks, readable without the lock: a thread that finds a list
  // empty goes on cutting blocks without locking.
  std::atomic<bool> Filled[kClasses] = {};
  std::size_t Regions = 0;
  TBatch* Batch = nullptr;  // the batch regions are handed out from
  TBatch* FreeBatches = nullptr;
  std::size_t UsedBatches = 0;
  TBatch Batches[kBatches] = {};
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
  uint32_t CutHere;         // blocks cut from the current region
  uint32_t Id;              // the thread's number, from 1
  std::size_t ListedBytes;  // of the blocks in the lists, as far as the thread counted them
  std::size_t CutBytes;     // of the blocks cut, for `PoolBytesTaken`
  // Blocks of regions the thread does not own in its lists, less those taken from them; not
  // kept once it took a list from the shared ones (`Adopted`), which it then does not know.
  std::ptrdiff_t Foreign;
  bool Adopted;
  bool Started;
  bool Retired;
};

std::atomic<uint32_t> gThreads{0};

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

// Says how many blocks the thread cut from its current region, which it leaves.
void LeaveRegion(TLocal& Local) noexcept {
  if (Local.End == nullptr) return;
  HeadOf(RegionOf(Local.End - 1)).Cut.store(Local.CutHere, std::memory_order_release);
  Local.Next = Local.End = nullptr;
  Local.CutHere = 0;
}

void ShareOwnRegions(const TLocal& Local) noexcept;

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
    LeaveRegion(local);
    ShareOwnRegions(local);
    local.Retired = true;
  }
};

void Start(TLocal& Local) {
  static thread_local TRetireAtExit retire;
  (void)retire;
  Local.Id = gThreads.fetch_add(1, std::memory_order_relaxed) + 1;
  Local.Started = true;
}

// The caller holds the shared lock.
uint64_t* RegionBits() noexcept {
  uint64_t* bits = gRegionBits.load(std::memory_order_relaxed);
  if (bits != nullptr) return bits;
  void* mapped = mmap(nullptr, kAddressLimit / kRegion / 8, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  bits = static_cast<uint64_t*>(mapped);
  gRegionBits.store(bits, std::memory_order_release);
  return bits;
}

// A batch of regions from the heap, as many as there are already (at most kMaxBatch), so that
// the pool grows by batches of a size in proportion to it; nil when the heap refuses. The
// caller holds the shared lock.
TBatch* NewBatch(TShared& Shared) noexcept {
  TBatch* batch = Shared.FreeBatches;
  if (batch != nullptr) {
    Shared.FreeBatches = batch->NextFree;
  } else if (Shared.UsedBatches < kBatches) {
    batch = &Shared.Batches[Shared.UsedBatches++];
  } else {
    return nullptr;
  }
  // Batches serve a heap that keeps the pages; a mapping of its own is filled in at once, so it
  // is of one region, which a small tree does not overfill.
  const std::size_t count =
      HeapKeepsLargeBlocks() ? std::clamp<std::size_t>(Shared.Regions, 1, kMaxBatch) : 1;
  uint8_t* pages = AllocateHugePages(count);
  if (pages == nullptr || reinterpret_cast<uintptr_t>(pages) + count * kRegion > kAddressLimit) {
    FreeHugePages(pages, count);
    batch->NextFree = Shared.FreeBatches;
    Shared.FreeBatches = batch;
    return nullptr;
  }
  *batch = TBatch{pages, count, 0, 0, nullptr};
  return batch;
}

// A fresh region of one huge page on its boundary, so that its head is found from any block
// in it; nil when the system has no memory.
uint8_t* NewRegion(uint32_t Owner) noexcept {
  TShared& shared = Shared();
  std::lock_guard guard(shared.Lock);
  uint64_t* bits = RegionBits();
  if (bits == nullptr) return nullptr;
  if (shared.Batch == nullptr || shared.Batch->Next == shared.Batch->Count) {
    shared.Batch = NewBatch(shared);
    if (shared.Batch == nullptr) return nullptr;
  }
  TBatch* batch = shared.Batch;
  uint8_t* region = batch->Pages + batch->Next++ * kRegion;
  ++batch->Live;
  new (region) TRegionHead{{0}, {false}, Owner, 0, false, batch};
  const auto base = reinterpret_cast<uintptr_t>(region);
  RegionWord(bits, base).fetch_or(RegionBit(base), std::memory_order_release);
  ++shared.Regions;
  return region;
}

// Gives a region back; its batch goes back to the heap with its last region. The caller holds
// the shared lock.
void GiveBackRegion(TShared& Shared, uint64_t* Bits, uintptr_t Region) noexcept {
  RegionWord(Bits, Region).fetch_and(~RegionBit(Region), std::memory_order_release);
  --Shared.Regions;
  TRegionHead& head = HeadOf(Region);
  head.Owner = 0;  // no thread's: the batch may live on, and with it the region's place in it
  TBatch* batch = head.Batch;
  if (--batch->Live != 0) return;
  if (batch == Shared.Batch) Shared.Batch = nullptr;
  FreeHugePages(batch->Pages, batch->Count);
  batch->Pages = nullptr;
  batch->NextFree = Shared.FreeBatches;
  Shared.FreeBatches = batch;
}

// Where a block of `Bytes` is cut at `Next`: on the next 16-byte boundary unless its size is an
// odd multiple of 8.
uint8_t* CutPoint(uint8_t* Next, std::size_t Bytes) noexcept {
  if (Bytes % kNewAlignment != 0) return Next;
  return Next + (kNewAlignment - reinterpret_cast<uintptr_t>(Next) % kNewAlignment) % kNewAlignment;
}

// Calls `Visit` with every region handed out. The caller holds the shared lock.
template <class F>
void ForEachRegion(TShared& Shared, F&& Visit) {
  for (std::size_t b = 0; b < Shared.UsedBatches; ++b) {
    const TBatch& batch = Shared.Batches[b];
    if (batch.Pages == nullptr) continue;
    for (std::size_t r = 0; r < batch.Next; ++r) {
      Visit(reinterpret_cast<uintptr_t>(batch.Pages + r * kRegion));
    }
  }
}

void ShareOwnRegions(const TLocal& Local) noexcept {
  TShared& shared = Shared();
  std::lock_guard guard(shared.Lock);
  ForEachRegion(shared, [&](uintptr_t Region) {
    TRegionHead& head = HeadOf(Region);
    if (head.Owner == Local.Id) head.Shared.store(true, std::memory_order_relaxed);
  });
}

// The next block of `Bytes` from the thread's current region; nil when it has no room left.
void* CutFromCurrent(TLocal& Local, std::size_t Bytes) noexcept {
  uint8_t* at = CutPoint(Local.Next, Bytes);
  if (Local.End == nullptr || static_cast<std::size_t>(Local.End - at) < Bytes) return nullptr;
  Local.Next = at + Bytes;
  ++Local.CutHere;
  Local.CutBytes += Bytes;
  return at;
}

// The next block of `Bytes` from the thread's current region, or from a fresh one when the
// current one has no room left; nil when no region can be made.
void* Cut(TLocal& Local, std::size_t Bytes) noexcept {
  if (void* block = CutFromCurrent(Local, Bytes)) return block;
  uint8_t* region = NewRegion(Local.Id);  // the rest of the old region stays unused
  if (region == nullptr) return nullptr;
  LeaveRegion(Local);
  Local.Next = region + sizeof(TRegionHead);
  Local.End = region + kRegion;
  return CutFromCurrent(Local, Bytes);
}

// A block of size class `Class` when the thread's own list of that class is empty: kept apart
// from the taking of a listed block, which stays a few instructions.
void* TakeFromElsewhere(TLocal& Local, std::size_t Class) noexcept {
  if (!Local.Started) Start(Local);
  if (TFreeBlock* list = TakeShared(Class, !Local.Retired)) {
    if (!Local.Retired) {
      Local.Free[Class] = list->Next;
      Local.Adopted = true;
    }
    return list;
  }
  return Cut(Local, (Class + 1) * kGrain);
}

// Gives back to the heap every region of the thread's own whose blocks all lie in its lists
// (none in use, none given back by another thread). When those were all the blocks of its
// lists (a tree gone whole), the lists are emptied at once; else they are walked for them.
void GiveBackFreeRegions(TLocal& Local) {
  TShared& shared = Shared();
  const uintptr_t current = Local.End == nullptr ? 0 : RegionOf(Local.End - 1);
  std::vector<uintptr_t> leaving;
  bool whole = !Local.Adopted && Local.Foreign == 0;
  {
    std::lock_guard guard(shared.Lock);
    ForEachRegion(shared, [&](uintptr_t Region) {
      TRegionHead& head = HeadOf(Region);
      if (head.Owner != Local.Id) return;
      const uint32_t cut =
          Region == current ? Local.CutHere : head.Cut.load(std::memory_order_acquire);
      if (!head.Shared.load(std::memory_order_relaxed) && cut != 0 && head.Listed == cut) {
        leaving.push_back(Region);
      } else if (head.Listed != 0) {
        whole = false;
      }
    });
  }
  if (leaving.empty()) return;
  for (uintptr_t region : leaving) {
    HeadOf(region).Leaving = true;
    if (region == current) LeaveRegion(Local);
  }
  for (TFreeBlock*& list : Local.Free) {
    if (whole) {
      list = nullptr;
      continue;
    }
    for (TFreeBlock** link = &list; *link != nullptr;) {
      const TRegionHead& head = HeadOf(RegionOf(*link));
      if (head.Owner == Local.Id && head.Leaving) {
        *link = (*link)->Next;
      } else {
        link = &(*link)->Next;
      }
    }
  }
  if (whole) Local.Adopted = false;
  std::lock_guard guard(shared.Lock);
  uint64_t* bits = gRegionBits.load(std::memory_order_relaxed);
  for (uintptr_t region : leaving) GiveBackRegion(shared, bits, region);
}

}  // namespace

bool IsPoolBlock(const void* Block) noexcept {
  uint64_t* bits = gRegionBits.load(std::memory_order_acquire);
  const uintptr_t region = RegionOf(Block);
  if (bits == nullptr || region >= kAddressLimit) return false;
  return (RegionWord(bits, region).load(std::memory_order_acquire) & RegionBit(region)) != 0;
}

void* TakePoolBlock(std::size_t Size) noexcept {
  if (!gPooling || Size > kMaxPooled || Size == 0) return nullptr;
  const std::size_t c = ClassOf(Size);
  TLocal& local = gLocal;
  if (TFreeBlock* block = local.Free[c]) {
    local.Free[c] = block->Next;
    local.ListedBytes -= std::min(local.ListedBytes, (c + 1) * kGrain);
    TRegionHead& head = HeadOf(RegionOf(block));
    if (head.Owner == local.Id) {
      --head.Listed;
    } else {
      --local.Foreign;
    }
    return block;
  }
  // The block cut from the current region when no list has one, in line: a tree loaded after
  // a large one was given back cuts every node.
  if (!Shared().Filled[c].load(std::memory_order_relaxed)) {
    if (void* block = CutFromCurrent(local, (c + 1) * kGrain)) return block;
  }
  return TakeFromElsewhere(local, c);
}

bool GivePoolBlock(void* Block, std::size_t Size) noexcept {
  if (!IsPoolBlock(Block)) return false;
  const std::size_t c = ClassOf(Size);
  auto* block = static_cast<TFreeBlock*>(Block);
  TLocal& local = gLocal;
  if (!local.Started) Start(local);
  TRegionHead& head = HeadOf(RegionOf(Block));
  if (local.Retired || head.Owner != local.Id) {
    if (!head.Shared.load(std::memory_order_relaxed)) {
      head.Shared.store(true, std::memory_order_relaxed);
    }
  }
  if (local.Retired) {
    PushShared(c, block, block);
    return true;
  }
  block->Next = local.Free[c];
  local.Free[c] = block;
  local.ListedBytes += (c + 1) * kGrain;
  if (head.Owner == local.Id) {
    ++head.Listed;
  } else {
    ++local.Foreign;
  }
  return true;
}

std::size_t PoolBytesTaken() noexcept {
  const TLocal& local = gLocal;
  return local.CutBytes - std::min(local.CutBytes, local.ListedBytes);
}

std::size_t PoolRegionCount() noexcept {
  TShared& shared = Shared();
  std::lock_guard guard(shared.Lock);
  return shared.Regions;
}

void TrimPool() noexcept {
  TLocal& local = gLocal;
  if (local.ListedBytes < kTrimAfter || local.Retired || !HeapKeepsLargeBlocks()) return;
  local.ListedBytes = 0;
  try {
    GiveBackFreeRegions(local);
  } catch (const std::bad_alloc&) {
    // no room for the list of leaving regions: they stay, as they would without the look
  }
}

#endif

}  // namespace host
