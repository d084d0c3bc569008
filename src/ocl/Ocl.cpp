#include "ocl/Ocl.h"

#include "ocl/UnitsLang.h"
#include "parsers/ParserClasses.h"

namespace kx {

// Generated at build time from resources/parsers.
void RegisterUnitsLangTables();
void RegisterBaseUnitsText();

void RegisterOcl() {
  RegisterUnitsLangTables();
  RegisterBaseUnitsText();
  RegisterLexerClass("UnitsLangLexClass", [](SSLexConsumer* consumer, const SSLexTable* table) {
    return std::unique_ptr<SSLex>(std::make_unique<UnitsLangLexClass>(consumer, table));
  });
  RegisterParserClass("UnitsLangYaccClass", [](const SSYaccTable* table) {
    return std::unique_ptr<SSYacc>(SSYacc::CreateWithTable<UnitsLangYaccClass>(table));
  });
}

}  // namespace kx
