//===- examples/two_libraries/two_libraries.cpp - One file, node classes from two libraries ---===//
//
// Loads a tree file whose nodes are beds and plants from the garden library and tools from
// the tool shed library. Neither this program nor the libraries call RegisterClass: each
// class registered itself by its declaration. Usage: two_libraries FILE
#include <iostream>

#include "Treecoll.h"
#include "garden/Garden.h"
#include "toolshed/Toolshed.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: two_libraries FILE\n";
    return 2;
  }
  Treecoll::TTreeCollection plot(nullptr);
  Treecoll::LoadTreeCollectionFromFile(&plot, argv[1]);

  int plants = 0;
  int tools = 0;
  for (auto [node, depth] : std::as_const(plot).Descendants()) {
    std::cout << std::string(2 * static_cast<size_t>(depth - 1), ' ');
    if (const auto* plant = node->As<garden::TPlant>()) {
      std::cout << "plant " << plant->Describe() << "\n";
      ++plants;
    } else if (const auto* tool = node->As<toolshed::TTool>()) {
      std::cout << "tool " << tool->Describe() << "\n";
      ++tools;
    } else {
      std::cout << node->ClassName() << " " << node->GetCaption() << "\n";
    }
  }
  return plants == 3 && tools == 2 ? 0 : 1;
}
