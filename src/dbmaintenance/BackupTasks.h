// The backup tasks the operator schedules, registered with the maintenance
// task manager in this order: "Perform Firebird Backup", "Perform Firebird
// Backup and Restore Inline (downtime)", "Perform Incremental Backup". Each
// starts its operation with the live database maintenance settings and waits
// for the manager to be free.
#pragma once

namespace kx {

void RegisterBackupTasks();

}  // namespace kx
