// Small helpers that turn item values into words, colours and rich text:
// the localised names of weapon types, colours and soul-stone kinds, the
// display colours of items and gems, the gem holes an item may have, money
// as coins, and the model a template shows at a smithing level. Names come
// from the message tables through LanFind, so a missing key gives its empty
// text; a value outside a table gives its fixed fallback.
#pragma once

#include <cstdint>
#include <string>

class CItemClass;

std::string GetItemTypeName(int weaponType);
std::string GetItemColorName(int colour);
std::string GetSoulStoneTypeName(int kind);
// 0..6 for an exact, case-sensitive colour word, 7 for anything else.
int ParseItemColorName(const char* word);
uint32_t GetItemColorARGB(int colour);
uint32_t GetGemColorARGB(int gemKind);
int GetMaxHoleCount(int itemType, int colour);

struct SMoneyCoins {
  int32_t gold = 0;
  int32_t silver = 0;
  int32_t copper = 0;
};
// One static record, overwritten by the next call.
const SMoneyCoins& MoneyToCoins(uint32_t amount);
// Empties out, then appends the coin items (at most outSize - 1 bytes kept).
void MoneyToRichText(std::string& out, size_t outSize, const SMoneyCoins& coins);
void SoulToRichText(std::string& out, size_t outSize, int32_t amount);

int SoulStoneLevel(int itemLevel);
int SoulStoneItemLevel(int level);

// The first or second set of the template's models at a smithing level.
std::string GetItemModelName(const CItemClass* itemClass, int smithLevel, bool firstSet);
