// Create strings: the text form of a bundle of things to give a player, a
// header "v=1;s=N;b=F;|" followed by one "key=value;" clause list per record,
// each closed by "|". SCreateItem is one record: amounts of money, points,
// experience and nimbus, or an item with its count, colour, smithing level,
// binding, attribute, lifetime and gem holes. The writer checks each record
// before it writes it: a record that is not valid is logged at ERRO and ends
// the writing with false.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SCreateItem {
  int32_t money = 0;      // "$": bound money
  int32_t money2 = 0;     // "u$": money
  int32_t tp = 0;         // "tp"
  int32_t exp = 0;        // "exp"
  int32_t nimbus = 0;     // "nimbus"
  int32_t p = 0;          // "p"
  uint16_t itemId = 0;    // "i"
  int32_t count = 1;      // "%": written above 1
  int32_t colour = 0;     // "c": 0..6, compared unsigned
  int32_t smithLevel = 0; // "smL"
  int32_t bind = 0;       // "b": 0..4, compared unsigned
  uint16_t attribId = 0;  // "att"
  int8_t attribRate = 0;  // "attR": the attribute delta
  int32_t lifetime = 0;   // "t": seconds from the making
  int32_t gems = 0;       // "gCnt": gem holes
  uint8_t locked = 0;     // kept, never written

  // Reads one clause ("key=value;..." with empty tokens skipped) into this
  // record, which the caller has made ready; true when every token was well
  // formed and the record is valid afterwards. Unknown keys are logged and
  // skipped.
  bool LoadFromString(const char* clause);
  // Any amount set; else an existing template, a count above 0, a smithing
  // level within the item system's highest, binding at most 4, colour at most 6.
  bool IsValid() const;
  // The record's clause list; false (logged, text left empty) when not valid.
  bool SaveToString(std::string* out) const;
};

// The whole create string of the records with the output flag; false for an
// empty list or at the first record that is not valid (the text then holds
// what was written before it). The same as CGsItem::MakeCreateString.
bool BuildCreateString(const std::vector<SCreateItem>& records, std::string* out, int flag);
