#include "parsers/ParserClasses.h"

#include <map>
#include <mutex>

#include "parsers/LexerEngine.h"
#include "parsers/ParserEngine.h"
#include "platform/SysUtils.h"

namespace kx {

namespace {

struct TParserClassTable {
  std::mutex Lock;
  std::map<std::string, TSSLexClass> Lexers;
  std::map<std::string, TSSYaccClass> Parsers;
};

// Function-local so that registration works whatever the order of static initialisation.
TParserClassTable& ParserClassTable() {
  static TParserClassTable table;
  return table;
}

}  // namespace

void RegisterLexerClass(const std::string& name, TSSLexClass factory) {
  auto& table = ParserClassTable();
  std::lock_guard guard(table.Lock);
  table.Lexers[UpperCase(name)] = std::move(factory);
}

void RegisterParserClass(const std::string& name, TSSYaccClass factory) {
  auto& table = ParserClassTable();
  std::lock_guard guard(table.Lock);
  table.Parsers[UpperCase(name)] = std::move(factory);
}

std::unique_ptr<SSLex> CreateLexerByName(const std::string& name, SSLexConsumer* consumer,
                                         const SSLexTable* table) {
  TSSLexClass factory;
  {
    auto& classes = ParserClassTable();
    std::lock_guard guard(classes.Lock);
    auto it = classes.Lexers.find(UpperCase(name));
    if (it != classes.Lexers.end()) factory = it->second;
  }
  if (!factory) throw EClassNotFound("Class " + name + " not found");
  return factory(consumer, table);
}

std::unique_ptr<SSYacc> CreateParserByName(const std::string& name, const SSYaccTable* table) {
  TSSYaccClass factory;
  {
    auto& classes = ParserClassTable();
    std::lock_guard guard(classes.Lock);
    auto it = classes.Parsers.find(UpperCase(name));
    if (it != classes.Parsers.end()) factory = it->second;
  }
  if (!factory) throw EClassNotFound("Class " + name + " not found");
  return factory(table);
}

}  // namespace kx
