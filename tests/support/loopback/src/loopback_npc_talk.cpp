#include "support/loopback/loopback_npc_talk.h"

const char kLoopbackNpcTalkLine[] = "Welcome to the loopback smithy.";
const char kLoopbackNpcTalkText[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UiRichText><Line><Items>"
    "<Item text=\"Welcome to the loopback smithy.\"/></Items></Line></UiRichText>";
