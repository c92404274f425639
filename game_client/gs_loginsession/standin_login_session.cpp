#include "gs_loginsession/standin_login_session.h"

EV_OBJECT_IMPLEMENT(CGsLoginSessionClt, CGsLoginSession, 0, nullptr)
