#include "hl7/HL7OBR20QLD.h"

#include <algorithm>

#include "platform/SysUtils.h"

namespace kx {

namespace obr20_detail {

bool NeedsQuotes(const std::string& item) {
  return item.find_first_of(",\"") != std::string::npos ||
         (!item.empty() && (item.front() == ' ' || item.back() == ' '));
}

std::string Quoted(const std::string& item) {
  std::string text = "\"";
  for (char c : item) {
    if (c == '"') text += '"';
    text += c;
  }
  return text + '"';
}

}  // namespace obr20_detail

THL7Items THL7OBR20QLD::SplitItems(const std::string& Text) {
  THL7Items items;
  size_t pos = 0;
  const size_t size = Text.size();
  while (pos < size) {
    size_t start = pos;
    while (start < size && Text[start] == ' ') ++start;
    std::string item;
    size_t next;
    if (start < size && Text[start] == '"') {
      // A quoted item runs to its closing quote; "" is one quote.
      size_t i = start + 1;
      while (i < size) {
        if (Text[i] == '"') {
          if (i + 1 < size && Text[i + 1] == '"') {
            item += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        item += Text[i++];
      }
      next = Text.find(',', i);
      // Text between the closing quote and the comma belongs to the item.
      item += Trim(Text.substr(i, next == std::string::npos ? std::string::npos : next - i));
    } else {
      next = Text.find(',', pos);
      item = Trim(Text.substr(pos, next == std::string::npos ? std::string::npos : next - pos));
    }
    items.push_back(item);
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return items;
}

std::string THL7OBR20QLD::JoinItems(const THL7Items& Items) {
  std::string text;
  for (size_t i = 0; i < Items.size(); ++i) {
    if (i > 0) text += ',';
    const std::string& item = Items[i];
    text += obr20_detail::NeedsQuotes(item) ? obr20_detail::Quoted(item) : item;
  }
  return text;
}

THL7Items THL7OBR20QLD::ReadItems() {
  SetRepeat(0);
  if (GetComponentCount() <= 1) return SplitItems(GetValue(0, 0));
  THL7Items items;
  for (int32_t k = 1;; ++k) {
    const std::string name = GetValue(k, 1);
    if (name.empty()) break;
    items.push_back(name + "=" + GetValue(k, 2));
  }
  return items;
}

void THL7OBR20QLD::WriteItems(const THL7Items& Items) {
  SetRepeat(0);
  THL7ReplaceOnWriteScope replace(*HL7Message(), true);
  if (FCommaSeparated) {
    SetValue(JoinItems(Items), 0, 0);
    return;
  }
  // The whole field is rewritten, so an item removed does not come back
  // from a component left behind.
  SetValue(std::string(), 0, 0);
  for (size_t i = 0; i < Items.size(); ++i) {
    const std::string& item = Items[i];
    const size_t eq = item.find('=');
    const auto component = static_cast<int32_t>(i + 1);
    SetValue(item.substr(0, eq), component, 1);
    SetValue(eq == std::string::npos ? std::string() : item.substr(eq + 1), component, 2);
  }
}

// As a name=value list sets a value: the first item of that name (letter
// case ignored) takes it, a new name is appended, an empty value removes.
void THL7OBR20QLD::SetItemValue(const std::string& Name, const std::string& Value) {
  THL7Items items = ReadItems();
  auto found = std::find_if(items.begin(), items.end(), [&](const std::string& item) {
    const size_t eq = item.find('=');
    return eq != std::string::npos && SameText(std::string_view(item).substr(0, eq), Name);
  });
  if (Value.empty()) {
    if (found != items.end()) items.erase(found);
  } else if (found != items.end()) {
    *found = Name + "=" + Value;
  } else {
    items.push_back(Name + "=" + Value);
  }
  WriteItems(items);
}

void THL7OBR20QLD::SetCommaSeparated(bool Value) {
  FCommaSeparated = Value;
  WriteItems(ReadItems());
}

std::string THL7OBR20QLD::GetText() {
  return JoinItems(ReadItems());
}

void THL7OBR20QLD::SetText(const std::string& Text) {
  WriteItems(SplitItems(Text));
}

}  // namespace kx
