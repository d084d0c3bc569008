// The grammar compiler's LALR(1) automaton against bison's: fed the same
// productions, both must build the same states (compared by their kernel items,
// since numbering differs) and find the same conflicts in them.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "ParserTestSupport.h"
#include "parsers/LexerEngine.h"
#include "parsers/ParserEngine.h"
#include "support/Files.h"
#include "support/Process.h"
#include "support/TempFolder.h"

namespace kx::test {
namespace {

using TKernel = std::set<std::pair<int, int>>;  // (production, dot)

struct TAutomaton {
  size_t StateCount = 0;
  std::multiset<TKernel> Kernels;
  std::map<TKernel, std::pair<int, int>> Conflicts;  // shift/reduce, reduce/reduce
};

// The grammar compiler run with the arguments; its standard output and error together.
TProcessResult Compile(const std::vector<std::string>& arguments) {
  std::vector<std::string> command{Python3(), KX_GRAMMAR_COMPILER};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProcess(command, {.MergeErrors = true});
}

std::string GrammarPath(const std::string& name) {
  if (name == "Json" || name == "UnitsLang" || name == "XmlLite")
    return std::string(KX_SOURCE_DIR) + "/resources/parsers/" + name + ".grammar";
  return std::string(KX_SOURCE_DIR) + "/tests/parsers/grammars/" + name + ".grammar";
}

// "states N", "state S kernel P.D ...", "conflicts S SR RR".
TAutomaton ReadOwnReport(const std::string& text) {
  TAutomaton a;
  std::map<int, TKernel> kernels;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "states") {
      words >> a.StateCount;
    } else if (word == "state") {
      int state;
      std::string kernelWord;
      words >> state >> kernelWord;
      TKernel kernel;
      while (words >> word) {
        const auto dot = word.find('.');
        kernel.insert({std::stoi(word.substr(0, dot)), std::stoi(word.substr(dot + 1))});
      }
      kernels[state] = kernel;
      a.Kernels.insert(kernel);
    } else if (word == "conflicts") {
      int state, sr, rr;
      words >> state >> sr >> rr;
      a.Conflicts[kernels.at(state)] = {sr, rr};
    }
  }
  return a;
}

// bison's --report=states output: "State N" blocks whose first lines are the
// kernel items ("  3 e: e • '+' e" or "  3  | e • '*' e"), and the
// "State N conflicts: X shift/reduce, Y reduce/reduce" lines at the top.
// bison has one state more: the one after shifting the end of input, whose
// kernel is "$accept: start $end •"; it is left out.
TAutomaton ReadBisonReport(const std::string& text) {
  TAutomaton a;
  std::map<int, TKernel> kernels;
  std::map<int, std::pair<int, int>> conflicts;
  const std::regex stateHeader(R"(^State (\d+)$)");
  const std::regex conflictLine(R"(^State (\d+) conflicts:(.*)$)");
  const std::regex item(R"(^\s+(\d+)\s+(\S+:|\|)(.*)$)");
  std::istringstream in(text);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_match(line, m, conflictLine)) {
      const std::string counts = m[2];
      std::smatch c;
      int sr = 0, rr = 0;
      if (std::regex_search(counts, c, std::regex(R"((\d+) shift/reduce)"))) sr = std::stoi(c[1]);
      if (std::regex_search(counts, c, std::regex(R"((\d+) reduce/reduce)"))) rr = std::stoi(c[1]);
      conflicts[std::stoi(m[1])] = {sr, rr};
      continue;
    }
    if (!std::regex_match(line, m, stateHeader)) continue;
    const int state = std::stoi(m[1]);
    TKernel kernel;
    std::getline(in, line);  // blank
    while (std::getline(in, line) && !line.empty()) {
      std::smatch it;
      if (!std::regex_match(line, it, item)) break;
      std::istringstream symbols(it[3].str());
      std::string symbol;
      int position = 0, dot = -1;
      while (symbols >> symbol) {
        if (symbol == "%empty") continue;
        if (symbol == "•" || symbol == ".") {
          dot = position;
          continue;
        }
        ++position;
      }
      kernel.insert({std::stoi(it[1]), dot});
    }
    kernels[state] = kernel;
  }
  for (const auto& [state, kernel] : kernels) {
    if (kernel == TKernel{{0, 2}}) continue;
    a.Kernels.insert(kernel);
    if (auto c = conflicts.find(state); c != conflicts.end()) a.Conflicts[kernel] = c->second;
  }
  a.StateCount = a.Kernels.size();
  return a;
}

class GrammarAgainstBison : public testing::TestWithParam<std::string> {};

TEST_P(GrammarAgainstBison, SameStatesAndConflicts) {
  TTempFolder dir;
  const std::string report = dir.File("own.report"), bisonGrammar = dir.File("grammar.y");
  const auto own = Compile({GrammarPath(GetParam()), "--report", report, "--bison", bisonGrammar});
  ASSERT_EQ(own.ExitCode, 0) << own.Output;
  const auto bison =
      RunProcess({"bison", "--report=states", "--report-file=" + dir.File("bison.output"), "-o",
                  dir.File("grammar.c"), bisonGrammar},
                 {.MergeErrors = true});
  ASSERT_EQ(bison.ExitCode, 0) << bison.Output;

  const TAutomaton mine = ReadOwnReport(ReadFileBytes(report));
  const TAutomaton theirs = ReadBisonReport(ReadFileBytes(dir.File("bison.output")));
  ASSERT_GT(theirs.StateCount, 1u);
  EXPECT_EQ(mine.StateCount, theirs.StateCount);
  EXPECT_TRUE(mine.Kernels == theirs.Kernels) << "the item sets of the states differ";
  EXPECT_EQ(mine.Conflicts, theirs.Conflicts);
}

