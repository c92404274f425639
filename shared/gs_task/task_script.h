// The task system's script functions (escort tasks, the accept-level range,
// the task export) and "TaskNpcEndDuel", which the NPC functions register.
// No function raises a script error; bad ids are logged and ignored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class EvLuaBase;
template <class T>
class TaskList;
struct STaskText;

void RegisterTaskScriptFunctions(EvLuaBase* script);
const char* TaskScriptFunctionName(int i);
extern const int g_taskScriptFunctionCount;

void TaskNpcEndDuel(int32_t npc, int32_t first, int32_t second);

// The reading of reward expression texts: exp:, soul:, $: and item: tags.
void DescribeRewards(const std::vector<std::string>& texts, std::string& out);
void DescribeRewards(const TaskList<STaskText>& texts, std::string& out);
// Writes one line per task to the file. Only a plain file name in the
// working directory is taken (no directory part, no ".."); false (logged)
// for a refused name or a file that does not open.
bool ExportTask(const char* fileName);
// True for a name ExportTask writes.
bool IsPlainExportName(const char* fileName);
