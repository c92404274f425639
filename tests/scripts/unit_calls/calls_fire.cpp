// Alone, Fire(1) can only mean this file's own Fire; after fire_lib.cpp in
// one unit the library's Fire(int) matches better and is called instead.
static int Fire(long shots) { return static_cast<int>(shots) + 1; }

int Salvo() { return Fire(1); }
