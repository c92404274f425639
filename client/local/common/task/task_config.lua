-- The task system's settings: the YiNian task counts and the interval,
-- in seconds, at which a new one is added.
g_YiNianTask_InitCount = 1
g_YiNianTask_MaxCount = 3
g_YiNianTask_AutoAddTime = 5400
