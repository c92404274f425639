#include "shared/gs_item/item_names.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "shared/gs_item/item_class.h"
#include "shared/misc/gs_localize.h"

namespace {

const char* const kColourWords[ITEM_COLOR_COUNT] = {"white", "green", "blue", "purple", "orange", "golden", "pink"};

// Appends one coin item, keeping out within outSize - 1 bytes.
void AppendItem(std::string& out, size_t outSize, const char* format, int32_t amount) {
  char scratch[1024];
  std::snprintf(scratch, sizeof scratch, format, static_cast<int>(amount));
  if (outSize == 0 || out.size() + 1 >= outSize) return;
  out.append(scratch, std::min(strlen(scratch), outSize - 1 - out.size()));
}

const char kGold[] = "<Item text=\"%d\"/><Item type=\"IMAGE\"><Image File=\"ic_gold\" /></Item>";
const char kSilver[] = "<Item text=\"%d\"/><Item type=\"IMAGE\"><Image File=\"ic_ag\" /></Item>";
const char kCopper[] = "<Item text=\"%d\"/><Item type=\"IMAGE\"><Image File=\"ic_cu\" /></Item>";
const char kSoul[] = "<Item text=\"%d\"/><Item type=\"IMAGE\"><Image File=\"ic_hun\" /></Item>";

}  // namespace

std::string GetItemTypeName(int weaponType) {
  if (weaponType < 1 || weaponType > 12) return LanFind("MSG_ITEM_TYPE_UNKNOWN");
  char key[32];
  std::snprintf(key, sizeof key, "MSG_ITEM_TYPE_%d", weaponType);
  return LanFind(key);
}

std::string GetItemColorName(int colour) {
  if (static_cast<unsigned>(colour) >= ITEM_COLOR_COUNT) return "unknownItemColor";
  char key[32];
  std::snprintf(key, sizeof key, "itemcolor_%d", colour);
  return LanFind(key);
}

std::string GetSoulStoneTypeName(int kind) {
  switch (kind) {
    case 1: return LanFind("MSG_SSTONE_1");
    case 2: return LanFind("MSG_SSTONE_2");
    case 3: return LanFind("MSG_SSTONE_3");
    default: return LanFind("MSG_ITEM_TYPE_ERROR");
  }
}

int ParseItemColorName(const char* word) {
  if (!word) return ITEM_COLOR_COUNT;
  for (int i = 0; i < ITEM_COLOR_COUNT; ++i)
    if (strcmp(word, kColourWords[i]) == 0) return i;
  return ITEM_COLOR_COUNT;
}

uint32_t GetItemColorARGB(int colour) {
  static const uint32_t kColours[ITEM_COLOR_COUNT] = {0xFFFFFFFF, 0xFF1EFF00, 0xFF3344EE, 0xFFA335EE,
                                                      0xFFFF8000, 0xFFE5CC80, 0xFF88FF00};
  return static_cast<unsigned>(colour) < ITEM_COLOR_COUNT ? kColours[colour] : 0xFFFFFFFF;
}

uint32_t GetGemColorARGB(int gemKind) {
  static const uint32_t kColours[6] = {0xFFFF0000, 0xFF3344EE, 0xFFFFFF00, 0xFF00FF00, 0xFFA335EE, 0xFFFF8000};
  return gemKind >= 1 && gemKind <= 6 ? kColours[gemKind - 1] : 0xFFFFFFFF;
}

int GetMaxHoleCount(int itemType, int colour) {
  if (itemType == ITEM_TYPE_SOULFLASH) return 3;
  if (!IsEquipType(itemType)) return 0;
  if (colour == 1) return 1;
  if (colour == 2) return 2;
  return colour >= 3 && colour <= 6 ? 3 : 0;
}

const SMoneyCoins& MoneyToCoins(uint32_t amount) {
  static SMoneyCoins s_coins;
  s_coins.gold = static_cast<int32_t>(amount / 10000);
  s_coins.silver = static_cast<int32_t>(amount % 10000 / 100);
  s_coins.copper = static_cast<int32_t>(amount % 100);
  return s_coins;
}

void MoneyToRichText(std::string& out, size_t outSize, const SMoneyCoins& coins) {
  out.clear();
  if (coins.gold == 0 && coins.silver == 0 && coins.copper == 0) {
    AppendItem(out, outSize, kCopper, 0);
    return;
  }
  if (coins.gold) AppendItem(out, outSize, kGold, coins.gold);
  if (coins.silver) AppendItem(out, outSize, kSilver, coins.silver);
  if (coins.copper) AppendItem(out, outSize, kCopper, coins.copper);
}

void SoulToRichText(std::string& out, size_t outSize, int32_t amount) {
  out.clear();
  AppendItem(out, outSize, kSoul, amount);
}

int SoulStoneLevel(int itemLevel) {
  const int level = (itemLevel - 15) / 10 + 1;
  return level < 1 ? 1 : level;
}

int SoulStoneItemLevel(int level) {
  const int itemLevel = level * 10 + 5;
  return itemLevel < 1 ? 1 : itemLevel;
}

std::string GetItemModelName(const CItemClass* itemClass, int smithLevel, bool firstSet) {
  if (!itemClass) return std::string();
  int look = 0;
  if (smithLevel >= 10)
    look = 3;
  else if (smithLevel >= 7)
    look = 2;
  else if (smithLevel >= 4)
    look = 1;
  return itemClass->m_Models[(firstSet ? 0 : 4) + look];
}
