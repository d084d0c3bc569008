#include "platform/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <thread>

#include "platform/Exception.h"

namespace kx {

const TFormatSettings& DefaultFormatSettings() {
  static const TFormatSettings settings;
  return settings;
}

size_t ScanIntegerPrefix(std::string_view text, bool& negative, bool& hex) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  hex = false;
  if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  return i;
}

namespace sysutils_detail {

std::string Quote(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// The run time's integer scan: leading blanks, sign, "$"/"0x"/"x" hexadecimal
// or decimal digits, nothing after. Hexadecimal may fill the unsigned range of
// the type (and wraps into it); decimal must fit the signed range.
template <class TInt>
bool ScanInteger(std::string_view text, TInt& value) {
  using TUnsigned = std::make_unsigned_t<TInt>;
  bool negative = false;
  bool hex = false;
  size_t i = ScanIntegerPrefix(text, negative, hex);
  if (i >= text.size()) return false;
  uint64_t acc = 0;
  const uint64_t limit =
      hex ? static_cast<uint64_t>(std::numeric_limits<TUnsigned>::max())
          : static_cast<uint64_t>(std::numeric_limits<TInt>::max()) + (negative ? 1 : 0);
  for (; i < text.size(); ++i) {
    const int digit = hex ? HexDigitValue(text[i]) : DecimalDigitValue(text[i]);
    if (digit < 0) return false;
    const uint64_t base = hex ? 16 : 10;
    if (acc > (limit - static_cast<uint64_t>(digit)) / base) return false;
    acc = acc * base + static_cast<uint64_t>(digit);
  }
  TUnsigned bits = static_cast<TUnsigned>(acc);
  if (negative) bits = static_cast<TUnsigned>(TUnsigned{0} - bits);
  value = static_cast<TInt>(bits);
  return true;
}

template <class TInt>
TInt ScanIntegerOrRaise(std::string_view text) {
  TInt value = 0;
  if (!ScanInteger(text, value)) throw EConvertError(Quote(text) + " is not a valid integer value");
  return value;
}

bool ScanFloat(std::string_view text, double& value, char decimalSeparator) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  std::string_view t = text.substr(b, e - b);
  if (t.empty()) return false;
  std::string normal;
  normal.reserve(t.size());
  size_t i = 0;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') {
    negative = t[i] == '-';
    ++i;
  }
  bool digits = false, point = false;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      normal += c;
      digits = true;
    } else if (c == decimalSeparator && !point) {
      normal += '.';
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return false;
  if (i < t.size()) {
    if (t[i] != 'e' && t[i] != 'E') return false;
    normal += 'e';
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) normal += t[i++];
    bool expDigits = false;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      normal += t[i];
      expDigits = true;
    }
    if (!expDigits || i != t.size()) return false;
  }
  double result = 0;
  auto [ptr, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), result);
  if (ec != std::errc() || ptr != normal.data() + normal.size()) return false;
  value = negative ? -result : result;
  return true;
}

// value = 0.<digits> x 10^exponent, rounded to `precision` significant digits,
// trailing zeros removed; digits is empty for zero.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Exponent = 0;
};

// The decimal digits of a > 0 (far more than a double holds, so that a tie is
// seen as one): a = 0.<digits> x 10^exponent.
void RawDigits(double a, std::string& digits, int& exponent) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.70e", a);
  std::string_view s(buf);
  const size_t ePos = s.find('e');
  digits.clear();
  for (size_t i = 0; i < ePos; ++i)
    if (s[i] != '.') digits += s[i];
  exponent = std::atoi(buf + ePos + 1) + 1;
}

// Keeps `keep` leading digits, rounding half away from zero as the run time does.
void RoundDigits(std::string& digits, int& exponent, int keep) {
  if (keep >= static_cast<int>(digits.size())) return;
  if (keep < 0) {
    digits.clear();
    return;
  }
  const bool up = digits[static_cast<size_t>(keep)] >= '5';
  digits.resize(static_cast<size_t>(keep));
  if (!up) return;
  int i = keep - 1;
  while (i >= 0 && digits[static_cast<size_t>(i)] == '9') digits[static_cast<size_t>(i--)] = '0';
  if (i >= 0) {
    ++digits[static_cast<size_t>(i)];
  } else {
    digits.insert(digits.begin(), '1');
    ++exponent;
    if (keep > 0) digits.pop_back();
  }
}

