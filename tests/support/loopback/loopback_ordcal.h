// The loopback server's order, calendar and achievement share ("ordcal=1"):
// after game entry, through "order", two orders of the sample template come
// into view (1701 kind 1), the first is refreshed (kind 3), the second goes
// (kind 2) and a response code follows (1702); the server's zone
// ("EV_CALENDAR_S2C_PROMPT"), which every entry brings, shows the calendar's
// tip; through "achieve" a state of the sample theme and of its two members
// (no progress yet). The calendar request is answered with the calendar (the
// sample activity daily, running) and a start notice, a reward request with
// the theme's state taken whole, a release request with a response code.
// Every request is kept with the others.
#pragma once

#include <cstdint>

// The orders of the share: the one that stays and the one that goes.
enum : int32_t { LOOPBACK_ORDER_KEPT = 7001, LOOPBACK_ORDER_GONE = 7002, LOOPBACK_ORDER_TEMPLATE = 1 };
// The order value the refresh gives the kept order, and the codes sent.
enum : int32_t { LOOPBACK_ORDER_VALUE = 33, LOOPBACK_ORDER_CODE = 7, LOOPBACK_RELEASE_CODE = 6 };
// The calendar's event (the sample activity's id) and its hour of day in
// the server's zone; the zone itself.
enum : int32_t { LOOPBACK_CAL_EVENT = 1, LOOPBACK_CAL_HOUR = 20 };
extern const char kLoopbackServerZone[];
// The sample theme and the progress the entry gives it.
enum : int32_t { LOOPBACK_ACHIEVE_THEME = 1 };
// The theme's members: one of the album's first icon box, one of the second.
enum : int32_t { LOOPBACK_ACHIEVE_MEMBER_FIRST = 3, LOOPBACK_ACHIEVE_MEMBER_SECOND = 4 };
extern const float kLoopbackAchieveProgress;
