#include "json/JSONPlainReader.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "json/JSONText.h"
#include "json/JSONValues.h"

namespace kx {

namespace json_plain_detail {

// Byte classes of the reader's loops.
enum TByteClass : uint8_t {
  bcOther = 0,
  bcBlank = 1,       // white space between tokens
  bcStringStop = 2,  // a byte that ends a plain run inside a string
  bcDigit = 4,
  bcHex = 8,
};

constexpr std::array<uint8_t, 256> MakeByteClasses() {
  std::array<uint8_t, 256> classes{};
  classes['\t'] = classes['\n'] = classes['\r'] = classes[' '] = bcBlank;
  classes['"'] = classes['\\'] = classes[0] = bcStringStop;
  for (int c = '0'; c <= '9'; ++c) classes[static_cast<size_t>(c)] = bcDigit | bcHex;
  for (int c = 'a'; c <= 'f'; ++c) classes[static_cast<size_t>(c)] = bcHex;
  for (int c = 'A'; c <= 'F'; ++c) classes[static_cast<size_t>(c)] = bcHex;
  return classes;
}
constexpr std::array<uint8_t, 256> kByteClasses = MakeByteClasses();

inline bool Is(char c, uint8_t byteClass) {
  return (kByteClasses[static_cast<unsigned char>(c)] & byteClass) != 0;
}

// The storage of the values one read makes: blocks that bump-allocate and
// are freed together when the last value made in them goes, so that values
// handed out and kept outlive the document safely (a value freed early leaves
// its bytes until then). The arena counts its live allocations: the reading
// thread counts plainly while it reads and holds the arena with a bias that
// no freeing can cross; Release publishes the count, after which each value
// freed, on any thread, takes one off and the last one frees the arena.
class TValueArena {
 public:
  explicit TValueArena(size_t firstBlock) : FNextBlock(firstBlock) {}
  // The arena owns itself through its count from here on.
  static TValueArena* Create(size_t firstBlock) {
    return std::make_unique<TValueArena>(firstBlock).release();
  }

  void* Allocate(size_t size, size_t alignment) {
    auto address = reinterpret_cast<uintptr_t>(FNext);
    uintptr_t aligned = (address + alignment - 1) & ~(alignment - 1);
    if (!FNext || aligned + size > reinterpret_cast<uintptr_t>(FEnd)) {
      NewBlock(size + alignment);
      address = reinterpret_cast<uintptr_t>(FNext);
      aligned = (address + alignment - 1) & ~(alignment - 1);
    }
    FNext = reinterpret_cast<char*>(aligned + size);
    ++FAllocated;
    return reinterpret_cast<void*>(aligned);
  }

  void Free() { Drop(1); }
  // The reader's hold ends: the count becomes that of the live allocations.
  void Release() { Drop(kReaderBias - FAllocated); }

 private:
  static constexpr size_t kLargestBlock = size_t{1} << 20;
  static constexpr int64_t kReaderBias = int64_t{1} << 62;

  void Drop(int64_t count) {
    if (FLive.fetch_sub(count, std::memory_order_acq_rel) == count)
      std::unique_ptr<TValueArena> last(this);  // the last reference frees it
  }

  void NewBlock(size_t atLeast) {
    const size_t size = std::max(FNextBlock, atLeast);
    FNextBlock = std::min(FNextBlock * 2, kLargestBlock);
    FBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
    FNext = FBlocks.back().get();
    FEnd = FNext + size;
  }

  std::atomic<int64_t> FLive{kReaderBias};
  int64_t FAllocated = 0;
  std::vector<std::unique_ptr<char[]>> FBlocks;
  char* FNext = nullptr;
  char* FEnd = nullptr;
  size_t FNextBlock;
};

// Allocates from an arena; copies (the rebinding inside allocate_shared) are
// plain pointer copies.
template <class T>
class TArenaAllocator {
 public:
  using value_type = T;
  explicit TArenaAllocator(TValueArena* arena) : FArena(arena) {}
  template <class U>
  TArenaAllocator(const TArenaAllocator<U>& other) : FArena(other.Arena()) {}  // NOLINT: rebinding

  T* allocate(size_t count) {
    return static_cast<T*>(FArena->Allocate(count * sizeof(T), alignof(T)));
  }
  void deallocate(T*, size_t) { FArena->Free(); }

  TValueArena* Arena() const { return FArena; }
  template <class U>
  bool operator==(const TArenaAllocator<U>& other) const {
    return FArena == other.Arena();
  }