void StripTrailingZeros(std::string& digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

TDecimal ToDecimal(double value, int precision) {
  TDecimal d;
  d.Negative = std::signbit(value);
  const double a = std::fabs(value);
  if (a == 0) {
    d.Negative = false;
    return d;
  }
  if (precision < 1) precision = 1;
  RawDigits(a, d.Digits, d.Exponent);
  RoundDigits(d.Digits, d.Exponent, precision);
  StripTrailingZeros(d.Digits);
  if (d.Digits.empty()) d.Negative = false;
  return d;
}

// Fixed notation with `decimals` decimals: the integer and the fraction digits.
void ToFixed(double value, int decimals, bool& negative, std::string& intPart,
             std::string& fraction) {
  if (decimals < 0) decimals = 0;
  if (decimals > 18) decimals = 18;
  std::string digits;
  int exponent = 0;
  const double a = std::fabs(value);
  if (a != 0) {
    RawDigits(a, digits, exponent);
    RoundDigits(digits, exponent, exponent + decimals);
  }
  StripTrailingZeros(digits);
  intPart.clear();
  for (int i = 0; i < exponent; ++i)
    intPart += i < static_cast<int>(digits.size()) ? digits[static_cast<size_t>(i)] : '0';
  if (intPart.empty()) intPart = "0";
  fraction.clear();
  for (int i = 0; i < decimals; ++i) {
    const int index = exponent + i;
    fraction += (index >= 0 && index < static_cast<int>(digits.size()))
                    ? digits[static_cast<size_t>(index)]
                    : '0';
  }
  negative = std::signbit(value) && !digits.empty();
}

std::string GroupThousands(const std::string& intPart, char separator) {
  std::string out;
  const int n = static_cast<int>(intPart.size());
  for (int i = 0; i < n; ++i) {
    out += intPart[static_cast<size_t>(i)];
    const int remaining = n - 1 - i;
    if (remaining > 0 && remaining % 3 == 0) out += separator;
  }
  return out;
}

bool SpecialFloat(double value, std::string& text) {
  if (std::isnan(value)) {
    text = "NAN";
    return true;
  }
  if (std::isinf(value)) {
    text = value < 0 ? "-INF" : "INF";
    return true;
  }
  return false;
}

std::string ExponentText(int exponent, int minDigits, bool plusSign) {
  std::string digits = std::to_string(std::abs(exponent));
  while (static_cast<int>(digits.size()) < minDigits) digits.insert(digits.begin(), '0');
  std::string out = "E";
  if (exponent < 0)
    out += '-';
  else if (plusSign)
    out += '+';
  return out + digits;
}

// The general format: fixed unless the exponent is beyond the precision or the
// value is below 0.00001.
std::string GeneralFloat(double value, int precision, int expDigits, char decimalSeparator) {
  std::string special;
  if (SpecialFloat(value, special)) return special;
  if (precision < 1 || precision > 15) precision = 15;
  TDecimal d = ToDecimal(value, precision);
  if (d.Digits.empty()) return "0";
  std::string out = d.Negative ? "-" : "";
  if (d.Exponent > precision || d.Exponent < -3) {
    out += d.Digits[0];
    if (d.Digits.size() > 1) {
      out += decimalSeparator;
      out += d.Digits.substr(1);
    }
    out += ExponentText(d.Exponent - 1, expDigits, false);
    return out;
  }
  if (d.Exponent <= 0) {
    out += '0';
    out += decimalSeparator;
    out += std::string(static_cast<size_t>(-d.Exponent), '0');
    out += d.Digits;
    return out;
  }
  const size_t intCount = static_cast<size_t>(d.Exponent);
  if (d.Digits.size() <= intCount) {
    out += d.Digits + std::string(intCount - d.Digits.size(), '0');
  } else {
    out += d.Digits.substr(0, intCount);
    out += decimalSeparator;
    out += d.Digits.substr(intCount);
  }
  return out;
}

std::string ExponentFloat(double value, int precision, char decimalSeparator) {
  std::string special;
  if (SpecialFloat(value, special)) return special;
  if (precision < 1 || precision > 17) precision = 15;
  TDecimal d = ToDecimal(value, precision);
  std::string digits = d.Digits;
  int exponent = d.Digits.empty() ? 0 : d.Exponent - 1;
  digits.resize(static_cast<size_t>(precision), '0');
  std::string out = d.Negative ? "-" : "";
  out += digits[0];
  if (precision > 1) {
    out += decimalSeparator;
    out += digits.substr(1);
  }
  return out + ExponentText(exponent, 3, true);
}

std::string FixedFloat(double value, int decimals, bool thousands, const TFormatSettings& fs) {
  std::string special;
  if (SpecialFloat(value, special)) return special;
  bool negative;
  std::string intPart, fraction;
  ToFixed(value, decimals, negative, intPart, fraction);
  std::string out = negative ? "-" : "";
  out += thousands ? GroupThousands(intPart, fs.ThousandSeparator) : intPart;
  if (!fraction.empty()) {
    out += fs.DecimalSeparator;
    out += fraction;
  }
  return out;
}

}  // namespace sysutils_detail

