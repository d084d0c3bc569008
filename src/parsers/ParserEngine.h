// The table-driven LALR(1) parser engine with error recovery. It pulls lexemes
// from an SSLex, drives shift, reduce and goto moves from a "CYSS" parser table
// and hands every reduction to the grammar's Reduce, which builds whatever the
// grammar is for.
//
// Tables are read-only after loading and may be shared by parsers on any
// thread; a parser object belongs to one thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "parsers/LalrDriver.h"
#include "parsers/LexerEngine.h"
#include "parsers/ParserTable.h"

namespace kx {

class TStringList;

// A parser stack element. Grammar element classes derive from it and add the
// values their reduce actions build. Shared by the stack, the parser's current
// and result references and parent elements.
class SSYaccStackElement {
 public:
  virtual ~SSYaccStackElement() = default;

  int32_t State() const { return FState; }
  void SetState(int32_t value) { FState = value; }
  const SSLexLexemePtr& Lexeme() const { return FLexeme; }
  void SetLexeme(SSLexLexemePtr lexeme) { FLexeme = std::move(lexeme); }
  // The lexeme's token, or the left side for elements built with children.
  int32_t Symbol() const { return FSymbol; }
  void SetSymbol(int32_t value) { FSymbol = value; }
  const std::vector<std::shared_ptr<SSYaccStackElement>>& Children() const { return FChildren; }
  void SetChildren(std::vector<std::shared_ptr<SSYaccStackElement>> children) {
    FChildren = std::move(children);
  }

 private:
  int32_t FState = 0;
  SSLexLexemePtr FLexeme;
  int32_t FSymbol = 0;
  std::vector<std::shared_ptr<SSYaccStackElement>> FChildren;
};
using SSYaccStackElementPtr = std::shared_ptr<SSYaccStackElement>;

using SSYaccExpectedEvent = std::function<void(const TStringList& tokenNames)>;
using SSYaccErrorEvent = std::function<void(const SSLexLexemePtr& lexeme)>;

// The parser: the LALR driver over lexeme and element objects. Grammar parser
// classes derive from it, override Reduce and usually StackElement. Create
// instances with Create<T>(...) so that the post-construction hooks
// (StackElement, Initialise) reach the derived class.
class SSYacc : public TObject, public TLalrDriver<SSYacc, SSLexLexemePtr, SSYaccStackElementPtr> {
  using TDriver = TLalrDriver<SSYacc, SSLexLexemePtr, SSYaccStackElementPtr>;
  friend TDriver;

 public:
  // The virtual constructor: lexer (may be set later) and table (required:
  // raises code 10 when missing).
  template <class T, class... TArgs>
  static std::unique_ptr<T> Create(TArgs&&... args) {
    auto parser = std::make_unique<T>(std::forward<TArgs>(args)...);
    parser->AfterConstruction();
    return parser;
  }
  // The base construction over a table, without lexer.
  template <class T>
  static std::unique_ptr<T> CreateWithTable(const SSYaccTable* table) {
    return Create<T>(nullptr, table);
  }

  SSYacc(SSLex* lexer, const SSYaccTable* table);
  ~SSYacc() override = default;
  SSYacc(const SSYacc&) = delete;
  SSYacc& operator=(const SSYacc&) = delete;

  // Builds the initial stack (an element from StackElement in state 0) and calls Initialise.
  void AfterConstruction();

  virtual void Reset();
  // The lexer's next lexeme; raises code 11 without a lexer.
  virtual SSLexLexemePtr NextLexeme();
  virtual SSYaccStackElementPtr ShiftElement() { return StackElement(); }
  virtual SSYaccStackElementPtr StackElement() { return std::make_shared<SSYaccStackElement>(); }
  // Called for a lexeme taken back from the lookahead cache; nonzero stops the parse.
  virtual int ReplayLexeme(const SSLexLexemePtr& lexeme) { return 0; }
  // A syntax error: reports it and recovers; nonzero stops the parse.
  virtual int Error(int state, const SSLexLexemePtr& lexeme);
  virtual int LookaheadError(int state, const SSLexLexemePtr& lexeme,
                             const SSLexLexemePtr& second) {
    return Error(state, lexeme);
  }
  // The element of the left side of the production; nullptr stops the parse.
  virtual SSYaccStackElementPtr Reduce(int production, int length) = 0;
  // Fires OnExpected with the names of the tokens the state accepts, in row order.
  virtual void DoExpected(int state, const SSLexLexemePtr& lexeme);
  virtual void Initialise() {}

  // 1 when stopped; otherwise, at accept, 1 when a syntax error occurred and
  // recovery let the parse go on, else 0.
  int Parse() { return RunParse(); }
  // Inside a reduction: the element of the index-th right-side symbol (0-based);
  // raises code 17 outside the stack. The reference is valid while the reduce
  // action runs (until the stack changes).
  const SSYaccStackElementPtr& ElementFromProduction(int index) const;
  // A new element whose symbol is the left side and whose children are the
  // right-side elements in order.
  SSYaccStackElementPtr ElementWithChildren();
  std::vector<int32_t> ExpectedTokens(int state) const;
  // Error recovery: discards input up to a sync token and unwinds the stack to
  // a state that can go on with it.
  void SyncErr() { TDriver::SyncErr(); }

  SSLex* Lexer() const { return FLexer; }
  void SetLexer(SSLex* lexer) { FLexer = lexer; }
  const SSLexLexemePtr& Lookahead() const { return FLookahead; }
  const SSYaccStackElementPtr& Result() const { return FResult; }
  const SSYaccExpectedEvent& OnExpected() const { return FOnExpected; }
  void SetOnExpected(SSYaccExpectedEvent handler) { FOnExpected = std::move(handler); }
  const SSYaccErrorEvent& OnError() const { return FOnError; }
  void SetOnError(SSYaccErrorEvent handler) { FOnError = std::move(handler); }

 private:
  // The driver's hooks.
  bool ReadToken(SSLexLexemePtr& token);
  SSLexLexemePtr EndToken();
  static int32_t TokenOf(const SSLexLexemePtr& token) { return token->Token(); }
  static SSLexLexemePtr KeepToken(const SSLexLexemePtr& token) { return token; }
  int ReplayToken(SSLexLexemePtr& token) { return ReplayLexeme(token); }
  bool ShiftValue(TEntry& entry);
  bool ReduceValue(SSYaccStackElementPtr& value);
  void Reduced(TEntry& entry) { entry.Value->SetState(entry.State); }
  int SyntaxError(int state) { return Error(state, FLookahead); }
  int LookaheadSyntaxError(int state) { return LookaheadError(state, FLookahead, FSecond); }
  SSYaccStackElementPtr ErrorValue(int state);
  void Accepted() { FResult = FElement; }
  void StackReset(TEntry& bottom);
  std::string TokenNameOf(int32_t token);

  SSLex* FLexer;
  SSLexLexemePtr FEndLexeme;
  SSYaccStackElementPtr FElement;
  SSYaccStackElementPtr FResult;
  SSYaccExpectedEvent FOnExpected;
  SSYaccErrorEvent FOnError;
};

}  // namespace kx