 private:
  TValueArena* FArena;
};

// The reader's hold on its arena.
struct TArenaHold {
  void operator()(TValueArena* arena) const { arena->Release(); }
};

// Recursive descent over the grammar of the dialect; every method answers
// false where the text leaves the valid documents.
class TPlainReader {
 public:
  explicit TPlainReader(std::string_view text)
      : FPos(text.data()),
        FEnd(text.data() + text.size()),
        FArena(TValueArena::Create(std::clamp<size_t>(text.size() * 2, 256, 1 << 20))) {}

  IJSONValuePtr Document() {
    IJSONValuePtr value;
    SkipBlanks();
    if (!Value(value, 0)) return nullptr;
    SkipBlanks();
    return FPos == FEnd ? value : nullptr;
  }

 private:
  void SkipBlanks() {
    while (FPos < FEnd && Is(*FPos, bcBlank)) ++FPos;
  }

  bool Take(char c) {
    if (FPos < FEnd && *FPos == c) {
      ++FPos;
      return true;
    }
    return false;
  }

  bool Value(IJSONValuePtr& value, int depth) {
    if (FPos >= FEnd) return false;
    switch (*FPos) {
      case '"': {
        std::string_view lexeme;
        bool plain;
        if (!StringToken(lexeme, plain)) return false;
        value = Make<TJSONString>(Content(lexeme, plain));
        return true;
      }
      case '{':
        return Object(value, depth + 1);
      case '[':
        return Array(value, depth + 1);
      case 't':
        return Literal("true", value, [this] { return Make<TJSONBoolean>(true); });
      case 'f':
        return Literal("false", value, [this] { return Make<TJSONBoolean>(false); });
      case 'n':
        return Literal("null", value, [this] { return Make<TJSONNull>(); });
      default:
        return Number(value);
    }
  }

  template <class TMake>
  bool Literal(std::string_view word, IJSONValuePtr& value, TMake&& make) {
    if (static_cast<size_t>(FEnd - FPos) < word.size() ||
        std::memcmp(FPos, word.data(), word.size()) != 0)
      return false;
    FPos += word.size();
    value = make();
    return true;
  }

  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)? ; a digit right after it
  // (as in 01) is left for the caller, which takes none.
  bool Number(IJSONValuePtr& value) {
    const char* start = FPos;
    Take('-');
    if (FPos >= FEnd || !Is(*FPos, bcDigit)) return false;
    if (*FPos++ != '0') Digits();
    if (Take('.') && !Digits()) return false;
    if (FPos < FEnd && (*FPos == 'e' || *FPos == 'E')) {
      ++FPos;
      if (!Take('+')) Take('-');
      if (!Digits()) return false;
    }
    value = NumberValue(std::string_view(start, static_cast<size_t>(FPos - start)));
    return true;
  }

  bool Digits() {
    const char* start = FPos;
    while (FPos < FEnd && Is(*FPos, bcDigit)) ++FPos;
    return FPos > start;
  }

  // A string token: its lexeme (quotes included) and whether it is plain
  // (no escape, no NUL), when its content is the text between the quotes.
  bool StringToken(std::string_view& lexeme, bool& plain) {
    const char* start = FPos++;
    plain = true;
    for (;;) {
      SkipPlainStringBytes();
      if (FPos >= FEnd) return false;
      const char c = *FPos++;
      if (c == '"') break;
      plain = false;
      if (c != 0 && !Escape()) return false;
    }
    lexeme = std::string_view(start, static_cast<size_t>(FPos - start));
    return true;
  }

  static std::string Content(std::string_view lexeme, bool plain) {
    return plain ? std::string(lexeme.substr(1, lexeme.size() - 2)) : JSONStrDecode(lexeme);
  }

  // Eight bytes at a time while none of them is a double quote, a backslash or NUL.
  void SkipPlainStringBytes() {
    constexpr uint64_t kOnes = 0x0101010101010101u;
    constexpr uint64_t kHighs = 0x8080808080808080u;
    auto hasZeroByte = [](uint64_t x) { return ((x - kOnes) & ~x & kHighs) != 0; };
    while (FEnd - FPos >= 8) {
      uint64_t word;
      std::memcpy(&word, FPos, 8);
      if (hasZeroByte(word) || hasZeroByte(word ^ (kOnes * '"')) ||
          hasZeroByte(word ^ (kOnes * '\\')))
        break;
      FPos += 8;
    }
    while (FPos < FEnd && !Is(*FPos, bcStringStop)) ++FPos;
  }