// ---------------------------------------------------------------------------
// Integers

std::string IntToStr(int64_t value) {
  return std::to_string(value);
}

int32_t StrToInt(std::string_view text) {
  return sysutils_detail::ScanIntegerOrRaise<int32_t>(text);
}

int32_t StrToIntDef(std::string_view text, int32_t defaultValue) {
  int32_t value = 0;
  return sysutils_detail::ScanInteger(text, value) ? value : defaultValue;
}

bool TryStrToInt(std::string_view text, int32_t& value) {
  return sysutils_detail::ScanInteger(text, value);
}

int64_t StrToInt64(std::string_view text) {
  return sysutils_detail::ScanIntegerOrRaise<int64_t>(text);
}

int64_t StrToInt64Def(std::string_view text, int64_t defaultValue) {
  int64_t value = 0;
  return sysutils_detail::ScanInteger(text, value) ? value : defaultValue;
}

bool TryStrToInt64(std::string_view text, int64_t& value) {
  return sysutils_detail::ScanInteger(text, value);
}

std::string IntToHex(uint64_t value, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(value));
  std::string out(buf);
  if (digits > 32) digits = 32;
  while (static_cast<int>(out.size()) < digits) out.insert(out.begin(), '0');
  return out;
}
std::string IntToHex(uint32_t value, int digits) {
  return IntToHex(static_cast<uint64_t>(value), digits);
}
std::string IntToHex(int32_t value, int digits) {
  return IntToHex(static_cast<uint64_t>(static_cast<uint32_t>(value)), digits);
}
std::string IntToHex(int64_t value, int digits) {
  return IntToHex(static_cast<uint64_t>(value), digits);
}

// ---------------------------------------------------------------------------
// Floating point

std::string FloatToStr(double value) {
  return FloatToStr(value, DefaultFormatSettings());
}
std::string FloatToStr(double value, const TFormatSettings& settings) {
  return sysutils_detail::GeneralFloat(value, 15, 0, settings.DecimalSeparator);
}

double StrToFloat(std::string_view text) {
  return StrToFloat(text, DefaultFormatSettings());
}
double StrToFloat(std::string_view text, const TFormatSettings& settings) {
  double value = 0;
  if (!sysutils_detail::ScanFloat(text, value, settings.DecimalSeparator))
    throw EConvertError(sysutils_detail::Quote(text) + " is not a valid floating point value");
  return value;
}
double StrToFloatDef(std::string_view text, double defaultValue) {
  double value = 0;
  return sysutils_detail::ScanFloat(text, value, '.') ? value : defaultValue;
}
bool TryStrToFloat(std::string_view text, double& value) {
  return sysutils_detail::ScanFloat(text, value, '.');
}
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& settings) {
  return sysutils_detail::ScanFloat(text, value, settings.DecimalSeparator);
}

