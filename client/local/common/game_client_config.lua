-- The client's configuration script, run once at the end of start-up.
GameApplyControl()