  // After a backslash: one of "/\bfnrt, or u and four hexadecimal digits.
  bool Escape() {
    if (FPos >= FEnd) return false;
    switch (*FPos++) {
      case '"':
      case '/':
      case '\\':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        return true;
      case 'u':
        for (int i = 0; i < 4; ++i, ++FPos)
          if (FPos >= FEnd || !Is(*FPos, bcHex)) return false;
        return true;
      default:
        return false;
    }
  }

  // The entries of an object or array after its opening: none, or entries
  // separated by commas, then the closing character.
  template <class TEntry>
  bool Entries(char close, TEntry&& entry) {
    ++FPos;
    SkipBlanks();
    if (Take(close)) return true;
    do {
      SkipBlanks();
      if (!entry()) return false;
      SkipBlanks();
    } while (Take(','));
    return Take(close);
  }

  // Members and items wait on the reader's stacks until their container
  // closes, so that each container is allocated once at its final size.
  bool Object(IJSONValuePtr& value, int depth) {
    if (depth > JSONMaxDepth) return false;
    const size_t first = FMembers.size();
    const bool read = Entries('}', [&] {
      TNameToken name;
      if (FPos >= FEnd || *FPos != '"' || !StringToken(name.Lexeme, name.Plain)) return false;
      SkipBlanks();
      if (!Take(':')) return false;
      SkipBlanks();
      // The member by index: a nested value grows the stack.
      const size_t index = FMembers.size();
      FMembers.emplace_back(name, nullptr);
      IJSONValuePtr member;
      if (!Value(member, depth)) return false;
      FMembers[index].second = std::move(member);
      return true;
    });
    if (!read) return false;
    auto object = Make<TJSONObject>();
    object->Reserve(FMembers.size() - first);
    for (size_t i = first; i < FMembers.size(); ++i)
      object->Append(Content(FMembers[i].first.Lexeme, FMembers[i].first.Plain),
                     std::move(FMembers[i].second));
    FMembers.resize(first);
    value = std::move(object);
    return true;
  }

  bool Array(IJSONValuePtr& value, int depth) {
    if (depth > JSONMaxDepth) return false;
    const size_t first = FItems.size();
    const bool read = Entries(']', [&] {
      IJSONValuePtr item;
      if (!Value(item, depth)) return false;
      FItems.push_back(std::move(item));
      return true;
    });
    if (!read) return false;
    auto array = Make<TJSONArray>();
    array->Reserve(FItems.size() - first);
    for (size_t i = first; i < FItems.size(); ++i) array->Append(std::move(FItems[i]));
    FItems.resize(first);
    value = std::move(array);
    return true;
  }

  template <class T, class... TArgs>
  std::shared_ptr<T> Make(TArgs&&... args) {
    return std::allocate_shared<T>(TArenaAllocator<T>(FArena.get()), std::forward<TArgs>(args)...);
  }

  IJSONValuePtr NumberValue(std::string_view lexeme) {
    auto number = Make<TJSONNumber>();
    number->SetText(JSONNumberLexemeText(lexeme));
    return number;
  }

  const char* FPos;
  const char* FEnd;
  std::unique_ptr<TValueArena, TArenaHold> FArena;
  // A member name waits as its lexeme, decoded when its object is made.
  struct TNameToken {
    std::string_view Lexeme;
    bool Plain = true;
  };
  std::vector<std::pair<TNameToken, IJSONValuePtr>> FMembers;
  std::vector<IJSONValuePtr> FItems;
};

}  // namespace json_plain_detail

using namespace json_plain_detail;

IJSONValuePtr JSONReadPlainDocument(std::string_view text) {
  try {
    return TPlainReader(text).Document();
  } catch (const EJSONError&) {
    return nullptr;  // a duplicate member: the grammar reader reports it in its place
  }
}

std::string JSONNumberLexemeText(std::string_view lexeme) {
  // The lexer admits no leading zero in the mantissa: only an exponent can
  // need normalising.
  std::string text(lexeme);
  if (text.find_first_of("eE") == std::string::npos) return text;
  return JSONNormaliseNumber(text);
}

bool JSONNeedsStripping(std::string_view text) {
  return std::memchr(text.data(), '\r', text.size()) || std::memchr(text.data(), 26, text.size());
}

}  // namespace kx
