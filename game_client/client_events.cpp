#include "client_events.h"

#include "base/core/ev_object.h"

EvEvent g_evConnectServer("ConnectServer", "", ED_LOCAL);
EvEvent g_evConnectFailed("ConnectFailed", "i", ED_LOCAL);
EvEvent g_evDisconnectServer("DisconnectServer", "", ED_LOCAL);
EvEvent g_evRedirection("Redirection", "", ED_LOCAL);
EvEvent g_evGetServerListFail("GetServerListFail", "", ED_LOCAL);
EvEvent g_evLoginRet("CEV_LOGIN_RET", "cp", ED_LOCAL);
EvEvent g_evReceiveServerInfoList("ReceiveServerInfoList", "p", ED_LOCAL);
EvEvent g_evReceivePP("ReceivePP", "ip", ED_LOCAL);
EvEvent g_evGameWaitting("GameWaitting", "i", ED_LOCAL);
EvEvent g_evReceiveRoleInfoList("ReceiveRoleInfoList", "pi", ED_LOCAL);
EvEvent g_evCreateRole("CreateRole", "c", ED_LOCAL);
EvEvent g_evSystemCloseReason("SystemCloseReason", "s", ED_LOCAL);
EvEvent g_evConfigChange("ConfigChange", "s", ED_LOCAL);
EvEvent g_evBeginChat("BeginChat", "i", ED_KEY_COMMAND);
EvEvent g_evSetUser("SetUser", "p", ED_LOCAL);
EvEvent g_evSetControl("SetControl", "p", ED_LOCAL);
EvEvent g_evChatPlainText("ChatPlainText", "dS", ED_LOCAL);
EvEvent g_evChatRichText("ChatRichText", "dp", ED_LOCAL);
EvEvent g_evTargetCreature("TargetCreature", "d", ED_LOCAL);
EvEvent g_evNpcBeGrasped("NpcBeGrasped", "pp", ED_LOCAL);
EvEvent g_evAttackFlagChg("CEV_ATTACK_FLAG_CHG", "p", ED_LOCAL);
EvEvent g_evCreRefreshHud("CreRefreshHud", "p", ED_LOCAL);
EvEvent g_evUserEnterGame("user_enter_game", "p", ED_LOCAL);
EvEvent g_evSnapShot("SnapShot", "i", ED_KEY_COMMAND);
EvEvent g_evCombatPetReleased("CEV_COMBAT_PET_RELEASED", "p", ED_LOCAL);
EvEvent g_evCombatPetRecalled("CEV_COMBAT_PET_RECALLED", "p", ED_LOCAL);
EvEvent g_evNonCombatPetReleased("CEV_NONCOMBAT_PET_RELEASED", "p", ED_LOCAL);
EvEvent g_evNonCombatPetRecalled("CEV_NONCOMBAT_PET_RECALLED", "p", ED_LOCAL);
EvEvent g_evRequestQuitGame("RequestQuitGame", "", ED_LOCAL);
EvEvent g_evReturnToSelChar("ReturnToSelChar", "", ED_LOCAL);
EvEvent g_evEngerMain("EngerMain", "fi", ED_LOCAL);
EvEvent g_evEnterBtnConnectServer("EnterBtnConnectServer", "ssi", ED_LOCAL);
EvEvent g_evUseItemOrder("CEV_UseItemOrder", "pi", ED_LOCAL);

// The order events declared in client_events.h are defined by the shared
// order module (shared/orders), which owns them.

EvEvent g_evCreatureDataChange("CreatureDataChange", "p", ED_LOCAL);
EvEvent g_evOnlyShowNpc("OnlyShowNpc", "i", ED_KEY_COMMAND);

EvEvent* const* GetClientEventDefinitions() {
  static EvEvent* const kAll[CLIENT_EVENT_COUNT] = {
      &g_evConnectServer, &g_evConnectFailed, &g_evDisconnectServer, &g_evRedirection, &g_evGetServerListFail,
      &g_evLoginRet, &g_evReceiveServerInfoList, &g_evReceivePP, &g_evGameWaitting, &g_evReceiveRoleInfoList,
      &g_evCreateRole, &g_evSystemCloseReason, &g_evConfigChange, &g_evBeginChat, &g_evSetUser, &g_evSetControl,
      &g_evChatPlainText, &g_evChatRichText, &g_evTargetCreature, &g_evNpcBeGrasped, &g_evAttackFlagChg,
      &g_evCreRefreshHud, &g_evUserEnterGame, &g_evSnapShot, &g_evCombatPetReleased, &g_evCombatPetRecalled,
      &g_evNonCombatPetReleased, &g_evNonCombatPetRecalled, &g_evRequestQuitGame, &g_evReturnToSelChar,
      &g_evEngerMain, &g_evEnterBtnConnectServer, &g_evUseItemOrder, &g_evAddCreToOrder,
      &g_evRemoveCreFromOrder, &g_evOrderSuccessed, &g_evOrderCanceled, &g_evOrderFinished, &g_evOrderInView,
      &g_evOrderOutView, &g_evS2CUpdateOrders, &g_evS2CReleaseOrderResponse, &g_evC2SRealeaseOrder,
  };
  return kAll;
}

void FreeAllSubscriptions(ev_base::EvObject* object) {
  while (!object->m_subscriptions.IsEmptyList()) {
    ev_base::EvSubscription* record = object->m_subscriptions.pNext->pOwner;
    record->pBroadcast->FreeSubscription(record);
  }
}