namespace sysutils_detail {

// One section of a picture format, taken apart.
struct TPicture {
  struct TToken {
    enum TType { Literal, Digit, Point, Exponent } Type;
    std::string Text;      // literal text
    char Placeholder = 0;  // '0' or '#'
    bool ExpPlus = false;
    int ExpDigits = 0;
  };
  std::vector<TToken> Tokens;
  int IntPlaceholders = 0;
  int FracPlaceholders = 0;
  int FracZeros = 0;  // position after the last '0' in the fraction
  bool Thousands = false;
  bool Scientific = false;
};

TPicture ParsePicture(std::string_view f) {
  TPicture p;
  bool afterPoint = false;
  for (size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (c == '\'' || c == '"') {
      const size_t end = f.find(c, i + 1);
      const size_t stop = end == std::string_view::npos ? f.size() : end;
      p.Tokens.push_back({TPicture::TToken::Literal, std::string(f.substr(i + 1, stop - i - 1))});
      i = stop;
    } else if (c == '0' || c == '#') {
      TPicture::TToken t{TPicture::TToken::Digit, ""};
      t.Placeholder = c;
      p.Tokens.push_back(t);
      if (afterPoint) {
        ++p.FracPlaceholders;
        if (c == '0') p.FracZeros = p.FracPlaceholders;
      } else {
        ++p.IntPlaceholders;
      }
    } else if (c == '.' && !afterPoint && !p.Scientific) {
      afterPoint = true;
      p.Tokens.push_back({TPicture::TToken::Point, ""});
    } else if (c == ',' && !afterPoint && !p.Scientific) {
      p.Thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < f.size() && (f[i + 1] == '+' || f[i + 1] == '-') &&
               !p.Scientific) {
      TPicture::TToken t{TPicture::TToken::Exponent, std::string(1, c)};
      t.ExpPlus = f[i + 1] == '+';
      i += 2;
      while (i < f.size() && f[i] == '0') {
        ++t.ExpDigits;
        ++i;
      }
      --i;
      p.Scientific = true;
      p.Tokens.push_back(t);
    } else {
      p.Tokens.push_back({TPicture::TToken::Literal, std::string(1, c)});
    }
  }
  return p;
}

std::string ApplyPicture(const TPicture& p, double value, bool showMinus,
                         const TFormatSettings& fs) {
  std::string intDigits, fracDigits;
  bool negative = false;
  int exponent = 0;
  if (p.Scientific) {
    const int nInt = std::max(p.IntPlaceholders, 1);
    TDecimal d = ToDecimal(value, nInt + p.FracPlaceholders);
    negative = d.Negative;
    std::string digits = d.Digits;
    exponent = digits.empty() ? 0 : d.Exponent - nInt;
    digits.resize(static_cast<size_t>(nInt + p.FracPlaceholders), '0');
    intDigits = digits.substr(0, static_cast<size_t>(nInt));
    fracDigits = digits.substr(static_cast<size_t>(nInt));
    while (intDigits.size() > 1 && intDigits[0] == '0') intDigits.erase(0, 1);
    if (intDigits == "0") intDigits.clear();
  } else {
    ToFixed(value, p.FracPlaceholders, negative, intDigits, fracDigits);
    if (intDigits == "0") intDigits.clear();
  }
  // Trailing fraction zeros go, down to the last '0' placeholder.
  while (static_cast<int>(fracDigits.size()) > p.FracZeros && !fracDigits.empty() &&
         fracDigits.back() == '0')
    fracDigits.pop_back();

  std::string out;
  if (negative && showMinus) out += '-';
  int intIndex = 0;  // placeholder number from the left
  int fracIndex = 0;
  const int nInt = p.IntPlaceholders;
  const int len = static_cast<int>(intDigits.size());
  auto emitDigitAt = [&](int position) {  // position 0 = units
    if (position < len) {
      out += intDigits[static_cast<size_t>(len - 1 - position)];
      if (p.Thousands && position > 0 && position % 3 == 0) out += fs.ThousandSeparator;
      return true;
    }
    return false;
  };
  for (const auto& t : p.Tokens) {
    switch (t.Type) {
      case TPicture::TToken::Literal:
        out += t.Text;
        break;
      case TPicture::TToken::Point:
        if (!fracDigits.empty()) out += fs.DecimalSeparator;
        break;
      case TPicture::TToken::Exponent:
        out += t.Text;
        if (exponent < 0)
          out += '-';
        else if (t.ExpPlus)
          out += '+';
        {
          std::string e = std::to_string(std::abs(exponent));
          while (static_cast<int>(e.size()) < t.ExpDigits) e.insert(e.begin(), '0');
          out += e;
        }
        break;
      case TPicture::TToken::Digit:
        if (fracIndex > 0 || intIndex >= nInt) {
          // a fraction placeholder
          if (fracIndex < static_cast<int>(fracDigits.size()))
            out += fracDigits[static_cast<size_t>(fracIndex)];
          ++fracIndex;
        } else {
          const int position = nInt - 1 - intIndex;
          if (intIndex == 0) {
            // The first placeholder takes every digit beyond the placeholders.
            for (int q = len - 1; q > position; --q) emitDigitAt(q);
          }
          if (!emitDigitAt(position) && t.Placeholder == '0') {
            out += '0';
            if (p.Thousands && position > 0 && position % 3 == 0) out += fs.ThousandSeparator;
          }
          ++intIndex;
        }
        break;
    }
  }
  return out;
}

std::vector<std::string_view> SplitSections(std::string_view f) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < f.size(); ++i) {
    const char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      sections.push_back(f.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(f.substr(start));
  return sections;
}

}  // namespace sysutils_detail

