// Turns received queries into statements that only ever name what the server
// lists: a virtual-table query (VTQ) becomes a SELECT on a listed table whose
// conditions name listed fields, with operators from a fixed set
// (hl7/HL7QueryOperators.def) and every value bound as a parameter; a stored
// procedure request (SPR) becomes a call of a listed procedure with its
// listed parameters. An embedded query language statement (EQL) is never
// run. Everything is checked before any text of a statement is formed, and a
// refusal names what was refused.
//
// A mapper is immutable after construction and may be shared by threads.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/errors/Exceptions.h"
#include "hl7/HL7SegmentsIntf.h"

namespace kx {

// A query that names a table, field, operator or procedure that is not
// listed, or carries a statement of its own.
class EHL7QueryRefused : public EHL7Exception {
 public:
  using EHL7Exception::EHL7Exception;
};

// A virtual table that queries may read: its name in VTQ-4 and, per field
// name a criterion may use, the column it stands for.
struct THL7QueryTable {
  std::string Name;
  std::string SQLTable;
  std::map<std::string, std::string> Fields;
};

// A procedure that SPR-3 may name, with the parameter names it takes.
struct THL7QueryProcedure {
  std::string Name;
  std::vector<std::string> Parameters;
};

// A statement with :P1, :P2 ... placeholders and their values in order.
struct THL7BoundQuery {
  std::string Table;
  std::string SQL;
  std::vector<std::pair<std::string, std::string>> Parameters;
};

// A listed procedure and the values of its parameters by name, each with
// every value of its QIP repetition.
struct THL7ProcedureCall {
  std::string Procedure;
  std::vector<std::pair<std::string, std::vector<std::string>>> Parameters;
};

class THL7QueryMapper {
 public:
  THL7QueryMapper(std::vector<THL7QueryTable> Tables, std::vector<THL7QueryProcedure> Procedures);

  // Raises EHL7QueryRefused for an unlisted table or field, an operator
  // outside the set, or a conjunction other than AND and OR.
  THL7BoundQuery MapVTQ(IVTQ& Query) const;
  // Raises EHL7QueryRefused for an unlisted procedure or parameter.
  THL7ProcedureCall MapSPR(ISPR& Request) const;
  // Always raises EHL7QueryRefused: statement text is not run.
  [[noreturn]] static void RefuseEQL(IEQL& Query);

 private:
  std::map<std::string, THL7QueryTable> FTables;
  std::map<std::string, THL7QueryProcedure> FProcedures;
};

}  // namespace kx
