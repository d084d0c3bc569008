// The class registry of the lexer and parser run time: grammar lexer and parser
// classes register a factory under their class name, so that a grammar front
// end can create them by name. Thread safe; names compare without regard to
// case. Registration is explicit (each grammar library's Register function).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Exception.h"

namespace kx {

class SSLex;
class SSLexConsumer;
class SSLexTable;
class SSYacc;
class SSYaccTable;

class EClassNotFound : public Exception {
  using Exception::Exception;
};

using TSSLexClass =
    std::function<std::unique_ptr<SSLex>(SSLexConsumer* consumer, const SSLexTable* table)>;
// Creates the parser over a table without lexer (SSYacc::CreateWithTable).
using TSSYaccClass = std::function<std::unique_ptr<SSYacc>(const SSYaccTable* table)>;

// Registering a name again replaces the earlier class.
void RegisterLexerClass(const std::string& name, TSSLexClass factory);
void RegisterParserClass(const std::string& name, TSSYaccClass factory);

// Raise EClassNotFound "Class <name> not found" for an unregistered name.
std::unique_ptr<SSLex> CreateLexerByName(const std::string& name, SSLexConsumer* consumer,
                                         const SSLexTable* table);
std::unique_ptr<SSYacc> CreateParserByName(const std::string& name, const SSYaccTable* table);

}  // namespace kx
