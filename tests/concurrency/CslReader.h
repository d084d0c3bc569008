// An independent reader of CodeSite-format log files, written from the record
// layout alone (it shares no code with the writer): each record is the 32-bit
// little-endian marker 0x7F000004, a 32-bit little-endian length N and N bytes
// of text "<BOM>" item "|" item ... "<EOM>"; an item that holds a control
// character, a blank, a double quote or "|" is enclosed in double quotes with
// inner quotes doubled. Each item is a key ending in "=" followed by its value.
#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Files.h"

namespace kx::testing {

struct TCslRecord {
  std::vector<std::pair<std::string, std::string>> Items;  // in file order
  bool Has(const std::string& key) const {
    for (auto& item : Items)
      if (item.first == key) return true;
    return false;
  }
  std::string Get(const std::string& key) const {
    for (auto& item : Items)
      if (item.first == key) return item.second;
    throw std::runtime_error("no item " + key);
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (auto& item : Items) keys.push_back(item.first);
    return keys;
  }
};

inline std::vector<std::string> SplitCslItems(const std::string& body) {
  std::vector<std::string> items;
  size_t i = 0;
  while (i <= body.size()) {
    std::string item;
    if (i < body.size() && body[i] == '"') {
      ++i;
      for (;;) {
        if (i >= body.size()) throw std::runtime_error("unterminated quoted item");
        if (body[i] == '"') {
          if (i + 1 < body.size() && body[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += body[i++];
      }
      if (i < body.size() && body[i] != '|') throw std::runtime_error("text after a quoted item");
    } else {
      while (i < body.size() && body[i] != '|') {
        const unsigned char c = static_cast<unsigned char>(body[i]);
        if (c <= 32 || c == '"')
          throw std::runtime_error("unquoted item holds a character that needs quotes");
        item += body[i++];
      }
    }
    items.push_back(item);
    ++i;  // past the '|' (or the end)
  }
  return items;
}

inline std::vector<TCslRecord> ParseCsl(const std::string& bytes) {
  std::vector<TCslRecord> records;
  size_t pos = 0;
  auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
  };
  while (pos < bytes.size()) {
    if (bytes.size() - pos < 8) throw std::runtime_error("truncated record header");
    if (u32(pos) != 0x7F000004u) throw std::runtime_error("bad record marker");
    const uint32_t length = u32(pos + 4);
    pos += 8;
    if (bytes.size() - pos < length) throw std::runtime_error("truncated record text");
    const std::string text = bytes.substr(pos, length);
    pos += length;
    if (text.size() < 10 || text.compare(0, 5, "<BOM>") != 0 ||
        text.compare(text.size() - 5, 5, "<EOM>") != 0)
      throw std::runtime_error("record text not framed by <BOM> and <EOM>");
    TCslRecord record;
    for (const std::string& item : SplitCslItems(text.substr(5, text.size() - 10))) {
      const size_t equals = item.find('=');
      if (equals == std::string::npos) throw std::runtime_error("item without a key: " + item);
      record.Items.emplace_back(item.substr(0, equals), item.substr(equals + 1));
    }
    records.push_back(std::move(record));
  }
  return records;
}

inline std::vector<TCslRecord> ReadCslFile(const std::string& path) {
  return ParseCsl(test::ReadFileBytes(path));
}

}  // namespace kx::testing
