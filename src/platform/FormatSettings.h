// The run-time library's format settings: separators, date and time formats
// and the English day and month names. The server runs with one fixed set of
// defaults, independent of the host's locale, so that stored and exchanged
// texts never depend on where the program runs.
#pragma once

#include <array>
#include <string>

namespace kx {

struct TFormatSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char DateSeparator = '/';
  char TimeSeparator = ':';
  char ListSeparator = ',';
  std::string ShortDateFormat = "dd/mm/yyyy";
  std::string LongDateFormat = "dd mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  // Index 0 is January / Sunday.
  std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::array<std::string, 12> LongMonthNames{"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
  std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::array<std::string, 7> LongDayNames{"Sunday",   "Monday", "Tuesday", "Wednesday",
                                          "Thursday", "Friday", "Saturday"};
  // Money (Format's %m): the symbol, where it goes for positive amounts
  // (0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"), the negative pattern (0 "($1)",
  // 1 "-$1", 2 "$-1", 3 "$1-", 4 "(1$)", 5 "-1$", 6 "1-$", 7 "1$-", 8 "-1 $",
  // 9 "-$ 1", 10 "1 $-", 11 "$ 1-", 12 "$ -1", 13 "1- $", 14 "($ 1)",
  // 15 "(1 $)") and the decimals.
  std::string CurrencyString = "$";
  int CurrencyFormat = 0;
  int NegCurrFormat = 1;
  int CurrencyDecimals = 2;
  // The era of a date (FormatDateTime's g and gg): every date of TDateTime's
  // range lies in the one era of the Gregorian calendar.
  std::string EraName = "A.D.";
  // Two-digit years read as dates fall within this many years before or after
  // the current year (0 = the current century).
  int TwoDigitYearCenturyWindow = 50;
};

// The process-wide defaults (immutable; safe to read from any thread).
const TFormatSettings& DefaultFormatSettings();

}  // namespace kx
