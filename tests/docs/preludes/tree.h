// The tree unit.
#include "Treecoll.h"

inline void DocBlock() {
