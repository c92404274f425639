// The network events of the set "ServerClient" whose owning systems are not
// built yet, declared with name, format and flags only, so that the client
// numbers the same set as the server from the start. The table shrinks as
// the systems land and declare their events themselves; a declaration left
// behind is harmless (a second definition with the same format shares the
// first one's place) but a changed format is a definition error.
#pragma once

// The number of declarations made here. Calling it also keeps this module,
// and with it the declarations, in a program that links the library.
int GetPendingNetEventCount();
