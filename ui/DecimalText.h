#pragma once
// The program's text-to-number rule lives in common/ (plain code reads files
// with it too); windows may keep including it from here.
#include "common/DecimalText.h"
