//===- host/classes/Errors.h - Exception classes of the host's Classes unit -*- C++ -*-===//
#pragma once

#include "host/System.h"

namespace host {

// Declares the exception classes as a tree, each line giving a class and its base. A handler for
// EStreamError also catches file and filer errors, one for EFilerError those of reading, writing,
// class lookup and images; the last five stand directly under Exception.
QUORVEL_EXCEPTION(EStreamError, Exception);
QUORVEL_EXCEPTION(EFCreateError, EStreamError);
QUORVEL_EXCEPTION(EFOpenError, EStreamError);
QUORVEL_EXCEPTION(EFilerError, EStreamError);
QUORVEL_EXCEPTION(EReadError, EFilerError);
QUORVEL_EXCEPTION(EWriteError, EFilerError);
QUORVEL_EXCEPTION(EClassNotFound, EFilerError);
QUORVEL_EXCEPTION(EInvalidImage, EFilerError);
QUORVEL_EXCEPTION(EResNotFound, Exception);
QUORVEL_EXCEPTION(EComponentError, Exception);
QUORVEL_EXCEPTION(EParserError, Exception);
QUORVEL_EXCEPTION(EInvalidOperation, Exception);
QUORVEL_EXCEPTION(EOutOfResources, Exception);

}  // namespace host