std::string FormatFloat(std::string_view format, double value) {
  return FormatFloat(format, value, DefaultFormatSettings());
}

std::string FormatFloat(std::string_view format, double value, const TFormatSettings& settings) {
  std::string special;
  if (sysutils_detail::SpecialFloat(value, special)) return special;
  if (format.empty()) return sysutils_detail::GeneralFloat(value, 15, 0, settings.DecimalSeparator);
  const auto sections = sysutils_detail::SplitSections(format);
  std::string_view section = sections[0];
  bool showMinus = true;
  if (value < 0 && sections.size() > 1 && !sections[1].empty()) {
    section = sections[1];
    showMinus = false;
  } else if (value == 0 && sections.size() > 2 && !sections[2].empty()) {
    section = sections[2];
  }
  const sysutils_detail::TPicture picture = sysutils_detail::ParsePicture(section);
  if (picture.IntPlaceholders == 0 && picture.FracPlaceholders == 0) {
    // A section of literals only.
    std::string out;
    for (const auto& t : picture.Tokens)
      if (t.Type == sysutils_detail::TPicture::TToken::Literal) out += t.Text;
    return out;
  }
  return sysutils_detail::ApplyPicture(picture, value, showMinus, settings);
}

// ---------------------------------------------------------------------------
// Format

TVarRec::TVarRec(const TVarRec& other)
    : FKind(other.FKind),
      FInt(other.FInt),
      FUInt(other.FUInt),
      FFloat(other.FFloat),
      FText(other.FText),
      FPointer(other.FPointer),
      FCharStore(other.FCharStore) {
  if (FKind == TKind::vtChar) FText = std::string_view(&FCharStore, 1);
}

TVarRec& TVarRec::operator=(const TVarRec& other) {
  FKind = other.FKind;
  FInt = other.FInt;
  FUInt = other.FUInt;
  FFloat = other.FFloat;
  FText = other.FText;
  FPointer = other.FPointer;
  FCharStore = other.FCharStore;
  if (FKind == TKind::vtChar) FText = std::string_view(&FCharStore, 1);
  return *this;
}

std::string Format(std::string_view format, std::initializer_list<TVarRec> args) {
  return Format(format, std::span<const TVarRec>(args.begin(), args.size()));
}

std::string Format(std::string_view format, std::initializer_list<TVarRec> args,
                   const TFormatSettings& settings);

