// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_bank/bank_events.h"

EvEvent g_evCevUpdateBankItem("cev_update_bank_item", "iiiiiiii", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evCevUpdateBankMoney("cev_update_bank_money", "bd", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evSevBankData("sev_bank_data", "md", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevBankItemUpdate("sev_bank_item_update", "cccm", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevBankItemExchangeGrid("sev_bank_item_exchange_grid", "cccccc", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevBankItemRemoved("sev_bank_item_removed", "iii", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevBankItemAdded("sev_bank_item_added", "iiim", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evSevBankMoneyUpdated("sev_bank_money_updated", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evBankItemUpdate("bank_item_update", "piiii", ED_LOCAL);
EvEvent g_evBankItemExchangeGrid("bank_item_exchange_grid", "piiiiii", ED_LOCAL);
EvEvent g_evBankItemAdded("bank_item_added", "piiid", ED_LOCAL);
EvEvent g_evBankItemRemoved("bank_item_removed", "piiiI", ED_LOCAL);
EvEvent g_evBankMoneyChanged("bank_money_changed", "pi", ED_LOCAL);

int GetBankNetEventCount() { return 8; }
