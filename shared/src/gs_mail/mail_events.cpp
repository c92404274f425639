// Only definitions live here, so that the anchor pulls in nothing else.
#include "shared/gs_mail/mail_events.h"

EvEvent g_evUserSendMail("EV_C2S_UserSendMail", "m", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserDelMail("EV_C2S_UserDelMail", "I", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserGetAccessory("EV_C2S_UserGetAccessory", "Ii", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserReadMail("EV_C2S_UserReadMail", "I", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserGetGift("EV_C2S_UserGetGift", "m", ED_CLIENT_TO_SERVER, GetServerClientEventSet());
EvEvent g_evUserViewMail("EV_S2C_UserViewMail", "d", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evUserSendMailRep("EV_S2C_UserSendMailRep", "i", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evUserDelMailRep("EV_S2C_UserDelMailRep", "Ii", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evUserGetAccessoryRep("EV_S2C_UserGetAccessoryRep", "Iii", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evUserReadMailRep("EV_S2C_UserReadMailRep", "Id", ED_SERVER_TO_CLIENT, GetServerClientEventSet());
EvEvent g_evUserGetGiftRep("EV_S2C_UserGetGiftRep", "cs", ED_SERVER_TO_CLIENT, GetServerClientEventSet());

int GetMailNetEventCount() { return 11; }