namespace sysutils_detail {

// An amount in the settings' money form: digits with thousands separators,
// then the symbol and the sign placed by CurrencyFormat or NegCurrFormat.
std::string MoneyText(double value, int decimals, const TFormatSettings& fs) {
  const bool negative =
      value < 0 && FixedFloat(-value, decimals, true, fs)
                           .find_first_not_of(std::string("0") + fs.DecimalSeparator +
                                              fs.ThousandSeparator) != std::string::npos;
  const std::string digits = FixedFloat(value < 0 ? -value : value, decimals, true, fs);
  const std::string& c = fs.CurrencyString;
  if (!negative) {
    switch (fs.CurrencyFormat) {
      case 1:
        return digits + c;
      case 2:
        return c + " " + digits;
      case 3:
        return digits + " " + c;
      default:
        return c + digits;
    }
  }
  switch (fs.NegCurrFormat) {
    case 0:
      return "(" + c + digits + ")";
    case 2:
      return c + "-" + digits;
    case 3:
      return c + digits + "-";
    case 4:
      return "(" + digits + c + ")";
    case 5:
      return "-" + digits + c;
    case 6:
      return digits + "-" + c;
    case 7:
      return digits + c + "-";
    case 8:
      return "-" + digits + " " + c;
    case 9:
      return "-" + c + " " + digits;
    case 10:
      return digits + " " + c + "-";
    case 11:
      return c + " " + digits + "-";
    case 12:
      return c + " -" + digits;
    case 13:
      return digits + "- " + c;
    case 14:
      return "(" + c + " " + digits + ")";
    case 15:
      return "(" + digits + " " + c + ")";
    default:
      return "-" + c + digits;
  }
}

std::string FormatWith(std::string_view format, std::span<const TVarRec> args,
                       const TFormatSettings& fs) {
  auto invalid = [&]() -> EConvertError {
    return EConvertError("Format '" + std::string(format) +
                         "' invalid or incompatible with argument");
  };
  auto noArgument = [&]() -> EConvertError {
    return EConvertError("No argument for format '" + std::string(format) + "'");
  };
  std::string out;
  size_t argIndex = 0;
  size_t i = 0;
  const size_t n = format.size();
  while (i < n) {
    const char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    ++i;
    if (i >= n) throw invalid();
    if (format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." prec] type
    auto readNumber = [&](int& value) -> bool {
      if (i < n && format[i] == '*') {
        ++i;
        if (argIndex >= args.size()) throw noArgument();
        const TVarRec& a = args[argIndex++];
        if (a.Kind() != TVarRec::TKind::vtInteger && a.Kind() != TVarRec::TKind::vtInt64)
          throw invalid();
        // Bounded like written numbers, so that an argument cannot ask for a huge text.
        if (a.AsInt64() > 100000) throw invalid();
        value = static_cast<int>(std::max<int64_t>(a.AsInt64(), 0));
        return true;
      }
      if (i < n && format[i] >= '0' && format[i] <= '9') {
        int v = 0;
        while (i < n && format[i] >= '0' && format[i] <= '9') {
          v = v * 10 + (format[i] - '0');
          if (v > 100000) throw invalid();
          ++i;
        }
        value = v;
        return true;
      }
      return false;
    };
    int number = 0;
    bool leftAlign = false;
    int width = -1, precision = -1;
    if (readNumber(number)) {
      if (i < n && format[i] == ':') {
        argIndex = static_cast<size_t>(std::max(number, 0));
        ++i;
        if (i < n && format[i] == '-') {
          leftAlign = true;
          ++i;
        }
        readNumber(width);
      } else {
        width = number;
      }
    } else {
      if (i < n && format[i] == ':') {
        argIndex = 0;
        ++i;
      }
      if (i < n && format[i] == '-') {
        leftAlign = true;
        ++i;
      }
      readNumber(width);
    }
    if (i < n && format[i] == '.') {
      ++i;
      if (!readNumber(precision)) precision = 0;
    }
    if (i >= n) throw invalid();
    const char type = AsciiUpper(format[i]);
    ++i;
    if (argIndex >= args.size()) throw noArgument();
    const TVarRec& a = args[argIndex++];
    const auto kind = a.Kind();
    const bool isInt = kind == TVarRec::TKind::vtInteger || kind == TVarRec::TKind::vtInt64 ||
                       kind == TVarRec::TKind::vtUInt64;
    std::string piece;
    switch (type) {
      case 'D':
      case 'U': {
        if (!isInt) throw invalid();
        bool negative = false;
        uint64_t magnitude;
        if (kind == TVarRec::TKind::vtUInt64) {
          magnitude = a.AsUInt64();
        } else if (type == 'U') {
          magnitude = kind == TVarRec::TKind::vtInteger
                          ? static_cast<uint64_t>(static_cast<uint32_t>(a.AsInt64()))
                          : static_cast<uint64_t>(a.AsInt64());
        } else {
          const int64_t v = a.AsInt64();
          negative = v < 0;
          magnitude = negative ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
        }
        std::string digits = std::to_string(magnitude);
        while (precision > 0 && static_cast<int>(digits.size()) < precision)
          digits.insert(digits.begin(), '0');
        piece = (negative ? "-" : "") + digits;
        break;
      }
      case 'X': {
        if (!isInt) throw invalid();
        uint64_t bits = kind == TVarRec::TKind::vtUInt64 ? a.AsUInt64()
                        : kind == TVarRec::TKind::vtInteger
                            ? static_cast<uint64_t>(static_cast<uint32_t>(a.AsInt64()))
                            : static_cast<uint64_t>(a.AsInt64());
        piece = IntToHex(bits, std::max(precision, 0));
        break;
      }
      case 'E':
      case 'F':
      case 'G':
      case 'N': {
        double v;
        if (kind == TVarRec::TKind::vtExtended)
          v = a.AsFloat();
        else
          throw invalid();
        if (type == 'E')
          piece = ExponentFloat(v, precision < 0 ? 15 : precision, fs.DecimalSeparator);
        else if (type == 'F')
          piece = FixedFloat(v, precision < 0 ? 2 : precision, false, fs);
        else if (type == 'N')
          piece = FixedFloat(v, precision < 0 ? 2 : precision, true, fs);
        else
          piece = GeneralFloat(v, precision < 0 ? 15 : precision, 0, fs.DecimalSeparator);
        break;
      }
      case 'M': {
        double v;
        if (kind == TVarRec::TKind::vtExtended)
          v = a.AsFloat();
        else
          throw invalid();
        piece = MoneyText(v, precision < 0 ? fs.CurrencyDecimals : precision, fs);
        break;
      }
      case 'S': {
        if (kind != TVarRec::TKind::vtString && kind != TVarRec::TKind::vtChar) throw invalid();
        std::string_view s = a.AsString();
        if (precision >= 0 && static_cast<size_t>(precision) < s.size())
          s = s.substr(0, static_cast<size_t>(precision));
        piece = std::string(s);
        break;
      }
      case 'P': {
        if (kind != TVarRec::TKind::vtPointer) throw invalid();
        piece = IntToHex(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(a.AsPointer())),
                         static_cast<int>(sizeof(void*) * 2));
        break;
      }
      default:
        throw invalid();
    }
    if (width > 0 && static_cast<int>(piece.size()) < width) {
      const std::string pad(static_cast<size_t>(width) - piece.size(), ' ');
      piece = leftAlign ? piece + pad : pad + piece;
    }
    out += piece;
  }
  return out;
}

}  // namespace sysutils_detail

