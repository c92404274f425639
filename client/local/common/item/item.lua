-- Settings of the item system.
ItemMaxSmithingLevel = 12
ItemColorAttribDeltaRateMax = 10
bSmithingFailMedia = true

-- The attribute a weapon (Trump) or a piece of armour gains at each smithing level, 0 for none.
ItemSmithing_PlusAttrib_Trump = { 0, 0, 0, 0, 0, 1, 0, 0, 0, 6, 0, 6 }
ItemSmithing_PlusAttrib_Armor = { 0, 0, 0, 0, 0, 2, 0, 0, 0, 5, 0, 5 }

-- The bonus of a smithing level, in percent of the item's base values.
function GetSmithingBonusDmg(level) return level * 4 end
function GetSmithingBonusArmor(level) return level * 3 end
function GetSmithingBonusMagicArmor(level) return level * 3 end

-- The client's item windows.
CanSeeOtherEquipment = true
ItemSmithingShowModel = "npc_luzi.koa"
ItemIdentifyShowModel = "item_eye.koa"
ItemSmithingShowSelectLuckStone = true
