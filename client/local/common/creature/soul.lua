-- Settings of soul stones and soul flashes.
Soul_MakeStone_MinLevel = 30
SoulStone_OpenLev = 30
Soul_MakeStone_LowerLev = 10
SoulStone_TradeNeedLev = 40

SoulStoneTypes = {
  [1] = {
    needSoulRate = 1.0,
    composeNeedMoney = { 100, 200, 400 },
    partyItems = {
      { party = 0, items = { 3001 } },
      { party = 1, items = { 3001 } },
    },
  },
}

SoulFlash_Birth_NeedMoney = 10000
SoulFlash_Birth_Seconds = 60
SoulFlash_Practice_NeedMoney = 5000
SoulFlash_Practice_Seconds = 30
SoulFlash_ExpRate = 1.0

SoulFlashBonus_AttackMode = { [6] = 1, [12] = 6 }
SoulFlashBonus_DefenceMode = { [6] = 2, [12] = 5 }
SoulFlashBonus_AttackPlusMode = { [12] = 6 }

SoulFlashDamageExpr_AttackMode = "20 + 5 * 2"
SoulFlashDamageExpr_DefenceMode = "15"
SoulFlashDamageExpr_AttackPlusMode = "30 + 10"

SoulFlashCD_AttackMode = 3000
SoulFlashCD_DefenceMode = 3000
SoulFlashCD_AttackPlusMode = 5000
SoulFlashDuration_AttackMode = 10000
SoulFlashDuration_DefenceMode = 10000
SoulFlashDuration_AttackPlusMode = 8000
SoulFlashAttackCD_AttackMode = 1000
SoulFlashAttackCD_DefenceMode = 1500
SoulFlashAttackCD_AttackPlusMode = 800

-- The soul a soul stone of that level needs, before the soul flash's rate.
function GetMakeSoulStoneNeed_Base(level) return level * 10 end
function GetSoulStonePickOffNeedMoney(level) return level * 20 end
