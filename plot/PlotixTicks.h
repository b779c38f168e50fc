#pragma once
// Round scales for a zoomed plot: the ten divisions of an axis on a step of
// 1, 2 or 5 times a power of ten, starting at a whole multiple of the step,
// so the eleven labels under the major grid lines are round numbers.

// The smallest round step (1, 2 or 5 x 10^n) of at least v; v itself when
// it is no positive finite number.
double roundStepAtLeast(double v);

struct RoundRange {
    double lo = 0, hi = 0, step = 0; // hi = lo + 10 step
};

// The ten-step range on the smallest round step of at least minStep that
// holds lo..hi (lo < hi), its start a whole multiple of the step. lo..hi
// itself (step 0) when it is empty, inverted or not finite.
RoundRange roundRange(double lo, double hi, double minStep);
