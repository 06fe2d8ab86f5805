/*
 * Kills the live tasks of given types, optionally only those using one data object.
 */
#include "script/natives/ScriptObjectList.h"

namespace pmk {

int KillTasksUsing(TimerTaskList& tasks, std::initializer_list<int32_t> types, const void* data) {
    int killed = 0;
    for (TaskBase* task : tasks.LiveTasks()) {
        if (std::find(types.begin(), types.end(), task->GetTypeCode()) == types.end()) continue;
        if (data) {
            const auto* user = dynamic_cast<const ScriptDataUser*>(task);
            // A task of a listed type that is no ScriptDataUser is spared when data is given.
            if (!user || user->UsedData() != data) continue;
        }
        if (tasks.Kill(task)) ++killed;
    }
    return killed;
}

}  // namespace pmk
