#pragma once
// The program directory: common/ProgramDir.h.
#include "common/ProgramDir.h"
