#pragma once
// The decimal text rule of every field: common/DecimalText.h.
#include "common/DecimalText.h"
