-- The order script: the formations' own rules live with the server; the
-- client only runs this file when it starts.
OrderVersion = 1
