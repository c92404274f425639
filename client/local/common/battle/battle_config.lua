-- The PK and duel rules: whether PK punishment may drop the weapon, the
-- window (ms) in which a repeated debuff between players is weakened, the
-- least smithing level of a mount inside an instance, the four punishments
-- per PK colour (white, yellow, red: exactly three each), the duel flag NPC,
-- the level from which death is punished, the instance-runner increments,
-- and the PK values that make a player yellow, red and barred from items
-- and skills, with the protection level and buff.
PkPunish_DropWeapon = false
DeBuffWeakTime = 30000
Ectype_MinRiderLevel = 0
PkPunish_GoldRate = { 0, 5, 10 }
PkPunish_ExpRate = { 0, 5, 10 }
PkPunish_NimbusRate = { 0, 5, 10 }
PkPunish_DropEquipmentRate = { 0, 10, 30 }
DuelFlagNpc = 0
DeadPunish_BeginLev = 10
EctypeRunner_MonBlocked = 1
EctypeRunner_UserAttack = 1
PkEnable = true
PkAddPerPerson = 120
PkYellow = 1
PkRed = 121
PkDisableActionValue = 360
PkProtectLevel = 30
PkProtectBuff = 2072
