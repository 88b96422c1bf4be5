// The status codes, which the platform's file functions return as every
// other layer does, are defined in platform/status.h; including this
// header names them too.
#pragma once
#include "platform/status.h"
