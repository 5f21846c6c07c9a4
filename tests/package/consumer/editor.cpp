// An application that opens the tree editor window on Qt widgets and draws it into a picture
// (offscreen, so that it needs no display).
#include <iostream>

#include "Trcolled.h"
#include "host/Application.h"
#include "host/forms/qt/QtWidgetSet.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  host::qt::StartOffscreen(96);
  host::qt::UseQtWidgetSet();
  Treecoll::TTreeCollection root(nullptr);
  root.Add("child", "TTreeCollection");
  bool drawn = false;
  host::WidgetSet().Post([&] {
    for (int i = 0; i < host::Application()->ComponentCount(); ++i) {
      if (auto* window = host::As<Trcolled::TTreeCollEdit>(host::Application()->Components(i))) {
        drawn = host::qt::SaveWindowImage(*window, argv[1]);
        window->Close();
      }
    }
  });
  Trcolled::EditTreeCollection(&root, nullptr);  // modal: returns once the window closed
  std::cout << (drawn ? "drawn" : "not drawn") << "\n";
  return drawn ? 0 : 1;
}
