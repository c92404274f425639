-- The corpse-dragging switch: 1 shows a dragged corpse with its effect.
OpenFlag = 1
