// The events of the warehouse: the requests, the server's updates and the local
// events the warehouse raises for each change of its slots and money.
// Each is one global definition made before main; the network ones join the
// set "ServerClient" before it is sorted and numbered, so a program that
// numbers the set must hold all of them (the pending declarations module
// calls GetBankNetEventCount, which keeps this module wherever the set is built).
#pragma once

#include "base/core/ev_event.h"

extern EvEvent g_evCevUpdateBankItem;  // "cev_update_bank_item" iiiiiiii
extern EvEvent g_evCevUpdateBankMoney;  // "cev_update_bank_money" bd
extern EvEvent g_evSevBankData;  // "sev_bank_data" md
extern EvEvent g_evSevBankItemUpdate;  // "sev_bank_item_update" cccm
extern EvEvent g_evSevBankItemExchangeGrid;  // "sev_bank_item_exchange_grid" cccccc
extern EvEvent g_evSevBankItemRemoved;  // "sev_bank_item_removed" iii
extern EvEvent g_evSevBankItemAdded;  // "sev_bank_item_added" iiim
extern EvEvent g_evSevBankMoneyUpdated;  // "sev_bank_money_updated" d
extern EvEvent g_evBankItemUpdate;  // "bank_item_update" piiii
extern EvEvent g_evBankItemExchangeGrid;  // "bank_item_exchange_grid" piiiiii
extern EvEvent g_evBankItemAdded;  // "bank_item_added" piiid
extern EvEvent g_evBankItemRemoved;  // "bank_item_removed" piiiI
extern EvEvent g_evBankMoneyChanged;  // "bank_money_changed" pi

// The number of network events declared here.
int GetBankNetEventCount();
