//===- tree/NodeMemory.cpp - Where tree nodes live -===//
//
// Nodes made inside a pooling scope (the reader's, `Add`'s) take pool blocks
// (host/system/BlockPool.h); every other node, and every node of a class aligned above 16,
// is an ordinary heap block.
#include "host/system/BlockPool.h"
#include "treecoll/TreeNode.h"

#include <new>

namespace Treecoll {

void* TTreeCollection::operator new(std::size_t Size) {
  if (void* block = host::TakePoolBlock(Size)) return block;
  return ::operator new(Size);
}

void TTreeCollection::operator delete(void* Block, std::size_t Size) noexcept {
  // clang has no sized deallocation unless asked for it
  if (!host::GivePoolBlock(Block, Size)) ::operator delete(Block);
}

// The pool cuts blocks aligned to at most 16.
void* TTreeCollection::operator new(std::size_t Size, std::align_val_t Alignment) {
  return ::operator new(Size, Alignment);
}

void TTreeCollection::operator delete(void* Block, std::size_t,
                                      std::align_val_t Alignment) noexcept {
  ::operator delete(Block, Alignment);  // clang has no sized deallocation unless asked for it
}

}  // namespace Treecoll
