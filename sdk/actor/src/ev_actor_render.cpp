// Drawing side of a placed actor instance. The render passes arrive with the
// skin instances' drawing; until then an instance draws nothing.
#include "actor/ev_actor_instance.h"

void EV_ActorInstance::Render(ev_graph::EvgDevice*, int) {}

void EV_ActorInstance::RenderShadow(ev_graph::EvgDevice*) {}
