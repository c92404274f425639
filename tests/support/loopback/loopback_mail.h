// The loopback server's mail and contact share ("mail=1"): after game entry
// the player's mailbox (two mails: a read letter from a fellow player, an
// unread one from the system with money and a sword) and contact list (one online friend,
// kLoopbackFriendName); the mailbox NPC opens the mail window, and reading, taking,
// deleting, sending and adding contacts are answered as a server would.
#pragma once

#include <cstdint>

enum : uint32_t { LOOPBACK_MAILBOX_NPC_ID = 7203, LOOPBACK_MAIL_VIEW_VALUE = 3 };
enum : int64_t { LOOPBACK_MAIL_READ = 11, LOOPBACK_MAIL_GIFT = 12 };
enum : uint32_t { LOOPBACK_MAIL_MONEY = 2500, LOOPBACK_MAIL_ITEM = 1001 };
enum : uint64_t { LOOPBACK_CONTACT_FRIEND_ROLE = 77 };
extern const char kLoopbackFriendName[];
