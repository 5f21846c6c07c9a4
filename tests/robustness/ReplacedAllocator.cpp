//===- robustness/ReplacedAllocator.cpp - The counting, failing allocator of this program -===//
//
// The one source of test_robustness that defines the replaced operator new and delete and the
// wrapped malloc, calloc, realloc and free.
#define QUORVEL_REPLACE_GLOBAL_NEW
#define QUORVEL_WRAP_MALLOC
#include "support/FailingAllocator.h"
