// An application that links the installed library: one node with one child is 33 bytes.
#include <iostream>

#include "Treecoll.h"

int main() {
  Treecoll::TTreeCollection root(nullptr);
  root.Add("child", "TTreeCollection");
  host::TMemoryStream stream;
  Treecoll::WriteCollectionToStream(&root, &stream);
  std::cout << stream.GetSize() << " bytes\n";
  return 0;
}
