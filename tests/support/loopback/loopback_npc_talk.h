// The NPC dialogue the loopback server opens with 1116 right after game
// entry when its scenario asks for it ("npctalk=1"): a game URL message of
// plain data (no names, no XML) with the NPC's object id and the dialogue's
// rich text. No client system makes the NPC from the server's messages yet,
// so a test makes the creature of LOOPBACK_NPC_TALK_ID itself.
#pragma once

enum { LOOPBACK_NPC_TALK_ID = 7101 };

// The dialogue text: one line whose text is kLoopbackNpcTalkLine.
extern const char kLoopbackNpcTalkText[];
extern const char kLoopbackNpcTalkLine[];
