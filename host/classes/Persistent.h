//===- host/classes/Persistent.h - TPersistent, the base of streamable objects -*- C++ -*-===//
#pragma once

#include <string>

#include "host/System.h"

namespace host {

class TFiler;

/// The base of every object that can be assigned and streamed.
class TPersistent : public TObject {
  QUORVEL_CLASS(TPersistent, TObject)

 public:
  TPersistent() = default;

  /// Copies this object into `Dest`. The base cannot and raises `EConvertError` (SAssignError).
  virtual void AssignTo(TPersistent* Dest);
  /// Declares unpublished data for component streaming; the base declares none.
  virtual void DefineProperties(TFiler* Filer);
  /// Copies `Source` into this object. The base lets `Source` assign itself (`AssignTo`); a nil
  /// source, or one that cannot, raises `EConvertError` (SAssignError).
  virtual void Assign(TPersistent* Source);
  /// The object that owns this one in the host's sense, or nil. The base has none.
  virtual TPersistent* GetOwner();
  /// The dotted name path used in messages: the class name in the base.
  virtual std::string GetNamePath();

 protected:
  [[noreturn]] void AssignError(TPersistent* Source);
};

}  // namespace host
