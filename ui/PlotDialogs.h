#pragma once
// Routes the plot library's message boxes and colour dialog through the
// program's dialog seam, so they behave (and are answered in tests) like the
// program's own.
void RoutePlotDialogs();
