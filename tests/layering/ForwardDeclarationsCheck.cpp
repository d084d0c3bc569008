// Compile-time check that every forward-declaration header agrees with the
// headers that define its names: each header is read first in its Fwd form,
// then in full, and the shared-pointer aliases must name the same types.
#include <type_traits>

#include "core/crypto/CryptoFwd.h"
#include "core/data/DataFwd.h"
#include "core/errors/ErrorsFwd.h"
#include "core/object/ObjectFwd.h"
#include "core/text/TextFwd.h"
#include "core/threading/ThreadingFwd.h"
#include "db/DbFwd.h"
#include "framework/FrameworkFwd.h"
#include "hl7/HL7Fwd.h"
#include "json/JsonFwd.h"
#include "transport/TransportFwd.h"
#include "xml/XmlFwd.h"

// The defining headers after the Fwd ones.
#include "core/crypto/Encrypt.h"
#include "core/data/IntegerList.h"
#include "core/data/TypedData.h"
#include "core/errors/ErrorBase.h"
#include "core/errors/Exceptions.h"
#include "core/object/CoreServices.h"
#include "core/object/InterfacedObject.h"
#include "core/object/ObserverPattern.h"
#include "core/object/Registrar.h"
#include "core/text/LevenshteinDistance.h"
#include "core/text/ParallelStringLists.h"
#include "core/threading/ConditionMonitor.h"
#include "core/threading/GrowableThreadPool.h"
#include "core/threading/JobThread.h"
#include "core/threading/SignalServer.h"
#include "core/threading/StringLock.h"
#include "core/threading/ThreadSafeContainers.h"
#include "db/DBInterface.h"
#include "db/DatabaseGate.h"
#include "db/DatabasePool.h"
#include "db/FBClient.h"
#include "db/SQLQuery.h"
#include "framework/FrameworkIntf.h"
#include "framework/IniDatabaseIntf.h"
#include "framework/LogIntf.h"
#include "framework/OVLoggerIntf.h"
#include "framework/PromptIntf.h"
#include "framework/SQLPerformanceLogIntf.h"
#include "framework/ServerFramework.h"
#include "framework/StackTrace.h"
#include "framework/StatusManagerIntf.h"
#include "framework/StoreIntf.h"
#include "framework/ThreadManagerIntf.h"
#include "hl7/HL7Decoder.h"
#include "hl7/HL7DefaultHD.h"
#include "hl7/HL7MessageIntf.h"
#include "hl7/HL7RequestExecutor.h"
#include "hl7/HL7Types.h"
#include "json/JSONIntf.h"
#include "json/JSONText.h"
#include "transport/Connection.h"
#include "transport/HTTPClient.h"
#include "transport/HTTPHeaders.h"
#include "transport/HTTPServer.h"
#include "transport/TCPServer.h"
#include "transport/Transport.h"
#include "xml/DOMLite.h"
#include "xml/LibXML.h"
#include "xml/XHTMLParser.h"
#include "xml/XMLIOFactory.h"

namespace kx {

// A sample per library that the names are the complete classes, not look-alikes
// in another namespace.
static_assert(std::is_polymorphic_v<IEncryptionManager>);
static_assert(std::is_polymorphic_v<IkxStore>);
static_assert(std::is_polymorphic_v<IHL7Message>);
static_assert(std::is_polymorphic_v<IJSONObject>);
static_assert(std::is_polymorphic_v<IkxDocument>);
static_assert(std::is_polymorphic_v<IHttpServerLog>);
static_assert(std::is_polymorphic_v<IDBInterface>);
static_assert(std::is_same_v<IHL7DBTransactionPtr, std::shared_ptr<IHL7DBTransaction>>);
static_assert(std::is_same_v<IkxStorePtr, std::shared_ptr<IkxStore>>);

}  // namespace kx
