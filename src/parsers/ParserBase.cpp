#include "parsers/ParserBase.h"

#include "framework/OVLoggerIntf.h"
#include "parsers/ParserClasses.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

constexpr const char* kParserBaseUnit = "lib\\parsers\\kxParserBase";
constexpr int64_t kParseFileBufferSize = 32768;

}  // namespace

TParserBase::TParserBase(std::unique_ptr<SSLexTable> lexerTable,
                         std::unique_ptr<SSYaccTable> parserTable, std::string lexerClassName,
                         std::string parserClassName)
    : FLexerTable(std::move(lexerTable)),
      FParserTable(std::move(parserTable)),
      FLexerClassName(std::move(lexerClassName)),
      FParserClassName(std::move(parserClassName)) {}

// The parser refers to the lexer and the lexer to the consumer: free them in that order.
TParserBase::~TParserBase() {
  FYacc.reset();
  FLexer.reset();
  FConsumer.reset();
}

SSYacc* TParserBase::GetYacc() {
  if (!FYacc) CreateYacc();
  return FYacc.get();
}

IParserPtr TParserBase::SetOnToken(TParserTokenEvent handler) {
  FOnToken = std::move(handler);
  return shared_from_this();
}

IParserPtr TParserBase::SetOnParseError(TParserErrorEvent handler) {
  FOnParseError = std::move(handler);
  return shared_from_this();
}

IParserPtr TParserBase::SetOnExpected(TParserExpectedEvent handler) {
  FOnExpected = std::move(handler);
  return shared_from_this();
}

void TParserBase::CreateLexer(std::unique_ptr<SSLexConsumer> consumer) {
  if (FYacc) FYacc->SetLexer(nullptr);
  FLexer.reset();
  FConsumer = std::move(consumer);
  FLexer = CreateLexerByName(FLexerClassName, FConsumer.get(), FLexerTable.get());
}

void TParserBase::CreateYacc() {
  FYacc.reset();
  FYacc = CreateParserByName(FParserClassName, FParserTable.get());
}

void TParserBase::ForwardError(const SSLexLexemePtr& lexeme) {
  GetOVLogger()->SendString("Parse Error: " + IntToStr(lexeme->Token()),
                            "Line: " + IntToStr(lexeme->Line()) + " Offset: " +
                                IntToStr(lexeme->Offset()) + " Value: " + lexeme->Text());
  if (FOnParseError)
    FOnParseError(lexeme->Text(), lexeme->Line(), lexeme->Offset(), lexeme->Token());
}

bool TParserBase::RunParse(std::unique_ptr<SSLexConsumer> consumer, int lexerAssertLine,
                           int parserAssertLine) {
  CreateLexer(std::move(consumer));
  Assert(FLexer != nullptr, "Assertion failure", kParserBaseUnit, lexerAssertLine);
  if (!FYacc) CreateYacc();
  Assert(FYacc != nullptr, "Assertion failure", kParserBaseUnit, parserAssertLine);
  FYacc->SetLexer(FLexer.get());
  if (FOnToken) {
    FLexer->SetOnToken([this](const SSLexLexemePtr& lexeme) {
      if (FOnToken) FOnToken(lexeme->Text(), lexeme->Line(), lexeme->Offset(), lexeme->Token());
    });
  }
  FYacc->SetOnError([this](const SSLexLexemePtr& lexeme) { ForwardError(lexeme); });
  if (FOnExpected) {
    FYacc->SetOnExpected([this](const TStringList& names) {
      if (FOnExpected) FOnExpected(names);
    });
  } else {
    FYacc->SetOnExpected(nullptr);
  }
  FYacc->Reset();
  BeforeParse();
  const int result = FYacc->Parse();
  AfterParse();
  return result == 0;
}

bool TParserBase::ParseString(const std::string& text) {
  return RunParse(std::make_unique<SSLexStringConsumer>(text, 0), 252, 256);
}

bool TParserBase::ParseFile(const std::string& fileName) {
  return RunParse(
      std::make_unique<SSLexFileConsumer>(fileName, kParseFileBufferSize, kParseFileBufferSize, 1),
      319, 323);
}

}  // namespace kx