std::string Format(std::string_view format, std::span<const TVarRec> args) {
  return sysutils_detail::FormatWith(format, args, DefaultFormatSettings());
}

std::string Format(std::string_view format, std::initializer_list<TVarRec> args,
                   const TFormatSettings& settings) {
  return sysutils_detail::FormatWith(format, std::span<const TVarRec>(args.begin(), args.size()),
                                     settings);
}

// ---------------------------------------------------------------------------
// Case and comparison

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string AnsiUpperCase(std::string_view text) {
  return UpperCase(text);
}
std::string AnsiLowerCase(std::string_view text) {
  return LowerCase(text);
}

int CompareStr(std::string_view a, std::string_view b) {
  const int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace sysutils_detail {
template <char (*Fold)(char)>
int CompareFolded(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(Fold(a[i]));
    const auto cb = static_cast<unsigned char>(Fold(b[i]));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}
}  // namespace sysutils_detail

int CompareText(std::string_view a, std::string_view b) {
  return sysutils_detail::CompareFolded<AsciiUpper>(a, b);
}
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && sysutils_detail::CompareFolded<AsciiUpper>(a, b) == 0;
}
bool SameStr(std::string_view a, std::string_view b) {
  return a == b;
}
int AnsiCompareText(std::string_view a, std::string_view b) {
  return sysutils_detail::CompareFolded<AsciiLower>(a, b);
}
int AnsiCompareStr(std::string_view a, std::string_view b) {
  return CompareStr(a, b);
}
bool AnsiSameText(std::string_view a, std::string_view b) {
  return SameText(a, b);
}

