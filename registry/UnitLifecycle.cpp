//===- registry/UnitLifecycle.cpp - The unit's start-up and shut-down ---===//
//
// A static object of this file runs the start-up when the library is loaded and the shut-down
// when it is unloaded. Everything they touch outlives every static object: the host's class
// registry and application object, and the item class registry, are created on first use and
// never destroyed.
#include "treecoll/ItemRegistry.h"

#include <cstdint>

#include "host/Application.h"
#include "host/classes/ClassRegistry.h"
#include "registry/ItemRegistryState.h"
#include "registry/UnitNotice.h"

// Referenced by the link options of the library target, so that a program linking the static
// library always takes this file and with it the static object below.
extern "C" {
extern const int quorvel_unit_lifecycle;
const int quorvel_unit_lifecycle = 1;
}

namespace Treecoll {
namespace {

// 0 when the library is loaded; each start-up lowers it and each shut-down raises it.
int32_t gStartupCounter = 0;

}  // namespace

void UnitStartup() {
  if (gStartupCounter-- != 0) return;
  if (host::GetClass("TTreeCollection") == nullptr) RegisterTreeCollectionWithHost();
  detail::OpenItemRegistry();
}

void UnitShutdown() {
  if (++gStartupCounter != 0) return;
  detail::CloseItemRegistry();
  const detail::TNotice notice = detail::UnitNotice();
  host::Application()->MessageBox(notice.Text, notice.Caption,
                                  host::MB_OK | host::MB_ICONINFORMATION);
}

namespace {

struct TUnitLifecycle {
  TUnitLifecycle() { UnitStartup(); }
  ~TUnitLifecycle() {
    try {
      UnitShutdown();
    } catch (...) {
      // The process is ending: a failed notice must not abort it.
    }
  }
};

const TUnitLifecycle UnitLifecycle;

}  // namespace
}  // namespace Treecoll
