// The loads of the comma-table loader on this thread, counted: a row reader
// that keeps the columns of its titles itself (instead of asking GetRowCell
// for every cell) knows a new load, and so new titles, by a new count.
#pragma once

#include <cstdint>

uint64_t GetResTableLoadCount();