std::string Trim(std::string_view text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

namespace rtl {
std::string TrimLeft(std::string_view text) {
  size_t b = 0;
  while (b < text.size() && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  return std::string(text.substr(b));
}
std::string TrimRight(std::string_view text) {
  size_t e = text.size();
  while (e > 0 && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(0, e));
}
bool TryStrToBool(std::string_view text, bool& value) {
  if (SameText(text, "True")) {
    value = true;
    return true;
  }
  if (SameText(text, "False")) {
    value = false;
    return true;
  }
  double number = 0;
  if (TryStrToFloat(text, number)) {
    value = number != 0;
    return true;
  }
  return false;
}
bool StrToBool(std::string_view text) {
  bool value = false;
  if (!TryStrToBool(text, value))
    throw EConvertError(sysutils_detail::Quote(text) + " is not a valid boolean value");
  return value;
}
bool StrToBoolDef(std::string_view text, bool defaultValue) {
  bool value = false;
  return TryStrToBool(text, value) ? value : defaultValue;
}
}  // namespace rtl

// ---------------------------------------------------------------------------
// Positions

int Pos(std::string_view substr, std::string_view text) {
  return PosEx(substr, text, 1);
}

int PosEx(std::string_view substr, std::string_view text, int offset) {
  if (substr.empty() || offset < 1 || static_cast<size_t>(offset) > text.size()) return 0;
  const size_t p = text.find(substr, static_cast<size_t>(offset - 1));
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

std::string Copy(std::string_view text, int index, int count) {
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<size_t>(index) > text.size()) return std::string();
  return std::string(text.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}

std::string Copy(std::string_view text, int index) {
  return Copy(text, index, std::numeric_limits<int>::max());
}

void Delete(std::string& text, int index, int count) {
  if (index < 1 || static_cast<size_t>(index) > text.size() || count <= 0) return;
  text.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void Insert(std::string_view source, std::string& text, int index) {
  if (index < 1) index = 1;
  if (static_cast<size_t>(index) > text.size() + 1) index = static_cast<int>(text.size()) + 1;
  text.insert(static_cast<size_t>(index - 1), source);
}

std::string StringReplace(std::string_view text, std::string_view oldPattern,
                          std::string_view newPattern, TReplaceFlags flags) {
  if (oldPattern.empty()) return std::string(text);
  const bool ignoreCase = (flags & rfIgnoreCase) != 0;
  const bool all = (flags & rfReplaceAll) != 0;
  std::string searchIn = ignoreCase ? UpperCase(text) : std::string(text);
  std::string pattern = ignoreCase ? UpperCase(oldPattern) : std::string(oldPattern);
  std::string out;
  size_t from = 0;
  while (true) {
    const size_t p = searchIn.find(pattern, from);
    if (p == std::string::npos) break;
    out.append(text.substr(from, p - from));
    out.append(newPattern);
    from = p + pattern.size();
    if (!all) break;
  }
  out.append(text.substr(from));
  return out;
}

std::string StringOfChar(char ch, int count) {
  return count > 0 ? std::string(static_cast<size_t>(count), ch) : "";
}

std::string DupeString(std::string_view text, int count) {
  std::string out;
  if (count <= 0) return out;
  out.reserve(text.size() * static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) out.append(text);
  return out;
}

std::string QuotedStr(std::string_view text) {
  return AnsiQuotedStr(text, '\'');
}

std::string AnsiQuotedStr(std::string_view text, char quote) {
  std::string out;
  out.reserve(text.size() + 2);
  out += quote;
  for (char c : text) {
    out += c;
    if (c == quote) out += quote;
  }
  out += quote;
  return out;
}

std::string AnsiExtractQuotedStr(std::string_view text, size_t& pos, char quote) {
  if (pos >= text.size() || text[pos] != quote) return std::string();
  std::string out;
  size_t i = pos + 1;
  while (i < text.size()) {
    if (text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        out += quote;
        i += 2;
        continue;
      }
      ++i;  // past the closing quote
      pos = i;
      return out;
    }
    out += text[i++];
  }
  pos = text.size();
  return out;
}

std::string AnsiDequotedStr(std::string_view text, char quote) {
  size_t pos = 0;
  std::string out = AnsiExtractQuotedStr(text, pos, quote);
  // The run time's rule: an empty or unterminated result stands for the text
  // itself unless the text is enclosed in quotes; text after a closing quote is
  // dropped.
  const bool atEnd = pos >= text.size();
  if ((out.empty() || atEnd) && !text.empty() && (text.front() != quote || text.back() != quote))
    return std::string(text);
  return out;
}

int LastDelimiter(std::string_view delimiters, std::string_view text) {
  const size_t p = text.find_last_of(delimiters);
  return p == std::string_view::npos ? 0 : static_cast<int>(p) + 1;
}

bool IsDelimiter(std::string_view delimiters, std::string_view text, int index) {
  if (index < 1 || static_cast<size_t>(index) > text.size()) return false;
  return delimiters.find(text[static_cast<size_t>(index - 1)]) != std::string_view::npos;
}

std::string AdjustLineBreaks(std::string_view text, std::string_view lineBreak) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out.append(lineBreak);
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out.append(lineBreak);
    } else {
      out += c;
    }
  }
  return out;
}

bool StartsStr(std::string_view subText, std::string_view text) {
  return text.starts_with(subText);
}
bool EndsStr(std::string_view subText, std::string_view text) {
  return text.ends_with(subText);
}
bool StartsText(std::string_view subText, std::string_view text) {
  return text.size() >= subText.size() && SameText(text.substr(0, subText.size()), subText);
}
bool EndsText(std::string_view subText, std::string_view text) {
  return text.size() >= subText.size() &&
         SameText(text.substr(text.size() - subText.size()), subText);
}
bool ContainsStr(std::string_view text, std::string_view subText) {
  return text.find(subText) != std::string_view::npos;
}
bool ContainsText(std::string_view text, std::string_view subText) {
  return UpperCase(text).find(UpperCase(subText)) != std::string::npos;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

std::string GetEnvironmentVariable(const std::string& name) {
  // getenv is thread safe as long as nobody changes the environment, which the
  // server never does after start-up.
  const char* value = std::getenv(name.c_str());
  return value ? std::string(value) : std::string();
}

void Sleep(uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace kx
