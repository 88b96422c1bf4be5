// The MDX reader is declared with the other in formats/readers.h.
#pragma once
#include "formats/readers.h"
