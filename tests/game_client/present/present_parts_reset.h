// Between tests: the present system's parts back to their start state.
#pragma once

// Puts every start-up fail switch of the present system's parts back to off,
// and the camera and the user operation (single objects of the whole run)
// back to their start state.
void ResetPresentParts();
