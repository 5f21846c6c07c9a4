//===- host/Classes.h - The host's Classes unit -*- C++ -*-===//
//
// One include for everything of the Classes unit; each part lives in host/classes/.
#pragma once

#include "host/classes/ClassRegistry.h"
#include "host/classes/Collection.h"
#include "host/classes/Component.h"
#include "host/classes/Errors.h"
#include "host/classes/FileSystem.h"
#include "host/classes/Filer.h"
#include "host/classes/ObjectText.h"
#include "host/classes/Parser.h"
#include "host/classes/Persistent.h"
#include "host/classes/Streams.h"
#include "host/classes/Strings.h"
