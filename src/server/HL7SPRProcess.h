// The stored-procedure request of the remote procedure call carried in HL7:
// an SPQ message (MSH, SPR with the query tag, the procedure name and the
// parameters as QIP repetitions) and the reading of the RDT rows of its reply.
//
// One thread at a time.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace kx {

class THL7_Message;

// The columns of one RDT row (column 0 is RDT-1), decoded.
class TRDTRow {
 public:
  explicit TRDTRow(std::vector<std::string> columns) : FColumns(std::move(columns)) {}
  // Empty for a column the row does not have.
  std::string Column(int index) const;
  int ColumnCount() const { return static_cast<int>(FColumns.size()); }

 private:
  std::vector<std::string> FColumns;
};

class THL7SPRProcess {
 public:
  THL7SPRProcess();
  ~THL7SPRProcess();
  static std::unique_ptr<THL7SPRProcess> CreateDefault() {
    return std::make_unique<THL7SPRProcess>();
  }

  // Clears the message; builds MSH (SPQ^<event>, the current time) and SPR
  // (query tag, procedure name with coding system "L").
  void StartRequest(const std::string& event, const std::string& queryTag,
                    const std::string& procedureName);
  // Appends a QIP repetition name^value to SPR-4 (the request must have been
  // started: an assertion failure otherwise).
  void AddParameter(const std::string& name, const std::string& value);
  // The request as HL7 text.
  std::string RequestText();
  // Takes the reply's text in place of the request.
  void SetReplyText(const std::string& text);
  // The n-th RDT segment of the reply (0: the first). Assertion failures "No
  // RDT segments in Message" and "Requested segment is not a RDT segment".
  TRDTRow GetRDT(int n);

  // A provider number as requests carry it: trimmed and upper-cased, a valid
  // number left-filled with "0" to 8 characters. An empty text and the
  // placeholders "0000000Y" and "99999999" give "0000000Y", not valid.
  static std::string NormaliseProviderNumber(const std::string& text, bool& valid);

 private:
  std::shared_ptr<THL7_Message> FMessage;
  int FSPRIndex = -1;
};

}  // namespace kx
