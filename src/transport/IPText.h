// Checks of a dotted IPv4 address typed by a user or read from a setting:
// exactly four pieces of one to three digits, no leading zeros, every number
// from 0 to 255. Stricter than the socket layer's conversions. Stateless.
#pragma once

#include <string>

namespace kx {

// The n-th piece (from 1) of text split at separator; empty when there are fewer.
std::string NthPiece(const std::string& text, int n, char separator);
int CountChar(const std::string& text, char ch);
std::string RemoveChars(const std::string& text, const std::string& set);
// The four numbers, three digits each, without dots ("010001020003").
std::string IPTextTo12Digits(const std::string& text);
// Every character a digit (true for an empty text).
bool OnlyDigits(const std::string& text);
// Raises unless digits is a valid 12-digit form; shown is used in the messages.
void Check12Digits(const std::string& digits, const std::string& shown);
void ValidateIPText(const std::string& text);
// The index-th number (1 to 4) after validating the text; 0 for another index.
int IPOctet(const std::string& text, int index);
bool IsValidIPText(const std::string& text);

}  // namespace kx
