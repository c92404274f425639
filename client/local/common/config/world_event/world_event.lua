-- The world-event switch; the client reads nothing else from this script.
OpenFlag = 1
