#include "support/loopback/loopback_npc_talk.h"

// The line once, for the text and for the dialogue that carries it.
#define LOOPBACK_NPC_TALK_LINE "欢迎光临环回铁匠铺。"
const char kLoopbackNpcTalkLine[] = LOOPBACK_NPC_TALK_LINE;
const char kLoopbackNpcTalkText[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UiRichText><Line><Items>"
    "<Item text=\"" LOOPBACK_NPC_TALK_LINE "\"/></Items></Line></UiRichText>";
#undef LOOPBACK_NPC_TALK_LINE
