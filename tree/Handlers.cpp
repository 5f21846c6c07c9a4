//===- tree/Handlers.cpp - Change handlers that own a callable -===//
//
// A callable lives in a block with a count of its holders; the method reference handed out
// names the block as its object and `callBlock` as its function, and that function is how a
// method is told to be one of these. A call holds the block as well, so that a handler that
// gives the tree another handler while it runs is not destroyed under itself.
#include "treecoll/Handlers.h"

#include <atomic>
#include <utility>

namespace Treecoll {

namespace {

struct THandlerBlock {
  std::function<void(TTreeCollection*)> Callable;
  std::atomic<int64_t> Holders{1};
};

void RetainBlock(THandlerBlock* Block) noexcept {
  Block->Holders.fetch_add(1, std::memory_order_relaxed);
}

void ReleaseBlock(THandlerBlock* Block) noexcept {
  if (Block->Holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete Block;
}

void CallBlock(void* Data, TTreeCollection* Item) {
  auto* block = static_cast<THandlerBlock*>(Data);
  RetainBlock(block);
  struct TRelease {
    THandlerBlock* Block;
    ~TRelease() { ReleaseBlock(Block); }
  } release{block};
  block->Callable(Item);
}

THandlerBlock* BlockOf(TTreeCollectionOnChange Method) noexcept {
  return Method.Code() == &CallBlock ? static_cast<THandlerBlock*>(Method.Data()) : nullptr;
}

}  // namespace

namespace detail {

void RetainHandler(TTreeCollectionOnChange Method) noexcept {
  if (THandlerBlock* block = BlockOf(Method)) RetainBlock(block);
}

void ReleaseHandler(TTreeCollectionOnChange Method) noexcept {
  if (THandlerBlock* block = BlockOf(Method)) ReleaseBlock(block);
}

}  // namespace detail

TChangeHandler::TChangeHandler(std::function<void(TTreeCollection*)> Callable) {
  if (Callable)
    FMethod = TTreeCollectionOnChange(new THandlerBlock{std::move(Callable)}, &CallBlock);
}

TChangeHandler::TChangeHandler(TTreeCollectionOnChange Method) noexcept : FMethod(Method) {
  detail::RetainHandler(FMethod);
}

TChangeHandler::TChangeHandler(const TChangeHandler& Other) noexcept
    : TChangeHandler(Other.FMethod) {}

TChangeHandler::TChangeHandler(TChangeHandler&& Other) noexcept
    : FMethod(std::exchange(Other.FMethod, TTreeCollectionOnChange())) {}

TChangeHandler& TChangeHandler::operator=(TChangeHandler Other) noexcept {
  std::swap(FMethod, Other.FMethod);
  return *this;
}

TChangeHandler::~TChangeHandler() {
  detail::ReleaseHandler(FMethod);
}

}  // namespace Treecoll