INSTANTIATE_TEST_SUITE_P(Grammars, GrammarAgainstBison,
                         testing::Values("Json", "UnitsLang", "XmlLite", "Calc", "Expressions",
                                         "UnreachableElse", "DanglingElse", "Ambiguous",
                                         "NotLalr"));

// Conflicts found in grammars that do not declare them stop the build of tables.
TEST(GrammarCompiler, UnexpectedConflictsFailTheBuild) {
  TTempFolder dir;
  const std::string grammar =
      dir.Write("g.grammar", "%token NUM 1\n%token PLUS 2\n%grammar\ne : e PLUS e | NUM ;\n");
  const auto result = Compile({grammar, "--yacc", dir.File("g.yacc")});
  EXPECT_EQ(result.ExitCode, 1);
  EXPECT_NE(result.Output.find("1 shift/reduce and 0 reduce/reduce conflicts, expected 0 and 0"),
            std::string::npos)
      << result.Output;
}

TEST(GrammarCompiler, GrammarErrorsNameTheLine) {
  struct TCase {
    const char* Grammar;
    const char* Message;
  };
  const TCase cases[] = {
      {"%token A 1\n%grammar\ns : A B ;\n", "line 3: symbol B is neither a token nor defined"},
      {"%token A 1\n%token B 1\n", "line 2: token number 1 used twice"},
      {"%token A 1\n%lexer main\nx*  A\n", "line 3: pattern x* matches the empty text"},
      {"%token A 1\n%lexer main\n[a-  A\n", "line 3: unterminated pattern"},
      {"%token A 1\n%lexer main\nab  A push nowhere\n", "line 3: unknown expression list nowhere"},
  };
  for (const auto& c : cases) {
    TTempFolder dir;
    const std::string grammar = dir.Write("g.grammar", c.Grammar);
    const auto result =
        Compile({grammar, "--lex", dir.File("g.lex"), "--yacc", dir.File("g.yacc")});
    EXPECT_EQ(result.ExitCode, 1) << c.Grammar;
    EXPECT_NE(result.Output.find(c.Message), std::string::npos) << result.Output;
  }
}

// Named productions come out as KX_PRODUCTION rows in table order, so that
// reduce actions switch on names; a production without a name, or a name given
// twice, stops the build when the rows are asked for.
TEST(GrammarCompiler, NamedProductionsBecomeRows) {
  TTempFolder dir;
  const std::string grammar =
      dir.Write("n.grammar",
                "%token NUM 1\n%token COMMA 2 \",\"\n%grammar\n"
                "list : list \",\" NUM @ListAdd\n     | NUM         @ListFirst\n     ;\n"
                "%start list\n");
  const auto result = Compile({grammar, "--productions", dir.File("n.def")});
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  const std::string rows = ReadFileBytes(dir.File("n.def"));
  EXPECT_NE(rows.find("KX_PRODUCTION(1, ListAdd, \"list\", \"list , NUM\")\n"
                      "KX_PRODUCTION(2, ListFirst, \"list\", \"NUM\")\n"),
            std::string::npos)
      << rows;

  struct TCase {
    const char* Grammar;
    const char* Message;
  };
  const TCase cases[] = {
      {"%token A 1\n%grammar\ns : A @One | A A ;\n", "production 2 (s) has no @Name"},
      {"%token A 1\n%grammar\ns : A @One | A A @One ;\n", "the name One is given twice"},
      {"%token A 1\n%grammar\ns : A @1st ;\n", "a production takes one @Name, an identifier"},
  };
  for (const auto& c : cases) {
    const std::string bad = dir.Write("bad.grammar", c.Grammar);
    const auto failed = Compile({bad, "--productions", dir.File("bad.def")});
    EXPECT_EQ(failed.ExitCode, 1) << c.Grammar;
    EXPECT_NE(failed.Output.find(c.Message), std::string::npos) << failed.Output;
  }
}

// The tables a grammar file produces load in the engines as files too, and
// the longest match and rule order hold (a keyword before an identifier rule).
TEST(GrammarCompiler, TablesFromFilesDriveTheEngines) {
  TTempFolder dir;
  const std::string grammar = dir.Write("k.grammar",
                                        "%token WS 1\n%token IF 2 \"if\"\n%token ID 3 \"id\"\n"
                                        "%lexer main\n[\\ ]+ WS ignore\nif IF\n[a-z]+ ID\n"
                                        "%grammar\ns : s w | w ;\nw : IF | ID ;\n");
  const auto result = Compile({grammar, "--lex", dir.File("k.lex"), "--yacc", dir.File("k.yacc")});
  ASSERT_EQ(result.ExitCode, 0) << result.Output;
  auto lexTable = SSLexTable::CreateFromFile(dir.File("k.lex"));
  auto yaccTable = SSYaccTable::CreateFromFile(dir.File("k.yacc"));
  EXPECT_EQ(yaccTable->ProductionCount(), 5);

  SSLexStringConsumer consumer("if iff i", 0);
  CalcLex lexer(&consumer, lexTable.get());
  std::vector<std::pair<int, std::string>> lexemes;
  while (auto lexeme = lexer.NextLexeme()) lexemes.emplace_back(lexeme->Token(), lexeme->Text());
  const std::vector<std::pair<int, std::string>> expected = {{2, "if"}, {3, "iff"}, {3, "i"}};
  EXPECT_EQ(lexemes, expected);
}

}  // namespace
}  // namespace kx::test
