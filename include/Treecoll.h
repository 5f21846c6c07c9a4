//===- Treecoll.h - Persistent trees of application-defined node classes -*- C++ -*-===//
//
// Unit Treecoll: the node class `TTreeCollection` with its navigation, paths, ordering and
// change notification; the level index `TLevels`; the tree stream (`TTreeCollFiler`,
// `WriteCollectionToStream`, `ReadCollectionFromStream`, `AssignProperties`); the hex text form
// and tree files; the root component `TRootCollection` and component text conversion; and the
// item class registry with the unit's start-up and shut-down. Beside the classic interface,
// the C++ face: handlers from any callable (Handlers.h), ranges over children, descendants
// and ancestors (NodeRanges.h), typed children and checked downcasts (TreeNode.h), level rows
// as views (Levels.h).
//
// The unit is large, so its declarations live in the parts below; include this header.
#pragma once

#include "treecoll/Handlers.h"
#include "treecoll/NodeRanges.h"
#include "treecoll/TreeNode.h"
#include "treecoll/Levels.h"
#include "treecoll/Filer.h"
#include "treecoll/StreamError.h"
#include "treecoll/GenericNode.h"
#include "treecoll/TextForm.h"
#include "treecoll/JsonForm.h"
#include "treecoll/RootCollection.h"
#include "treecoll/ItemRegistry.h"
