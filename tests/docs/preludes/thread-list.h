// The lists, and an item to add.
#include "Quorvellists.h"

using namespace Quorvellists;

inline void DocBlock(void* p) {
