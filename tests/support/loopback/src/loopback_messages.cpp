#include "support/loopback/loopback_messages.h"

#include <cstddef>

namespace {

struct Entry {
  int id;
  const char* name;
};

const Entry kFromClient[] = {
    {C2S_GAME_SYSTEM, "game_system"},
    {C2A_LOGIN, "c2a_login"},
    {C2A_PIN, "c2a_pin"},
    {C2A_SELECT_WORLD, "c2a_select_world"},
    {C2S_LOGIN, "c2s_login"},
    {C2S_ENTER_GAME, "c2s_enter_game"},
    {C2S_CREATE_CHAR, "c2s_create_char"},
    {C2S_DELETE_CHAR, "c2s_delete_char"},
    {C2S_EVENT, "c2s_event"},
    {C2S_SYS_EVENT, "c2s_sys_event"},
    {C2S_GHTTP, "c2s_ghttp"},
    {C2S_SHORTCUT, "c2s_shortcut"},
    {C2S_RETURN_TO_SELECT, "c2s_returnto_selectchar"},
    {C2S_OBSERVE, "c2s_observe"},
    {C2S_OBSERVE_STOP, "c2s_observe_stop"},
    {C2S_SECURITY_PWD, "c2s_security_pwd"},
};

const Entry kFromServer[] = {
    {S2C_GAME_SYSTEM, "game_system"},
    {S2C_CLOSE_REASON, "sys_close_reason"},
    {S2C_DATA_CHANGE, "s2c_data_change"},
    {A2C_LOGIN_RET, "a2c_login_ret"},
    {A2C_GAME_SERVER_LIST, "a2c_game_server_list"},
    {A2C_SELECT_WORLD_RET, "a2c_select_world_ret"},
    {A2C_REDIR, "a2c_redir"},
    {A2C_LOGIN_START, "a2c_login_start"},
    {S2C_LOGIN_RET, "s2c_login_ret"},
    {S2C_LIST_CHAR, "s2c_list_char"},
    {S2C_ENTER_GAME, "s2c_enter_game"},
    {S2C_CREATE_CHAR_RET, "s2c_create_char_ret"},
    {S2C_EVENT, "s2c_event"},
    {S2C_SYS_EVENT, "s2c_sys_event"},
    {S2C_SERIALIZE_MODE, "s2c_serialize_mode"},
    {S2C_GHTTP, "s2c_ghttp"},
    {S2C_SHORTCUT, "s2c_shortcut"},
    {S2C_MOVETO, "s2c_moveto"},
    {S2C_ACTION_BEGIN, "s2c_action_begin"},
    {S2C_BULLETIN, "s2c_bulletin"},
    {S2C_WAITING, "s2c_waiting"},
    {S2C_UPDATE_TEAM, "s2c_update_team"},
    {S2C_CLIENT_RUN_SCRIPT, "s2c_client_run_script"},
    {S2C_CLIENT_RUN_SCRIPTFILE, "s2c_client_run_scriptfile"},
    {S2C_RETURNTO_SELECTCHAR_RET, "s2c_returnto_selectchar_ret"},
    {S2C_AIR, "s2c_air"},
    {S2C_OBSERVE_DATA, "s2c_observe_data"},
    {S2C_CHECK_SECURITY_PWD, "s2c_check_security_pwd"},
    {S2C_CHECK_SECURITY_PWD_RET, "s2c_check_security_pwd_ret"},
    {S2C_DEL_ACTOR_RET, "s2c_del_actor_ret"},
    {S2C_CHAR_CHGNAME_RET, "s2c_char_chgname_ret"},
};

template <size_t N>
const char* Lookup(const Entry (&table)[N], int id) {
  for (const Entry& e : table)
    if (e.id == id) return e.name;
  return nullptr;
}

}  // namespace

const char* LoopbackMessageName(LoopbackDirection direction, int id) {
  return direction == LOOPBACK_FROM_CLIENT ? Lookup(kFromClient, id) : Lookup(kFromServer, id);
}
