// The engine events through which the client's screens, stages and panels
// talk to each other, and the order events of the scene layer, declared at
// program start in this order (local unless a direction is named).
#pragma once

#include "base/core/ev_event.h"
// The skill notices the presentation follows are the skill module's.
#include "shared/gs_skill/skill_events.h"

extern EvEvent g_evConnectServer;           // "ConnectServer"
extern EvEvent g_evConnectFailed;           // "ConnectFailed" i
extern EvEvent g_evDisconnectServer;        // "DisconnectServer"
extern EvEvent g_evRedirection;             // "Redirection"
extern EvEvent g_evGetServerListFail;       // "GetServerListFail"
extern EvEvent g_evLoginRet;                // "CEV_LOGIN_RET" cp
extern EvEvent g_evReceiveServerInfoList;   // "ReceiveServerInfoList" p
extern EvEvent g_evReceivePP;               // "ReceivePP" ip
extern EvEvent g_evGameWaitting;            // "GameWaitting" i
extern EvEvent g_evReceiveRoleInfoList;     // "ReceiveRoleInfoList" pi
extern EvEvent g_evCreateRole;              // "CreateRole" c
extern EvEvent g_evSystemCloseReason;       // "SystemCloseReason" s
extern EvEvent g_evConfigChange;            // "ConfigChange" s
extern EvEvent g_evBeginChat;               // "BeginChat" i, key command
extern EvEvent g_evSetUser;                 // "SetUser" p
extern EvEvent g_evSetControl;              // "SetControl" p
extern EvEvent g_evChatPlainText;           // "ChatPlainText" dS
extern EvEvent g_evChatRichText;            // "ChatRichText" dp
extern EvEvent g_evTargetCreature;          // "TargetCreature" d
extern EvEvent g_evNpcBeGrasped;            // "NpcBeGrasped" pp
extern EvEvent g_evAttackFlagChg;           // "CEV_ATTACK_FLAG_CHG" p
extern EvEvent g_evCreRefreshHud;           // "CreRefreshHud" p
extern EvEvent g_evUserEnterGame;           // "user_enter_game" p
extern EvEvent g_evSnapShot;                // "SnapShot" i, key command
extern EvEvent g_evCombatPetReleased;       // "CEV_COMBAT_PET_RELEASED" p
extern EvEvent g_evCombatPetRecalled;       // "CEV_COMBAT_PET_RECALLED" p
extern EvEvent g_evNonCombatPetReleased;    // "CEV_NONCOMBAT_PET_RELEASED" p
extern EvEvent g_evNonCombatPetRecalled;    // "CEV_NONCOMBAT_PET_RECALLED" p
extern EvEvent g_evRequestQuitGame;         // "RequestQuitGame"
extern EvEvent g_evReturnToSelChar;         // "ReturnToSelChar"
extern EvEvent g_evEngerMain;               // "EngerMain" fi
extern EvEvent g_evEnterBtnConnectServer;   // "EnterBtnConnectServer" ssi
extern EvEvent g_evUseItemOrder;            // "CEV_UseItemOrder" pi

extern EvEvent g_evAddCreToOrder;           // "EV_AddCreToOrder" pdi
extern EvEvent g_evRemoveCreFromOrder;      // "EV_RemoveCreFromOrder" pdi
extern EvEvent g_evOrderSuccessed;          // "EV_OrderSuccessed" p
extern EvEvent g_evOrderCanceled;           // "EV_OrderCanceled" p
extern EvEvent g_evOrderFinished;           // "EV_OrderFinished" p
extern EvEvent g_evOrderInView;             // "EV_OrderInView" pp
extern EvEvent g_evOrderOutView;            // "EV_OrderOutView" pp
extern EvEvent g_evS2CUpdateOrders;         // "EV_S2C_UpdateOrders" iim, server to client
extern EvEvent g_evS2CReleaseOrderResponse; // "EV_S2C_ReleaseOrderResponse" i, server to client
extern EvEvent g_evC2SRealeaseOrder;        // "EV_C2S_RealeaseOrder" m, client to server

// Events of the neighbouring client systems (the scene client, key
// bindings) that the presentation follows; they are not among the
// definitions listed below.
extern EvEvent g_evCreatureDataChange;      // "CreatureDataChange" p
extern EvEvent g_evOnlyShowNpc;             // "OnlyShowNpc" i, key command
// Door and flag states of the NPCs are the NPC module's events.
#include "shared/gs_npc/npc_events.h"

// Drops every subscription the object holds: the client's single objects
// call it before subscribing again, so a second start-up hears each event once.
void FreeAllSubscriptions(ev_base::EvObject* object);

// The client's definitions above, in definition order.
enum { CLIENT_EVENT_COUNT = 43 };
EvEvent* const* GetClientEventDefinitions();
