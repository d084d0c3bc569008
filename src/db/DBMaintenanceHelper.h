// Database-level maintenance on an attached connection: access rights of the
// two server accounts.
#pragma once

namespace kx {

class TUIBDataBase;

// Grants every user table and view (ALL), every procedure (EXECUTE) and every
// user generator (USAGE) to ORVANEAPP and ORVANEDBA, each in its own committed
// transaction; grants already held are harmless to repeat.
void GrantMissingDBAccessRights(TUIBDataBase& database);

}  // namespace kx
