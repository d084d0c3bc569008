// Names of the database layer's interfaces and query classes, for headers that
// only pass them on. The defining headers declare the same shared-pointer aliases.
#pragma once

#include <memory>

namespace kx {

class IDBInterface;
class IDatabaseGate;
class IDatabasePool;
class IHL7DBTransaction;
class IHL7DBConnection;
class IHL7NestedTransaction;
class TkxSQLQuery;
class TUIBDataBase;
class TUIBTransaction;

using IDBInterfacePtr = std::shared_ptr<IDBInterface>;
using IDatabaseGatePtr = std::shared_ptr<IDatabaseGate>;
using IDatabasePoolPtr = std::shared_ptr<IDatabasePool>;
using IHL7DBTransactionPtr = std::shared_ptr<IHL7DBTransaction>;
using IHL7DBConnectionPtr = std::shared_ptr<IHL7DBConnection>;
using IHL7NestedTransactionPtr = std::shared_ptr<IHL7NestedTransaction>;

}  // namespace kx
