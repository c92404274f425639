// Only definitions live here, so that the anchor pulls in nothing else.
#include "base/core/ev_event.h"

EvEvent g_evAddCreToOrder("EV_AddCreToOrder", "pdi", ED_LOCAL);
EvEvent g_evRemoveCreFromOrder("EV_RemoveCreFromOrder", "pdi", ED_LOCAL);
EvEvent g_evOrderSuccessed("EV_OrderSuccessed", "p", ED_LOCAL);
EvEvent g_evOrderCanceled("EV_OrderCanceled", "p", ED_LOCAL);
EvEvent g_evOrderFinished("EV_OrderFinished", "p", ED_LOCAL);
EvEvent g_evOrderInView("EV_OrderInView", "pp", ED_LOCAL);
EvEvent g_evOrderOutView("EV_OrderOutView", "pp", ED_LOCAL);
EvEvent g_evS2CUpdateOrders("EV_S2C_UpdateOrders", "iim", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evS2CReleaseOrderResponse("EV_S2C_ReleaseOrderResponse", "i", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evC2SRealeaseOrder("EV_C2S_RealeaseOrder", "m", ED_CLIENT_TO_SERVER, GetServerClientEventSet());

int GetOrderNetEventCount() { return 3; }
