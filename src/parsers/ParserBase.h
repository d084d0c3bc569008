// The grammar front end: owns one grammar's lexer and parser tables, creates
// the grammar's lexer and parser classes by their registered names, runs a
// parse over a string or a file, and turns syntax errors into a debug-logger
// entry and events. Grammar front ends derive from TParserBase; callers work
// through IParser. A front end belongs to one thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "parsers/LexerEngine.h"
#include "parsers/ParserEngine.h"
#include "platform/Interface.h"

namespace kx {

class TStream;
class TStringList;

// (text, line, offset, token number)
using TParserTokenEvent =
    std::function<void(const std::string& text, int line, int offset, int token)>;
using TParserErrorEvent =
    std::function<void(const std::string& text, int line, int offset, int token)>;
using TParserExpectedEvent = std::function<void(const TStringList& tokenNames)>;

class IParser;
using IParserPtr = std::shared_ptr<IParser>;

class IParser : public virtual IInterface {
 public:
  static constexpr TGUID IID = TGUID::Parse("{6DC29ED1-B102-4D99-897A-F0F55956D677}");
  // The current lexer; nullptr before the first parse.
  virtual SSLex* GetLexer() = 0;
  virtual TParserTokenEvent GetOnToken() = 0;
  virtual TParserErrorEvent GetOnParseError() = 0;
  virtual TParserExpectedEvent GetOnExpected() = 0;
  // The parser object, created on first use.
  virtual SSYacc* GetYacc() = 0;
  // True when no syntax error occurred.
  virtual bool ParseString(const std::string& text) = 0;
  virtual bool ParseFile(const std::string& fileName) = 0;
  virtual bool ParseStream(TStream& stream) = 0;
  // The setters answer the object itself.
  virtual IParserPtr SetOnToken(TParserTokenEvent handler) = 0;
  virtual IParserPtr SetOnParseError(TParserErrorEvent handler) = 0;
  virtual IParserPtr SetOnExpected(TParserExpectedEvent handler) = 0;
};

class TParserBase : public virtual IParser, public std::enable_shared_from_this<TParserBase> {
 public:
  // Tables from the "BIN" resources of the program. T is TParserBase or a grammar front end.
  template <class T = TParserBase>
  static std::shared_ptr<T> Create(const std::string& lexerResource,
                                   const std::string& parserResource,
                                   const std::string& lexerClassName,
                                   const std::string& parserClassName) {
    auto lexTable = SSLexTable::CreateFromResource(lexerResource, "BIN");
    auto yaccTable = SSYaccTable::CreateFromResource(parserResource, "BIN");
    auto parser = std::make_shared<T>(std::move(lexTable), std::move(yaccTable), lexerClassName,
                                      parserClassName);
    static_cast<TParserBase*>(parser.get())->Initialise();
    return parser;
  }
  template <class T = TParserBase>
  static std::shared_ptr<T> CreateFromFiles(const std::string& lexerFile,
                                            const std::string& parserFile,
                                            const std::string& lexerClassName,
                                            const std::string& parserClassName) {
    auto lexTable = SSLexTable::CreateFromFile(lexerFile);
    auto yaccTable = SSYaccTable::CreateFromFile(parserFile);
    auto parser = std::make_shared<T>(std::move(lexTable), std::move(yaccTable), lexerClassName,
                                      parserClassName);
    static_cast<TParserBase*>(parser.get())->Initialise();
    return parser;
  }

  TParserBase(std::unique_ptr<SSLexTable> lexerTable, std::unique_ptr<SSYaccTable> parserTable,
              std::string lexerClassName, std::string parserClassName);
  ~TParserBase() override;

  SSLex* GetLexer() override { return FLexer.get(); }
  TParserTokenEvent GetOnToken() override { return FOnToken; }
  TParserErrorEvent GetOnParseError() override { return FOnParseError; }
  TParserExpectedEvent GetOnExpected() override { return FOnExpected; }
  SSYacc* GetYacc() override;
  bool ParseString(const std::string& text) override;
  bool ParseFile(const std::string& fileName) override;
  bool ParseStream(TStream& stream) override { return false; }
  IParserPtr SetOnToken(TParserTokenEvent handler) override;
  IParserPtr SetOnParseError(TParserErrorEvent handler) override;
  IParserPtr SetOnExpected(TParserExpectedEvent handler) override;

  const SSLexTable& LexerTable() const { return *FLexerTable; }
  const SSYaccTable& ParserTable() const { return *FParserTable; }

 protected:
  virtual void AfterParse() {}
  virtual void BeforeParse() {}
  virtual void Initialise() {}
  // Replaces the lexer by one of the registered lexer class over the consumer
  // (which the front end keeps until the next parse).
  void CreateLexer(std::unique_ptr<SSLexConsumer> consumer);
  // Replaces the parser by one of the registered parser class.
  void CreateYacc();

 private:
  bool RunParse(std::unique_ptr<SSLexConsumer> consumer, int lexerAssertLine, int parserAssertLine);
  void ForwardError(const SSLexLexemePtr& lexeme);

  std::unique_ptr<SSLexTable> FLexerTable;
  std::unique_ptr<SSYaccTable> FParserTable;
  std::string FLexerClassName;
  TParserTokenEvent FOnToken;
  TParserErrorEvent FOnParseError;
  TParserExpectedEvent FOnExpected;
  std::string FParserClassName;
  std::unique_ptr<SSLexConsumer> FConsumer;
  std::unique_ptr<SSLex> FLexer;
  std::unique_ptr<SSYacc> FYacc;
};

}  // namespace kx
