#include "db/FBClient.h"

#include <functional>

#include <ibase.h>

#include <cmath>
#include <cstring>

#include "platform/AsciiChars.h"

namespace kx {

namespace {

// Days from 17 November 1858 (the engine's day 0) to 30 December 1899.
constexpr int64_t EngineDayOffset = 15018;
constexpr double EngineTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;
// Text parameters longer than this go as blobs or are refused by the engine.
constexpr size_t MaxVaryingLength = 32765;

using TStatus = ISC_STATUS_ARRAY;

std::string StatusText(const ISC_STATUS* status) {
  std::string text;
  const ISC_STATUS* vector = status;
  char line[1024];
  while (fb_interpret(line, sizeof line, &vector) > 0) {
    if (!text.empty()) text += "\n";
    text += line;
  }
  return text.empty() ? std::string("Unknown database error") : text;
}

[[noreturn]] void RaiseStatus(const ISC_STATUS* status) {
  const int64_t code = status[0] == isc_arg_gds ? status[1] : 0;
  throw EUIBError(StatusText(status), code, isc_sqlcode(status));
}

void Check(ISC_STATUS result, const ISC_STATUS* status) {
  if (result != 0 && status[0] == 1 && status[1] != 0) RaiseStatus(status);
}

// Errors of the client layer itself carry a code no engine error has.
[[noreturn]] void RaiseClient(const std::string& message) {
  throw EUIBError(message, EUIBError::ClientErrorCode);
}

void AddText(std::vector<char>& block, char tag, const std::string& value) {
  if (value.size() > 255) RaiseClient("Connection parameter too long");
  block.push_back(tag);
  block.push_back(static_cast<char>(value.size()));
  block.insert(block.end(), value.begin(), value.end());
}

void AddInteger(std::vector<char>& block, char tag, int32_t value) {
  block.push_back(tag);
  block.push_back(4);
  for (int i = 0; i < 4; ++i) block.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An info buffer's little-endian integer of length bytes.
int64_t InfoInteger(const char* at, int length) {
  return isc_portable_integer(reinterpret_cast<const ISC_UCHAR*>(at), static_cast<short>(length));
}

TDateTime FromEngineDate(ISC_DATE date) {
  return static_cast<double>(date - EngineDayOffset);
}
double FromEngineTime(ISC_TIME time) {
  return time / EngineTimeUnitsPerDay;
}

ISC_DATE ToEngineDate(TDateTime value) {
  return static_cast<ISC_DATE>(std::floor(value) + EngineDayOffset);
}
ISC_TIME ToEngineTime(TDateTime value) {
  const double fraction = std::fabs(value - std::floor(value));
  auto units = static_cast<int64_t>(std::llround(fraction * EngineTimeUnitsPerDay));
  if (units >= static_cast<int64_t>(EngineTimeUnitsPerDay)) units = 0;
  return static_cast<ISC_TIME>(units);
}

std::string TwoDigits(int value) {
  return (value < 10 ? "0" : "") + std::to_string(value);
}

std::string DateText(ISC_DATE date) {
  int year = 0, month = 0, day = 0;
  DecodeDate(FromEngineDate(date), year, month, day);
  std::string y = std::to_string(year);
  while (y.size() < 4) y.insert(y.begin(), '0');
  return y + "-" + TwoDigits(month) + "-" + TwoDigits(day);
}

std::string TimeText(ISC_TIME time) {
  const unsigned fraction = time % ISC_TIME_SECONDS_PRECISION;
  unsigned seconds = time / ISC_TIME_SECONDS_PRECISION;
  std::string text = TwoDigits(static_cast<int>(seconds / 3600)) + ":" +
                     TwoDigits(static_cast<int>(seconds / 60 % 60)) + ":" +
                     TwoDigits(static_cast<int>(seconds % 60)) + ".";
  std::string f = std::to_string(fraction);
  while (f.size() < 4) f.insert(f.begin(), '0');
  return text + f;
}

// A scaled integer as plain decimal text.
std::string ScaledText(int64_t value, int scale) {
  if (scale >= 0) {
    std::string text = std::to_string(value);
    if (value != 0) text.append(static_cast<size_t>(scale), '0');
    return text;
  }
  const bool negative = value < 0;
  const uint64_t magnitude =
      negative ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  const auto places = static_cast<size_t>(-scale);
  while (digits.size() <= places) digits.insert(digits.begin(), '0');
  digits.insert(digits.end() - static_cast<std::ptrdiff_t>(places), '.');
  return negative ? "-" + digits : digits;
}

// Bytes per character of the character sets whose CHAR columns the engine pads
// to their byte size (UTF8 and UNICODE_FSS); 1 for the others.
int BytesPerCharacter(const XSQLVAR& var) {
  const int charset = var.sqlsubtype & 0xFF;
  return charset == 4 ? 4 : charset == 3 ? 3 : 1;
}

// A CHAR value: the engine fills the column's bytes with blanks; the value is
// the column's width in characters.
std::string FixedText(const char* data, const XSQLVAR& var) {
  std::string text(data, static_cast<size_t>(var.sqllen));
  const int perCharacter = BytesPerCharacter(var);
  if (perCharacter == 1) return text;
  text.erase(text.find_last_not_of(' ') + 1);
  size_t characters = 0;
  for (const char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
  const size_t width = static_cast<size_t>(var.sqllen / perCharacter);
  if (characters < width) text.append(width - characters, ' ');
  return text;
}

}  // namespace

bool IsLostConnectionCode(int64_t code) {
  return code == 0 || code == 335544324 || code == 335544332 || code == 335544719 ||
         (code >= 335544721 && code <= 335544727);
}

void CheckEngineStatus(intptr_t result, const intptr_t* status) {
  Check(result, status);
}

TDatabaseName SplitDatabaseName(const std::string& name) {
  if (!name.empty() && name[0] == ':') return {{}, name.substr(1)};
  const size_t colon = name.find(':');
  // No colon, or the colon of a drive letter ("C:\...").
  if (colon == std::string::npos || colon < 2) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// ---------------------------------------------------------------------------
// The SQL descriptor areas with the buffers they point into.

struct TSqlArea {
  explicit TSqlArea(int count) : Storage(XSQLDA_LENGTH(count > 0 ? count : 1)) {
    Area()->version = SQLDA_VERSION1;
    Area()->sqln = static_cast<ISC_SHORT>(count > 0 ? count : 1);
    Area()->sqld = 0;
  }
  XSQLDA* Area() { return reinterpret_cast<XSQLDA*>(Storage.data()); }
  const XSQLDA* Area() const { return reinterpret_cast<const XSQLDA*>(Storage.data()); }
  int Count() const { return Area()->sqld; }
  XSQLVAR& Var(int index) { return Area()->sqlvar[index]; }
  const XSQLVAR& Var(int index) const { return Area()->sqlvar[index]; }
  // Points every variable at a buffer of its described size and a null flag.
  void AllocateBuffers() {
    Buffers.assign(static_cast<size_t>(Count()), {});
    Nulls.assign(static_cast<size_t>(Count()), 0);
    for (int i = 0; i < Count(); ++i) {
      XSQLVAR& var = Var(i);
      size_t size = static_cast<size_t>(var.sqllen);
      if ((var.sqltype & ~1) == SQL_VARYING) size += sizeof(ISC_USHORT);
      Buffers[static_cast<size_t>(i)].assign(size + 8, 0);
      var.sqldata = Buffers[static_cast<size_t>(i)].data();
      var.sqlind = &Nulls[static_cast<size_t>(i)];
    }
  }

  std::vector<char> Storage;
  std::vector<std::vector<char>> Buffers;
  std::vector<ISC_SHORT> Nulls;
};

// ---------------------------------------------------------------------------
// TUIBDataBase

TUIBDataBase::~TUIBDataBase() {
  for (TUIBTransaction* transaction : FTransactions) transaction->FDataBase = nullptr;
  if (Connected()) {
    TStatus status{};
    isc_detach_database(status, &FHandle);
    FHandle = 0;
  }
}

void TUIBDataBase::CheckRemote() const {
  const TDatabaseName name = SplitDatabaseName(FDatabaseName);
  if (name.Path.empty()) RaiseClient("No database name given");
  if (!name.Host.empty() && !FAllowRemote)
    RaiseClient("Connections to a database server are switched off: " + name.Host);
}

std::vector<char> TUIBDataBase::ParameterBlock(bool create, int32_t pageSize,
                                               const std::string& characterSet) const {
  const TDatabaseName name = SplitDatabaseName(FDatabaseName);
  std::vector<char> block{isc_dpb_version1};
  if (!FUserName.empty()) AddText(block, isc_dpb_user_name, FUserName);
  if (!name.Host.empty() && !FPassWord.empty()) AddText(block, isc_dpb_password, FPassWord);
  AddText(block, isc_dpb_lc_ctype, "UTF8");
  AddInteger(block, isc_dpb_sql_dialect, 3);
  // A path alone never falls through to a server on this host.
  AddText(block, isc_dpb_config, name.Host.empty() ? "Providers=Engine12" : "Providers=Remote");
  if (create) {
    AddInteger(block, isc_dpb_page_size, pageSize);
    AddText(block, isc_dpb_set_db_charset, characterSet);
  }
  return block;
}

void TUIBDataBase::Attach(bool create, int32_t pageSize, const std::string& characterSet) {
  CheckRemote();
  const TDatabaseName name = SplitDatabaseName(FDatabaseName);
  const std::string target = name.Host.empty() ? name.Path : name.Host + ":" + name.Path;
  const std::vector<char> block = ParameterBlock(create, pageSize, characterSet);
  TStatus status{};
  isc_db_handle handle = 0;
  const ISC_STATUS result =
      create ? isc_create_database(status, 0, target.c_str(), &handle,
                                   static_cast<short>(block.size()), block.data(), 0)
             : isc_attach_database(status, 0, target.c_str(), &handle,
                                   static_cast<short>(block.size()), block.data());
  Check(result, status);
  FHandle = handle;
}

void TUIBDataBase::SetConnected(bool value) {
  if (value == Connected()) return;
  if (value) {
    Attach(false, 0);
    return;
  }
  for (TUIBTransaction* transaction : FTransactions) {
    if (transaction->InTransaction()) {
      try {
        transaction->Rollback();
      } catch (const EUIBError&) {
        transaction->MarkLost();
      }
    }
  }
  TStatus status{};
  const ISC_STATUS result = isc_detach_database(status, &FHandle);
  FHandle = 0;
  Check(result, status);
}

void TUIBDataBase::MarkLost() {
  for (TUIBTransaction* transaction : FTransactions) transaction->MarkLost();
  if (FHandle != 0) {
    // The engine answers an error for a dead link, but frees what it holds.
    TStatus status{};
    isc_detach_database(status, &FHandle);
  }
  FHandle = 0;
}

void TUIBDataBase::CreateDatabase(int32_t pageSize, const std::string& characterSet) {
  if (Connected()) RaiseClient("Database already connected");
  if (characterSet != "UTF8" && characterSet != "NONE" && characterSet != "WIN1252")
    RaiseClient("Unsupported Characterset " + characterSet);
  Attach(true, pageSize, characterSet);
}

void TUIBDataBase::DropDatabase() {
  if (!Connected()) RaiseClient("Database not connected");
  for (TUIBTransaction* transaction : FTransactions) transaction->MarkLost();
  TStatus status{};
  const ISC_STATUS result = isc_drop_database(status, &FHandle);
  Check(result, status);
  FHandle = 0;
}

void TUIBDataBase::ExecuteImmediate(TUIBTransaction& transaction, const std::string& sql) {
  TStatus status{};
  Check(isc_dsql_execute_immediate(status, &FHandle, transaction.Handle(), 0, sql.c_str(),
                                   SQL_DIALECT_V6, nullptr),
        status);
}

// ---------------------------------------------------------------------------
// TUIBTransaction

TUIBTransaction::~TUIBTransaction() {
  if (InTransaction() && FDataBase && FDataBase->Connected()) {
    TStatus status{};
    isc_rollback_transaction(status, &FHandle);
  }
  SetDataBase(nullptr);
}

void TUIBTransaction::SetDataBase(TUIBDataBase* value) {
  if (FDataBase == value) return;
  if (InTransaction()) RaiseClient("Cannot change the database of an active transaction");
  if (FDataBase) std::erase(FDataBase->FTransactions, this);
  FDataBase = value;
  if (FDataBase) FDataBase->FTransactions.push_back(this);
}

void TUIBTransaction::StartTransaction(bool wait, int32_t lockTimeout) {
  if (!FDataBase || !FDataBase->Connected()) RaiseClient("Database not connected");
  if (InTransaction()) RaiseClient("Transaction already active");
  std::vector<char> block{isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                          isc_tpb_rec_version, wait ? char(isc_tpb_wait) : char(isc_tpb_nowait)};
  if (wait && lockTimeout > 0) AddInteger(block, isc_tpb_lock_timeout, lockTimeout);
  TStatus status{};
  Check(isc_start_transaction(status, &FHandle, 1, FDataBase->Handle(),
                              static_cast<unsigned short>(block.size()), block.data()),
        status);
}

void TUIBTransaction::Commit() {
  if (!InTransaction()) RaiseClient("Transaction not active");
  TStatus status{};
  Check(isc_commit_transaction(status, &FHandle), status);
  FHandle = 0;
}

void TUIBTransaction::CommitRetaining() {
  if (!InTransaction()) RaiseClient("Transaction not active");
  TStatus status{};
  Check(isc_commit_retaining(status, &FHandle), status);
}

void TUIBTransaction::Rollback() {
  if (!InTransaction()) RaiseClient("Transaction not active");
  TStatus status{};
  const ISC_STATUS result = isc_rollback_transaction(status, &FHandle);
  if (result != 0 && IsLostConnectionCode(status[1])) FHandle = 0;
  Check(result, status);
  FHandle = 0;
}

int64_t TUIBTransaction::TransactionID() {
  if (!InTransaction()) return 0;
  const char items[] = {isc_info_tra_id};
  char buffer[64] = {};
  TStatus status{};
  Check(isc_transaction_info(status, &FHandle, sizeof items, items, sizeof buffer, buffer), status);
  if (buffer[0] != isc_info_tra_id) return 0;
  const int length = static_cast<int>(InfoInteger(buffer + 1, 2));
  return InfoInteger(buffer + 3, length);
}

// ---------------------------------------------------------------------------
// TUIBQuery

TUIBQuery::TUIBQuery() = default;

TUIBQuery::~TUIBQuery() {
  if (FHandle != 0 && FDataBase && FDataBase->Connected()) {
    TStatus status{};
    isc_dsql_free_statement(status, &FHandle, DSQL_drop);
  }
}

void TUIBQuery::SetDataBase(TUIBDataBase* value) {
  if (FDataBase == value) return;
  Unprepare();
  FDataBase = value;
}

void TUIBQuery::SetTransaction(TUIBTransaction* value) {
  if (FTransaction == value) return;
  Close();
  FTransaction = value;
}

void TUIBQuery::FreeStatement(uint16_t option) {
  if (FHandle == 0) return;
  TStatus status{};
  const ISC_STATUS result = isc_dsql_free_statement(status, &FHandle, option);
  if (option == DSQL_drop) FHandle = 0;
  if (result != 0 && IsLostConnectionCode(status[1])) FHandle = 0;
  Check(result, status);
}

void TUIBQuery::Prepare(const std::string& sql) {
  if (!FDataBase || !FDataBase->Connected()) RaiseClient("Database not connected");
  if (!FTransaction || !FTransaction->InTransaction()) RaiseClient("Transaction not active");
  Unprepare();
  TStatus status{};
  isc_stmt_handle handle = 0;
  Check(isc_dsql_allocate_statement(status, FDataBase->Handle(), &handle), status);
  FHandle = handle;
  FOutput = std::make_unique<TSqlArea>(16);
  try {
    Check(isc_dsql_prepare(status, FTransaction->Handle(), &FHandle, 0, sql.c_str(), SQL_DIALECT_V6,
                           FOutput->Area()),
          status);
    if (FOutput->Count() > FOutput->Area()->sqln) {
      FOutput = std::make_unique<TSqlArea>(FOutput->Count());
      Check(isc_dsql_describe(status, &FHandle, SQL_DIALECT_V6, FOutput->Area()), status);
    }
    FInput = std::make_unique<TSqlArea>(16);
    Check(isc_dsql_describe_bind(status, &FHandle, SQL_DIALECT_V6, FInput->Area()), status);
    if (FInput->Count() > FInput->Area()->sqln) {
      FInput = std::make_unique<TSqlArea>(FInput->Count());
      Check(isc_dsql_describe_bind(status, &FHandle, SQL_DIALECT_V6, FInput->Area()), status);
    }
    const char items[] = {isc_info_sql_stmt_type};
    char buffer[16] = {};
    Check(isc_dsql_sql_info(status, &FHandle, sizeof items, items, sizeof buffer, buffer), status);
    const int64_t type = buffer[0] == isc_info_sql_stmt_type
                             ? InfoInteger(buffer + 3, static_cast<int>(InfoInteger(buffer + 1, 2)))
                             : 0;
    FSelectable = type == isc_info_sql_stmt_select || type == isc_info_sql_stmt_select_for_upd;
    DescribeColumns();
  } catch (...) {
    TStatus ignored{};
    isc_dsql_free_statement(ignored, &FHandle, DSQL_drop);
    FHandle = 0;
    throw;
  }
}

void TUIBQuery::DescribeColumns() {
  FOutput->AllocateBuffers();
  FBlobs.assign(static_cast<size_t>(FOutput->Count()), {});
  FBlobRead.assign(static_cast<size_t>(FOutput->Count()), false);
}

void TUIBQuery::Unprepare() {
  FCursorOpen = false;
  FExecuted = false;
  FEof = true;
  FHasRow = false;
  if (FHandle != 0 && FDataBase && FDataBase->Connected()) {
    FreeStatement(DSQL_drop);
  }
  FHandle = 0;
}

int32_t TUIBQuery::ParamCount() const {
  return FInput ? FInput->Count() : 0;
}

namespace {

// Writes a blob in the transaction and answers its id.
ISC_QUAD WriteBlob(TUIBDataBase& db, TUIBTransaction& transaction, const std::string& content) {
  TStatus status{};
  isc_blob_handle blob = 0;
  ISC_QUAD id{};
  Check(isc_create_blob2(status, db.Handle(), transaction.Handle(), &blob, &id, 0, nullptr),
        status);
  size_t at = 0;
  while (at < content.size()) {
    const auto chunk = static_cast<unsigned short>(std::min<size_t>(content.size() - at, 32768));
    if (isc_put_segment(status, &blob, chunk, content.data() + at) != 0) {
      TStatus ignored{};
      isc_cancel_blob(ignored, &blob);
      RaiseStatus(status);
    }
    at += chunk;
  }
  Check(isc_close_blob(status, &blob), status);
  return id;
}

std::string ReadBlob(TUIBDataBase& db, TUIBTransaction& transaction, ISC_QUAD id) {
  TStatus status{};
  isc_blob_handle blob = 0;
  Check(isc_open_blob2(status, db.Handle(), transaction.Handle(), &blob, &id, 0, nullptr), status);
  std::string content;
  char segment[32768];
  for (;;) {
    unsigned short length = 0;
    const ISC_STATUS result = isc_get_segment(status, &blob, &length, sizeof segment, segment);
    if (result == 0 || status[1] == isc_segment) {
      content.append(segment, length);
      continue;
    }
    if (status[1] == isc_segstr_eof) break;
    TStatus ignored{};
    isc_close_blob(ignored, &blob);
    RaiseStatus(status);
  }
  Check(isc_close_blob(status, &blob), status);
  return content;
}

}  // namespace

void TUIBQuery::Execute(const std::vector<TUIBValue>& values) {
  if (!Prepared()) RaiseClient("The query must be prepared first.");
  if (!FTransaction || !FTransaction->InTransaction()) RaiseClient("Transaction not active");
  Close();
  const int count = FInput->Count();
  if (static_cast<int>(values.size()) != count)
    RaiseClient("Statement expects " + std::to_string(count) + " parameters, " +
                std::to_string(values.size()) + " given");
  // Each variable takes the value's own type; the engine converts it to the
  // parameter's. Blob parameters take a blob written from the value.
  std::vector<std::vector<char>> buffers(static_cast<size_t>(count));
  std::vector<ISC_SHORT> nulls(static_cast<size_t>(count), 0);
  for (int i = 0; i < count; ++i) {
    XSQLVAR& var = FInput->Var(i);
    const TUIBValue& value = values[static_cast<size_t>(i)];
    auto& buffer = buffers[static_cast<size_t>(i)];
    var.sqlind = &nulls[static_cast<size_t>(i)];
    const bool blob = (var.sqltype & ~1) == SQL_BLOB;
    auto store = [&](short type, const void* data, size_t size) {
      buffer.assign(static_cast<const char*>(data), static_cast<const char*>(data) + size);
      var.sqltype = static_cast<short>(type | 1);
      var.sqlscale = 0;
      var.sqllen = static_cast<short>(size);
      var.sqldata = buffer.data();
    };
    switch (value.Kind) {
      case TUIBValue::TKind::Null: {
        nulls[static_cast<size_t>(i)] = -1;
        var.sqltype = static_cast<short>(var.sqltype | 1);
        buffer.assign(static_cast<size_t>(var.sqllen) + 8, 0);
        var.sqldata = buffer.data();
        break;
      }
      case TUIBValue::TKind::Integer:
        if (blob) {
          const std::string text = std::to_string(value.Integer);
          const ISC_QUAD id = WriteBlob(*FDataBase, *FTransaction, text);
          store(SQL_BLOB, &id, sizeof id);
        } else {
          const ISC_INT64 v = value.Integer;
          store(SQL_INT64, &v, sizeof v);
        }
        break;
      case TUIBValue::TKind::Float: {
        const double v = value.Float;
        store(SQL_DOUBLE, &v, sizeof v);
        break;
      }
      case TUIBValue::TKind::Text:
      case TUIBValue::TKind::Bytes:
        if (blob) {
          const ISC_QUAD id = WriteBlob(*FDataBase, *FTransaction, value.Text);
          store(SQL_BLOB, &id, sizeof id);
          var.sqlsubtype = value.Kind == TUIBValue::TKind::Text ? 1 : 0;
        } else {
          if (value.Text.size() > MaxVaryingLength)
            RaiseClient("Parameter " + std::to_string(i) + " is too long for a text value");
          std::vector<char> data(sizeof(ISC_USHORT) + value.Text.size());
          const auto length = static_cast<ISC_USHORT>(value.Text.size());
          std::memcpy(data.data(), &length, sizeof length);
          std::memcpy(data.data() + sizeof length, value.Text.data(), value.Text.size());
          store(SQL_VARYING, data.data(), data.size());
          var.sqllen = static_cast<short>(value.Text.size());
          // Text in the connection's character set; bytes as they are.
          var.sqlsubtype = value.Kind == TUIBValue::TKind::Text ? 4 /* UTF8 */ : 1 /* OCTETS */;
        }
        break;
      case TUIBValue::TKind::Date: {
        const ISC_DATE v = ToEngineDate(value.DateTime);
        store(SQL_TYPE_DATE, &v, sizeof v);
        break;
      }
      case TUIBValue::TKind::Time: {
        const ISC_TIME v = ToEngineTime(value.DateTime);
        store(SQL_TYPE_TIME, &v, sizeof v);
        break;
      }
      case TUIBValue::TKind::DateTime: {
        const ISC_TIMESTAMP v{ToEngineDate(value.DateTime), ToEngineTime(value.DateTime)};
        store(SQL_TIMESTAMP, &v, sizeof v);
        break;
      }
    }
  }
  TStatus status{};
  FExecuted = false;
  Check(isc_dsql_execute(status, FTransaction->Handle(), &FHandle, SQL_DIALECT_V6,
                         count > 0 ? FInput->Area() : nullptr),
        status);
  FExecuted = true;
  FCursorOpen = FSelectable;
  FEof = !FSelectable;
  FHasRow = false;
}

void TUIBQuery::Open(const std::vector<TUIBValue>& values) {
  Execute(values);
  if (FCursorOpen) Next();
}

bool TUIBQuery::Next() {
  if (!FCursorOpen) RaiseClient("The query must be opened first.");
  if (FEof && FHasRow) return false;
  TStatus status{};
  const ISC_STATUS result = isc_dsql_fetch(status, &FHandle, SQL_DIALECT_V6, FOutput->Area());
  if (result == 100) {
    FEof = true;
    FHasRow = false;
    return false;
  }
  Check(result, status);
  FEof = false;
  FHasRow = true;
  std::fill(FBlobRead.begin(), FBlobRead.end(), false);
  return true;
}

void TUIBQuery::Close() {
  if (FCursorOpen && FHandle != 0) {
    FCursorOpen = false;
    FreeStatement(DSQL_close);
  }
  FCursorOpen = false;
  FEof = true;
  FHasRow = false;
}

int64_t TUIBQuery::RowsAffected() {
  if (!Prepared()) RaiseClient("The query must be prepared first.");
  const char items[] = {isc_info_sql_records};
  char buffer[128] = {};
  TStatus status{};
  Check(isc_dsql_sql_info(status, &FHandle, sizeof items, items, sizeof buffer, buffer), status);
  if (buffer[0] != isc_info_sql_records) return -1;
  int64_t total = 0;
  const char* at = buffer + 3;
  const char* end = buffer + sizeof buffer;
  while (at < end && *at != isc_info_end) {
    const char item = *at;
    const int length = static_cast<int>(InfoInteger(at + 1, 2));
    const int64_t count = InfoInteger(at + 3, length);
    if (item == isc_info_req_insert_count || item == isc_info_req_update_count ||
        item == isc_info_req_delete_count)
      total += count;
    at += 3 + length;
  }
  return total;
}

void TUIBQuery::RequireRow(int32_t index) const {
  if (!FHasRow) RaiseClient("Query not open.");
  if (index < 0 || index >= FOutput->Count())
    RaiseClient("Field index out of range: " + std::to_string(index));
}

int32_t TUIBQuery::FieldCount() const {
  return FOutput ? FOutput->Count() : 0;
}

std::string TUIBQuery::FieldName(int32_t index) const {
  if (!FOutput || index < 0 || index >= FOutput->Count())
    RaiseClient("Field index out of range: " + std::to_string(index));
  const XSQLVAR& var = FOutput->Var(index);
  return std::string(var.aliasname, static_cast<size_t>(var.aliasname_length));
}

TUIBColumnType TUIBQuery::FieldType(int32_t index) const {
  if (!FOutput || index < 0 || index >= FOutput->Count()) return TUIBColumnType::Unknown;
  const XSQLVAR& var = FOutput->Var(index);
  switch (var.sqltype & ~1) {
    case SQL_SHORT:
      return var.sqlscale < 0 ? TUIBColumnType::Scaled : TUIBColumnType::Smallint;
    case SQL_LONG:
      return var.sqlscale < 0 ? TUIBColumnType::Scaled : TUIBColumnType::Integer;
    case SQL_INT64:
      return var.sqlscale < 0 ? TUIBColumnType::Scaled : TUIBColumnType::Bigint;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return TUIBColumnType::Float;
    case SQL_TYPE_DATE:
      return TUIBColumnType::Date;
    case SQL_TYPE_TIME:
      return TUIBColumnType::Time;
    case SQL_TIMESTAMP:
      return TUIBColumnType::TimeStamp;
    case SQL_BLOB:
      return TUIBColumnType::Blob;
    case SQL_ARRAY:
      return TUIBColumnType::Array;
    case SQL_BOOLEAN:
      return TUIBColumnType::Boolean;
    case SQL_TEXT:
    case SQL_VARYING:
      return TUIBColumnType::Text;
    default:
      return TUIBColumnType::Unknown;
  }
}

bool TUIBQuery::FieldIsBinaryBlob(int32_t index) const {
  return FieldType(index) == TUIBColumnType::Blob && FOutput->Var(index).sqlsubtype != 1;
}

bool TUIBQuery::IsNull(int32_t index) const {
  RequireRow(index);
  const XSQLVAR& var = FOutput->Var(index);
  return (var.sqltype & 1) != 0 && *var.sqlind < 0;
}

std::string TUIBQuery::BlobContent(int32_t index) const {
  RequireRow(index);
  if (IsNull(index)) return {};
  auto& self = const_cast<TUIBQuery&>(*this);
  const auto column = static_cast<size_t>(index);
  if (!FBlobRead[column]) {
    ISC_QUAD id;
    std::memcpy(&id, FOutput->Var(index).sqldata, sizeof id);
    self.FBlobs[column] = ReadBlob(*FDataBase, *FTransaction, id);
    self.FBlobRead[column] = true;
  }
  return FBlobs[column];
}

int64_t TUIBQuery::AsInt64(int32_t index) const {
  RequireRow(index);
  if (IsNull(index)) return 0;
  const XSQLVAR& var = FOutput->Var(index);
  const char* data = var.sqldata;
  auto unscale = [&](int64_t v) {
    for (int s = var.sqlscale; s < 0; ++s) v /= 10;
    for (int s = var.sqlscale; s > 0; --s) v *= 10;
    return v;
  };
  switch (var.sqltype & ~1) {
    case SQL_SHORT: {
      ISC_SHORT v;
      std::memcpy(&v, data, sizeof v);
      return unscale(v);
    }
    case SQL_LONG: {
      ISC_LONG v;
      std::memcpy(&v, data, sizeof v);
      return unscale(v);
    }
    case SQL_INT64: {
      ISC_INT64 v;
      std::memcpy(&v, data, sizeof v);
      return unscale(v);
    }
    case SQL_BOOLEAN:
      return *reinterpret_cast<const unsigned char*>(data) != 0;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return static_cast<int64_t>(AsDouble(index));
    default: {
      const std::string text = Trim(AsText(index));
      int64_t v = 0;
      if (!TryStrToInt64(text, v)) RaiseClient("'" + text + "' is not a valid integer value");
      return v;
    }
  }
}

double TUIBQuery::AsDouble(int32_t index) const {
  RequireRow(index);
  if (IsNull(index)) return 0;
  const XSQLVAR& var = FOutput->Var(index);
  const char* data = var.sqldata;
  auto scaled = [&](int64_t v) { return static_cast<double>(v) * std::pow(10.0, var.sqlscale); };
  switch (var.sqltype & ~1) {
    case SQL_SHORT: {
      ISC_SHORT v;
      std::memcpy(&v, data, sizeof v);
      return scaled(v);
    }
    case SQL_LONG: {
      ISC_LONG v;
      std::memcpy(&v, data, sizeof v);
      return scaled(v);
    }
    case SQL_INT64: {
      ISC_INT64 v;
      std::memcpy(&v, data, sizeof v);
      return scaled(v);
    }
    case SQL_FLOAT: {
      float v;
      std::memcpy(&v, data, sizeof v);
      return v;
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
      double v;
      std::memcpy(&v, data, sizeof v);
      return v;
    }
    case SQL_TYPE_DATE:
    case SQL_TYPE_TIME:
    case SQL_TIMESTAMP:
      return AsDateTime(index);
    default: {
      const std::string text = Trim(AsText(index));
      double v = 0;
      if (!TryStrToFloat(text, v))
        RaiseClient("'" + text + "' is not a valid floating point value");
      return v;
    }
  }
}

TDateTime TUIBQuery::AsDateTime(int32_t index) const {
  RequireRow(index);
  if (IsNull(index)) return 0;
  const XSQLVAR& var = FOutput->Var(index);
  const char* data = var.sqldata;
  switch (var.sqltype & ~1) {
    case SQL_TYPE_DATE: {
      ISC_DATE v;
      std::memcpy(&v, data, sizeof v);
      return FromEngineDate(v);
    }
    case SQL_TYPE_TIME: {
      ISC_TIME v;
      std::memcpy(&v, data, sizeof v);
      return FromEngineTime(v);
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP v;
      std::memcpy(&v, data, sizeof v);
      return FromEngineDate(v.timestamp_date) + FromEngineTime(v.timestamp_time);
    }
    default:
      RaiseClient("Field " + FieldName(index) + " is not a date or time");
  }
}

std::string TUIBQuery::AsText(int32_t index) const {
  RequireRow(index);
  if (IsNull(index)) return {};
  const XSQLVAR& var = FOutput->Var(index);
  const char* data = var.sqldata;
  switch (var.sqltype & ~1) {
    case SQL_TEXT:
      return FixedText(data, var);
    case SQL_VARYING: {
      ISC_USHORT length;
      std::memcpy(&length, data, sizeof length);
      return std::string(data + sizeof length, length);
    }
    case SQL_SHORT: {
      ISC_SHORT v;
      std::memcpy(&v, data, sizeof v);
      return ScaledText(v, var.sqlscale);
    }
    case SQL_LONG: {
      ISC_LONG v;
      std::memcpy(&v, data, sizeof v);
      return ScaledText(v, var.sqlscale);
    }
    case SQL_INT64: {
      ISC_INT64 v;
      std::memcpy(&v, data, sizeof v);
      return ScaledText(v, var.sqlscale);
    }
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return FloatToStr(AsDouble(index));
    case SQL_BOOLEAN:
      return *reinterpret_cast<const unsigned char*>(data) ? "true" : "false";
    case SQL_TYPE_DATE: {
      ISC_DATE v;
      std::memcpy(&v, data, sizeof v);
      return DateText(v);
    }
    case SQL_TYPE_TIME: {
      ISC_TIME v;
      std::memcpy(&v, data, sizeof v);
      return TimeText(v);
    }
    case SQL_TIMESTAMP: {
      ISC_TIMESTAMP v;
      std::memcpy(&v, data, sizeof v);
      return DateText(v.timestamp_date) + " " + TimeText(v.timestamp_time);
    }
    case SQL_BLOB:
      return BlobContent(index);
    default:
      RaiseClient("Field " + FieldName(index) + " has a type that cannot be read as text");
  }
}

bool QueryFirstRow(TUIBDataBase& database, const std::string& sql,
                   const std::vector<TUIBValue>& values,
                   const std::function<void(const TUIBQuery&)>& read) {
  TUIBTransaction transaction;
  transaction.SetDataBase(&database);
  transaction.StartTransaction();
  bool found = false;
  {
    TUIBQuery query;
    query.SetDataBase(&database);
    query.SetTransaction(&transaction);
    query.Prepare(sql);
    query.Open(values);
    if ((found = !query.Eof())) read(query);
    query.Close();
  }
  transaction.Commit();
  return found;
}

std::optional<int64_t> QueryScalar(TUIBDataBase& database, const std::string& sql,
                                   const std::vector<TUIBValue>& values) {
  std::optional<int64_t> value;
  QueryFirstRow(database, sql, values, [&](const TUIBQuery& row) {
    if (!row.IsNull(0)) value = row.AsInt64(0);
  });
  return value;
}

}  // namespace kx
