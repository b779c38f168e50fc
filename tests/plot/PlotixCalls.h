#pragma once
// Plays a byte string as a sequence of calls on a fresh plot: every exported
// operation, zoom drags and clicks, Ctrl and Shift clicks and drags placing
// the cursors, the colour, cursor and reference commands, the text message,
// the middle button, paints and small pictures, with values from everyday
// numbers to the ends of their types. After each call it checks what must hold whatever a caller
// does (the invariants, and what the call itself promises) and stops at the
// first fault. Shared by the fuzz target and the tests that replay its
// corpus. Needs a QApplication.

#include <QString>
#include <cstddef>
#include <cstdint>

// The first fault found, naming the call; empty when every check held.
QString playPlotixCalls(const std::uint8_t *data, std::size_t size);
