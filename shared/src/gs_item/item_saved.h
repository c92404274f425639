// The character record's byte-buffer values that the item code saves
// (container, cool-downs, equipment, soul flash).
#pragma once

namespace ev_base {
class EvDict;
class EvMemPacket;
}  // namespace ev_base

// The written packet in its saved form, as the key's byte-buffer value.
bool StoreSavedRecord(ev_base::EvDict& record, const char* key, const ev_base::EvMemPacket& p);
// The key's buffer; false when it is missing or empty.
bool FindSavedRecord(ev_base::EvDict& record, const char* key, const void** data, int* size);
