#pragma once

#include "platform/file_calls.h"

namespace perchlight {

// The calendar folder's file system calls are the shared writer's: a test's
// fake of one fails the other's calls too.
using VdirFileCalls = FileCalls;

}  // namespace perchlight
