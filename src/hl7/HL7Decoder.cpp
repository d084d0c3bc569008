#include "hl7/HL7Decoder.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/text/StringBuffer.h"
#include "hl7/HL7FTConverter.h"
#include "hl7/HL7Raise.h"
#include "platform/Files.h"
#include "platform/Streams.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

namespace kx {

namespace hl7decoder_detail {

constexpr const char* DecoderUnit = "lib\\hl7\\HL7Decoder";

// Segments up to this length are read from their received text; longer ones
// build their tree on the first read. Each read from the text searches it from
// its start, so a segment read more often than MaxRawReads builds its tree
// then: reading all of a segment's items costs a few passes over it, never a
// pass per item.
constexpr size_t MaxRawReadLength = 4096;
constexpr uint8_t MaxRawReads = 8;

// Which delimiters a character is (several bits when delimiters coincide).
enum : uint8_t { dkField = 1, dkRepetition = 2, dkComponent = 4, dkSubComponent = 8 };

[[noreturn]] void ListIndexError(long long index) {
  throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

inline char FirstChar(const std::string& text) {
  return text.empty() ? '\0' : text[0];
}

// MSH, FHS or BHS in any case.
inline bool IsHeaderIDIgnoringCase(std::string_view id) {
  if (id.size() != 3) return false;
  const char a = static_cast<char>(id[0] & ~0x20), b = static_cast<char>(id[1] & ~0x20),
             c = static_cast<char>(id[2] & ~0x20);
  return (a == 'M' && b == 'S' && c == 'H') || (a == 'F' && b == 'H' && c == 'S') ||
         (a == 'B' && b == 'H' && c == 'S');
}

inline bool HasNonASCII(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

inline bool IsBlankLine(std::string_view line) {
  for (char c : line)
    if (static_cast<unsigned char>(c) > 32) return false;
  return true;
}

// The delimiters a text is split with, and how one level leads to the next.
// A character 0 stands for "no delimiter".
struct TSplitContext {
  char F, R, C, S;
  uint8_t Kind[256];

  TSplitContext(char f, char r, char c, char s) : F(f), R(r), C(c), S(s) {
    std::memset(Kind, 0, sizeof Kind);
    if (F) Kind[static_cast<unsigned char>(F)] |= dkField;
    if (R) Kind[static_cast<unsigned char>(R)] |= dkRepetition;
    if (C) Kind[static_cast<unsigned char>(C)] |= dkComponent;
    if (S) Kind[static_cast<unsigned char>(S)] |= dkSubComponent;
  }

  uint8_t MaskOf(std::string_view item) const {
    uint8_t mask = 0;
    if (item.size() > 32) {
      // Long values (encoded data, formatted text) are searched per delimiter.
      const char delimiters[4] = {F, R, C, S};
      for (char d : delimiters)
        if (d && std::memchr(item.data(), d, item.size()))
          mask |= Kind[static_cast<unsigned char>(d)];
      return mask;
    }
    for (char c : item) mask |= Kind[static_cast<unsigned char>(c)];
    return mask;
  }

  // The delimiter that splits an item of a list joined by D: field to
  // repetition (or straight to component when the item has no repetition),
  // repetition to component, component to sub-component; 0 for none.
  char Next(char D, uint8_t mask) const {
    if (!D) return 0;
    if (S && D == S) return 0;
    if (F && D == F) {
      if (mask & dkRepetition) return R;
      D = R;  // as for a repetition, without coming back here
      if (!D || (S && D == S)) return 0;
      return C;
    }
    if (R && D == R) return C;
    if (C && D == C) return (mask & dkSubComponent) ? S : 0;
    return 0;
  }

  // The delimiter a nested list of the item gets, or 0 when the item stays a
  // leaf. Each level must split by a delimiter of its own: with coinciding
  // delimiters a level that would repeat one above it (and so never end) keeps
  // the item as it stands.
  char NestedDelimiter(char D, std::string_view item, bool firstOfHeaderFields, const char* used,
                       int usedCount) const {
    return NestedDelimiterOfMask(D, MaskOf(item), firstOfHeaderFields, used, usedCount);
  }

  // The same for an item whose delimiters are the kinds in mask.
  char NestedDelimiterOfMask(char D, uint8_t mask, bool firstOfHeaderFields, const char* used,
                             int usedCount) const {
    if (!mask) return 0;
    if (firstOfHeaderFields) return 0;
    const char next = Next(D, mask);
    if (!next || next == D) return 0;
    for (int i = 0; i < usedCount; ++i)
      if (used[i] == next) return 0;
    return next;
  }

  // A delimiter character of the text being split: its offset, the character
  // and which delimiters it is.
  struct TDelimiterAt {
    uint32_t At;
    char Char;
    uint8_t Kind;
  };
  // Filled by one pass over the text, then read while its tree is built, so
  // that building the tree looks at delimiters only, never at the text again.
  mutable std::vector<TDelimiterAt> Delimiters;

  // Builds the tree of text under list L (whose delimiter is set).
  void SplitInto(THL7List& L, std::string_view text, bool Header, const char* used,
                 int usedCount) const {
    Delimiters.clear();
    const char* data = text.data();
    for (size_t i = 0; i < text.size(); ++i)
      if (const uint8_t kind = Kind[static_cast<unsigned char>(data[i])])
        Delimiters.push_back({static_cast<uint32_t>(i), data[i], kind});
    SplitRange(L, text, 0, 0, Delimiters.size(), Header, used, usedCount);
  }

  // Splits text (which starts at offset base of the whole text, and holds the
  // delimiters first to last - 1) into the items of L.
  void SplitRange(THL7List& L, std::string_view text, size_t base, size_t first, size_t last,
                  bool Header, const char* used, int usedCount) const {
    const char D = L.FHasDelimiter ? L.FDelimiter : '\0';
    char nextUsed[8];
    for (int i = 0; i < usedCount; ++i) nextUsed[i] = used[i];
    nextUsed[usedCount] = D;
    if (D) {
      size_t items = 1;
      for (size_t d = first; d < last; ++d) items += Delimiters[d].Char == D;
      L.FItems.reserve(L.FItems.size() + items);
    }
    size_t pos = 0;  // in text
    size_t d = first;
    for (;;) {
      // The item runs to the next delimiter D; the kinds of the delimiters
      // inside it say which deeper levels it has.
      const size_t itemFirst = d;
      uint8_t mask = 0;
      while (d < last && (!D || Delimiters[d].Char != D)) mask |= Delimiters[d++].Kind;
      const bool atDelimiter = d < last;
      const size_t end = atDelimiter ? Delimiters[d].At - base : text.size();
      std::string_view item = text.substr(pos, end - pos);
      const bool headerFirst = Header && L.FItemIndex == -1 && D && D == F;
      char nested =
          usedCount < 6 ? NestedDelimiterOfMask(D, mask, headerFirst, used, usedCount) : '\0';
      // Sub-components that are all empty count, read and write as an empty
      // item: a run of them costs an item, not a list each.
      if (nested && nested == S && d - itemFirst == item.size() &&
          std::all_of(Delimiters.begin() + static_cast<std::ptrdiff_t>(itemFirst),
                      Delimiters.begin() + static_cast<std::ptrdiff_t>(d),
                      [this](const TDelimiterAt& at) { return at.Char == S; })) {
        nested = '\0';
        item = {};
      }
      if (nested) {
        L.FItemIndex = L.Append({});
        THL7List* N = L.GetSubList();
        N->FDelimiter = nested;
        N->FHasDelimiter = true;
        SplitRange(*N, item, base + pos, itemFirst, d, Header, nextUsed, usedCount + 1);
      } else {
        L.FItemIndex = L.Append(item);
      }
      if (!atDelimiter) break;
      pos = end + 1;
      ++d;
    }
  }

  // Writes what SplitInto followed by WriteTo would write, straight from the
  // text; answers whether anything has content.
  bool WriteCanonical(std::string& out, std::string_view text, char D, bool Header, bool fieldList,
                      const char* used, int usedCount) const {
    char nextUsed[8];
    for (int i = 0; i < usedCount; ++i) nextUsed[i] = used[i];
    nextUsed[usedCount] = D;
    size_t owed = 0;
    bool any = false;
    bool first = true;
    size_t pos = 0;
    for (;;) {
      const size_t next = D ? text.find(D, pos) : std::string_view::npos;
      const std::string_view item =
          next == std::string_view::npos ? text.substr(pos) : text.substr(pos, next - pos);
      if (!first) ++owed;
      const bool headerFirst = Header && fieldList && first && D && D == F;
      const char nested =
          usedCount < 6 ? NestedDelimiter(D, item, headerFirst, used, usedCount) : '\0';
      if (!nested) {
        if (!item.empty()) {
          out.append(owed, D);
          out += item;
          owed = 0;
          any = true;
        }
      } else {
        // The delimiters owed for the empty items before this one are put in
        // only when it has content: a long run of empty nested items then
        // costs its length once, not once per item.
        const size_t save = out.size();
        if (WriteCanonical(out, item, nested, Header, false, nextUsed, usedCount + 1)) {
          if (owed) out.insert(save, owed, D);
          owed = 0;
          any = true;
        } else {
          out.resize(save);
        }
      }
      first = false;
      if (next == std::string_view::npos) break;
      pos = next + 1;
    }
    return any;
  }

  // The level of a delimiter character: 0 field, 1 repetition, 2 component,
  // 3 sub-component (with four distinct delimiters).
  int LevelOf(char c) const { return c == F ? 0 : c == R ? 1 : c == C ? 2 : 3; }

  // Whether the received body is already in canonical form: four distinct
  // delimiters, and no delimiter directly followed by one of an outer level or
  // by the end (an empty last item). Then the encoding is the body itself.
  bool IsCanonical(std::string_view body, bool Header) const {
    if (!F || !R || !C || !S || F == R || F == C || F == S || R == C || R == S || C == S)
      return false;
    size_t start = 0;
    if (Header) {
      const size_t first = body.find(F);
      if (first == std::string_view::npos) return true;
      start = first;
    }
    const char* data = body.data();
    const size_t n = body.size();
    if (start >= n) return true;
    if (Kind[static_cast<unsigned char>(data[n - 1])]) return false;
    // Only a delimiter directly after a delimiter can break the form.
    size_t previousAt = static_cast<size_t>(-2);
    int previousLevel = -1;
    auto visit = [&](size_t at) {
      const int level = LevelOf(data[at]);
      const bool broken = previousAt + 1 == at && previousLevel > level;
      previousAt = at;
      previousLevel = level;
      return broken;
    };
    size_t from = start;
#if defined(__SSE2__)
    const __m128i f = _mm_set1_epi8(F), r = _mm_set1_epi8(R), c = _mm_set1_epi8(C),
                  s = _mm_set1_epi8(S);
    for (; from + 16 <= n; from += 16) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
      const __m128i hits =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(block, f), _mm_cmpeq_epi8(block, r)),
                       _mm_or_si128(_mm_cmpeq_epi8(block, c), _mm_cmpeq_epi8(block, s)));
      for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits)); mask; mask &= mask - 1)
        if (visit(from + static_cast<size_t>(__builtin_ctz(mask)))) return false;
    }
#endif
    for (; from < n; ++from)
      if (Kind[static_cast<unsigned char>(data[from])] && visit(from)) return false;
    return true;
  }
};

}  // namespace hl7decoder_detail

using namespace hl7decoder_detail;

// ---------------------------------------------------------------------------
// THL7List

THL7List::THL7List(THL7_Message* owner) : FOwner(owner) {}

void THL7List::SetDelimiter(std::string_view value) {
  FHasDelimiter = !value.empty();
  FDelimiter = FHasDelimiter ? value[0] : '\0';
}

void THL7List::SetItemIndex(int value) {
  if (value >= Count()) {
    if (value >= MaxHL7Position) ListIndexError(value);
    FItems.resize(static_cast<size_t>(value) + 1);
  }
  FItemIndex = value;
}

const std::string& THL7List::Strings(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return FItems[static_cast<size_t>(index)].Text;
}

THL7List* THL7List::Objects(int index) const {
  if (index < 0 || index >= Count()) ListIndexError(index);
  return FItems[static_cast<size_t>(index)].Sub.get();
}

THL7List::TItem& THL7List::Current() {
  if (FItemIndex < 0 || FItemIndex >= Count()) ListIndexError(FItemIndex);
  return FItems[static_cast<size_t>(FItemIndex)];
}

int THL7List::Append(std::string_view text) {
  FItems.emplace_back(text);
  return Count() - 1;
}

bool THL7List::HasContent() const {
  for (const auto& item : FItems) {
    if (item.Sub ? item.Sub->HasContent() : !item.Text.empty()) return true;
  }
  return false;
}

bool THL7List::HasSubList() const {
  if (FItemIndex < 0 || FItemIndex >= Count()) return false;
  return FItems[static_cast<size_t>(FItemIndex)].Sub != nullptr;
}

THL7List* THL7List::GetSubList() {
  if (FItemIndex == -1)
    HL7RaiseError<EHL7ParserException>(FOwner, "Item index not specified in THL7List");
  TItem& item = Current();
  if (!item.Sub) {
    item.Sub = std::make_unique<THL7List>(FOwner);
    if (!item.Text.empty()) {
      item.Sub->Append(item.Text);
      item.Text.clear();
    }
  }
  return item.Sub.get();
}

void THL7List::Split(std::string_view text) {
  if (FOwner) {
    const TSplitContext& ctx =
        FOwner->SplitContext(FirstChar(FOwner->FFieldSep), FirstChar(FOwner->FRepetitionSep),
                             FirstChar(FOwner->FComponentSep), FirstChar(FOwner->FSubComponentSep));
    ctx.SplitInto(*this, text, FOwner->FCurrentIsHeader, nullptr, 0);
  } else {
    const TSplitContext ctx('|', '~', '^', '&');
    ctx.SplitInto(*this, text, false, nullptr, 0);
  }
}

void THL7List::TrimTrailing() {
  if (!HasContent()) return;
  while (!FItems.empty()) {
    const TItem& last = FItems.back();
    if (!last.Text.empty()) break;
    if (last.Sub && last.Sub->HasContent()) break;
    FItems.pop_back();
  }
  for (auto& item : FItems)
    if (item.Sub && item.Sub->HasContent()) item.Sub->TrimTrailing();
}

std::string THL7List::LinesText() const {
  std::string text;
  for (const auto& item : FItems) {
    text += item.Text;
    text += "\r\n";
  }
  return text;
}

void THL7List::WriteTo(std::string& text) {
  if (!HasContent()) return;
  while (!FItems.empty()) {
    const TItem& last = FItems.back();
    if (!last.Text.empty()) break;
    if (last.Sub && last.Sub->HasContent()) break;
    FItems.pop_back();
  }
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i > 0) {
      if (!FHasDelimiter) RaiseAssertion("No Delimiter:" + LinesText(), DecoderUnit, __LINE__);
      text += FDelimiter;
    }
    TItem& item = FItems[i];
    if (item.Sub && item.Sub->HasContent())
      item.Sub->WriteTo(text);
    else
      text += item.Text;
  }
}

std::string THL7List::HL7MessageString() {
  std::string text;
  text.reserve(1024);
  WriteTo(text);
  return text;
}

void THL7List::Clear() {
  FItems.clear();
  FItemIndex = -1;
}

// ---------------------------------------------------------------------------
// THL7_Message: construction and the segment list

THL7_Message::THL7_Message() : FMessageOrigin(TkxInterfacedObject::Create<TDefaultHD>()) {}

THL7_Message::~THL7_Message() = default;

THL7_Message::TSegment& THL7_Message::SegmentAt(int32_t index) {
  if (index < 0 || index >= SegmentCount()) ListIndexError(index);
  return FSegments[static_cast<size_t>(index)];
}

const THL7_Message::TSegment& THL7_Message::SegmentAt(int32_t index) const {
  if (index < 0 || index >= SegmentCount()) ListIndexError(index);
  return FSegments[static_cast<size_t>(index)];
}

THL7List* THL7_Message::Fields(TSegment& segment) {
  if (segment.IsRaw) {
    auto fields = std::make_unique<THL7List>(this);
    fields->FDelimiter = segment.RawDelims.Field;
    fields->FHasDelimiter = segment.RawDelims.Field != '\0';
    const TSplitContext& ctx =
        SplitContext(segment.RawDelims.Field, segment.RawDelims.Repetition,
                     segment.RawDelims.Component, segment.RawDelims.SubComponent);
    ctx.SplitInto(*fields, std::string_view(FStore).substr(segment.RawOffset, segment.RawLength),
                  segment.RawHeader, nullptr, 0);
    if (segment.RawTrimmed) fields->TrimTrailing();
    segment.Fields = std::move(fields);
    segment.IsRaw = false;
  }
  return segment.Fields.get();
}

const hl7decoder_detail::TSplitContext& THL7_Message::SplitContext(char F, char R, char C, char S) {
  if (!FSplitContext || FSplitContext->F != F || FSplitContext->R != R || FSplitContext->C != C ||
      FSplitContext->S != S)
    FSplitContext = std::make_unique<TSplitContext>(F, R, C, S);
  return *FSplitContext;
}

std::string THL7_Message::SegmentName(int32_t Index) const {
  return SegmentAt(Index).ID;
}

THL7_Message::TDelims THL7_Message::CurrentDelims() const {
  return TDelims{FirstChar(FFieldSep), FirstChar(FComponentSep), FirstChar(FRepetitionSep),
                 FirstChar(FEscapeChar), FirstChar(FSubComponentSep)};
}

void THL7_Message::SetDelimiterText(std::string& target, const std::string& value) {
  if (target == value) return;
  target = value;
  DelimitersChanged();
}

void THL7_Message::DelimitersChanged() {
  FConverter.reset();
}

TFTConverter& THL7_Message::Converter() {
  if (!FConverter) {
    // A delimiter the message lacks is a character 0 for the converter.
    std::string delimiters{FirstChar(FFieldSep), FirstChar(FComponentSep),
                           FirstChar(FRepetitionSep), FirstChar(FEscapeChar),
                           FirstChar(FSubComponentSep)};
    if (!FTruncationChar.empty()) delimiters += FTruncationChar[0];
    FConverter = std::make_unique<TFTConverter>(delimiters, true);
  }
  return *FConverter;
}

std::string THL7_Message::EncodingCharacters() const {
  return FComponentSep + FRepetitionSep + FEscapeChar + FSubComponentSep + FTruncationChar;
}

void THL7_Message::Notify(THL7ChangeType changeType) {
  if (FOnNewMessages) FOnNewMessages(this, changeType);
}

void THL7_Message::InsertSegment(int32_t Index, const std::string& SegmentName) {
  Assert(SegmentName.size() == 3, "Passed invalid segment length to THL7Message.InsertSegment",
         DecoderUnit, __LINE__);
  if (Index < 0 || Index > SegmentCount()) ListIndexError(Index);
  TSegment segment;
  segment.ID = SegmentName;
  segment.Header = IsHeaderID(segment.ID);
  FSegments.insert(FSegments.begin() + Index, std::move(segment));
  ++FChangeCount;
  Notify(THL7ChangeType::hl7InsertSegment);
}

int32_t THL7_Message::AddSegment(const std::string& SegmentName) {
  Assert(SegmentName.size() == 3, "Passed invalid segment length to THL7Message.addSegment",
         DecoderUnit, __LINE__);
  TSegment segment;
  segment.ID = UpperCase(SegmentName);
  segment.Header = IsHeaderID(segment.ID);
  FSegments.push_back(std::move(segment));
  ++FChangeCount;
  return SegmentCount() - 1;
}

int32_t THL7_Message::AddSegment(const std::string& SegmentName, THL7Version) {
  return AddSegment(SegmentName);
}

void THL7_Message::DeleteSegment(int32_t Index) {
  SegmentAt(Index);
  FSegments.erase(FSegments.begin() + Index);
  ++FChangeCount;
  Notify(THL7ChangeType::hl7DeleteSegment);
}

void THL7_Message::MoveSegment(int32_t CurIndex, int32_t NewIndex) {
  if (CurIndex != NewIndex) {
    SegmentAt(CurIndex);
    // The target is checked before anything moves, so that a bad index loses no segment.
    if (NewIndex < 0 || NewIndex >= SegmentCount()) ListIndexError(NewIndex);
    TSegment segment = std::move(FSegments[static_cast<size_t>(CurIndex)]);
    FSegments.erase(FSegments.begin() + CurIndex);
    FSegments.insert(FSegments.begin() + NewIndex, std::move(segment));
  }
  ++FChangeCount;
}

void THL7_Message::MoveSegments(int32_t CurIndex, int32_t NewIndex, int32_t Count) {
  if (CurIndex < 0)
    HL7RaiseError<EHL7Exception>(
        this, "THL7_Message.MoveSegment Invalid CurIndex " + std::to_string(CurIndex));
  if (NewIndex < 0)
    HL7RaiseError<EHL7Exception>(
        this, "THL7_Message.MoveSegment Invalid NewIndex " + std::to_string(NewIndex));
  const int32_t before = FChangeCount;
  for (int32_t k = 0; k < Count; ++k) MoveSegment(CurIndex + k, NewIndex + k);
  FChangeCount = before + 1;
}

void THL7_Message::SwapSegment(int32_t Index1, int32_t Index2) {
  SegmentAt(Index1);
  SegmentAt(Index2);
  std::swap(FSegments[static_cast<size_t>(Index1)], FSegments[static_cast<size_t>(Index2)]);
  ++FChangeCount;
}

void THL7_Message::Clear() {
  FSegments.clear();
  FStore.clear();
  FEncoding.reset();
  FCharset = TCharset::csDefault;
  ++FChangeCount;
}

int32_t THL7_Message::IndexOfSegment(const std::string& SegmentName) const {
  for (size_t i = 0; i < FSegments.size(); ++i)
    if (SameText(FSegments[i].ID, SegmentName)) return static_cast<int32_t>(i);
  return -1;
}

void THL7_Message::SegmentList(TStrings& List) {
  List.Clear();
  for (auto& segment : FSegments) {
    THL7List* fields = Fields(segment);
    List.AddObject(segment.ID, TListObject(fields));
  }
}

THL7List* THL7_Message::SegmentFields(int32_t Index) {
  return FieldsAt(Index);
}

// ---------------------------------------------------------------------------
// Encoding

void THL7_Message::WriteSegmentText(TSegment& segment, std::string& out) {
  const size_t start = out.size() + segment.ID.size();
  out += segment.ID;
  // A segment keeps the field separator its fields were split with (header
  // lines of a batch may each bring their own); only a segment without fields
  // takes the message's current one.
  if (segment.IsRaw && segment.RawDelims.Field)
    out += segment.RawDelims.Field;
  else if (segment.Fields && segment.Fields->FHasDelimiter)
    out += segment.Fields->FDelimiter;
  else if (!FFieldSep.empty())
    out += FFieldSep[0];
  if (segment.IsRaw) {
    const std::string_view body =
        std::string_view(FStore).substr(segment.RawOffset, segment.RawLength);
    const TDelims& d = segment.RawDelims;
    const TSplitContext& ctx = SplitContext(d.Field, d.Repetition, d.Component, d.SubComponent);
    if (ctx.IsCanonical(body, segment.RawHeader))
      out += body;
    else
      ctx.WriteCanonical(out, body, d.Field, segment.RawHeader, true, nullptr, 0);
    segment.RawTrimmed = true;
  } else if (segment.Fields) {
    segment.Fields->WriteTo(out);
  }
  // A header is read back only with its encoding characters and the field
  // separator after them, which dropping trailing empty fields would lose.
  if (segment.Header && out.size() > start) {
    const char fs = out[start];
    if (out.size() == start + 1) out += EncodingCharacters();
    if (out.find(fs, start + 1) == std::string::npos) out += fs;
  }
}

std::string THL7_Message::GetHL7MessageString() {
  std::string out;
  out.reserve(FStore.size() + FSegments.size() * 8 + 64);
  for (auto& segment : FSegments) {
    WriteSegmentText(segment, out);
    out += '\r';
  }
  return out;
}

std::string THL7_Message::GetHL7SegmentString(int32_t Index) {
  std::string out;
  WriteSegmentText(SegmentAt(Index), out);
  return out;
}

void THL7_Message::WriteSegment(int32_t Index, TStringBuffer& Buffer) {
  Buffer.Append(GetHL7SegmentString(Index));
}

// ---------------------------------------------------------------------------
// Parsing

void THL7_Message::SetHL7MessageString(const std::string& Value) {
  FEncoding.reset();
  FCharset = TCharset::csDefault;
  Parse(Value, false);
}

void THL7_Message::SetHL7MessageRawString(const std::string& Text, const TEncodingPtr& Encoding) {
  FEncoding = Encoding ? Encoding : TEncoding::GetDefault();
  FCharset = CharsetOfEncoding(FEncoding);
  Parse(Text, true);
}

namespace hl7decoder_detail {

// The position of the first CR or LF at or after from; n when none.
inline size_t LineEndAt(const char* data, size_t from, size_t n) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
  for (; from + 16 <= n; from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + from));
    const int mask =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf)));
    if (mask) return from + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  while (from < n && data[from] != '\r' && data[from] != '\n') ++from;
  return from;
}

// The next line of text from pos: a line ends at CR, LF or CR LF.
inline std::string_view NextLine(std::string_view text, size_t& pos) {
  const size_t start = pos;
  const char* data = text.data();
  const size_t n = text.size();
  size_t i = LineEndAt(data, start, n);
  const std::string_view line(data + start, i - start);
  if (i < n) {
    if (data[i] == '\r' && i + 1 < n && data[i + 1] == '\n')
      i += 2;
    else
      i += 1;
  }
  pos = i;
  return line;
}

struct TCharsetRow {
  THL7_Message::TCharset Charset;
  std::string_view Name;  // the MSH-18 text
  const char* Iconv;      // "" when the text is kept as it is
  int CodePage;
};

constexpr TCharsetRow CharsetRows[] = {
#define KX_HL7_CHARSET(Member, Name, Iconv, CodePage) \
  {THL7_Message::TCharset::Member, Name, Iconv, CodePage},
#include "hl7/HL7Charsets.def"
#undef KX_HL7_CHARSET
};

// The rows stand in the order of the members, after csDefault.
const TCharsetRow* CharsetRowOf(THL7_Message::TCharset charset) {
  const auto ordinal = static_cast<size_t>(charset);
  return ordinal >= 1 && ordinal <= std::size(CharsetRows) ? &CharsetRows[ordinal - 1] : nullptr;
}

// The character set an MSH-18 text names. MSH-18 may repeat (further
// character sets reached by escapes): the first value names the message's own.
THL7_Message::TCharset CharsetOfName(std::string_view name, char repetition, char component) {
  using TCharset = THL7_Message::TCharset;
  for (char d : {repetition, component})
    if (d) name = name.substr(0, name.find(d));
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  if (SameText(name, "UTF-8") || SameText(name, "UTF8") || SameText(name, "UNICODE"))
    return TCharset::csUTF8;
  for (const auto& row : CharsetRows)
    if (SameText(name, row.Name)) return row.Charset;
  return TCharset::csDefault;
}

// iconv's name of a character set that is converted on the way in and out.
const char* ConvertedCharsetName(THL7_Message::TCharset charset) {
  const TCharsetRow* row = CharsetRowOf(charset);
  return row && *row->Iconv ? row->Iconv : nullptr;
}

}  // namespace hl7decoder_detail

void THL7_Message::SetCharset(TCharset charset) {
  if (FEncoding && charset == FCharset) return;
  FCharset = charset;
  if (charset == TCharset::csASCII)
    FEncoding = TEncoding::GetASCII();
  else if (charset == TCharset::csUTF8)
    FEncoding = TEncoding::GetUTF8();
  else if (const TCharsetRow* row = CharsetRowOf(charset))
    FEncoding = TEncoding::GetEncoding(row->CodePage);
  else
    FEncoding = TEncoding::GetDefault();
}

THL7_Message::TCharset THL7_Message::CharsetOfEncoding(const TEncodingPtr& encoding) const {
  if (!encoding) return TCharset::csDefault;
  if (encoding == FEncoding) return FCharset;
  if (encoding == TEncoding::GetASCII()) return TCharset::csASCII;
  if (encoding == TEncoding::GetUTF8()) return TCharset::csUTF8;
  return TCharset::csDefault;
}

std::string THL7_Message::FindCharacterEncodingForMSH(std::string_view Line) const {
  if (Line.substr(0, 3) != "MSH")
    HL7RaiseError<Exception>(this, "FindCharacterEncodingForMSH only works on MSH segments");
  return CharacterEncodingOfHeader(Line);
}

std::string THL7_Message::CharacterEncodingOfHeader(std::string_view Line) const {
  // The fields are split after the segment name: a field separator that is
  // also one of the letters of "MSH" must not split the name itself.
  const char fs = FirstChar(FFieldSep);
  std::string_view items[18];
  items[0] = Line.substr(0, 3);
  size_t found = 1;
  size_t pos = 4;
  while (found < 18 && pos <= Line.size()) {
    const size_t next = fs ? Line.find(fs, pos) : std::string_view::npos;
    items[found++] =
        next == std::string_view::npos ? Line.substr(pos) : Line.substr(pos, next - pos);
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  if (found >= 18 && !items[17].empty()) return std::string(items[17]);
  if (found >= 3) {
    const std::string sender = UpperCase(items[2]);
    for (const char* family : {"QUILLET", "UMBREL", "TARNWELL", "ZENTARO", "KESTRIN"})
      if (sender.find(family) != std::string::npos) return "Windows-1252";
  }
  return "ASCII";
}

void THL7_Message::Parse(std::string_view text, bool receivedBytes) {
  // A NUL ends the text when only blanks and further NULs follow it (padding
  // after the message); one with text after it is refused with its position,
  // so that nothing after it is dropped unseen.
  size_t nulAt = std::string_view::npos;
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    nulAt = static_cast<size_t>(static_cast<const char*>(nul) - text.data());
    if (IsBlankLine(text.substr(nulAt))) {
      text = text.substr(0, nulAt);
      nulAt = std::string_view::npos;
    }
  }

  // Blank lines are skipped wherever they stand; the last non-blank character
  // ends the last line that counts.
  size_t pos = 0;
  size_t firstLine = text.size();
  while (pos < text.size()) {
    const size_t start = pos;
    const std::string_view line = NextLine(text, pos);
    if (!IsBlankLine(line)) {
      firstLine = start;
      break;
    }
  }
  size_t end = text.size();
  while (end > firstLine && static_cast<unsigned char>(text[end - 1]) <= 32) --end;

  Clear();
  try {
    if (nulAt != std::string_view::npos)
      HL7RaiseError<EHL7ParserException>(
          this, "NUL character at position " + std::to_string(nulAt + 1) + " of the message");
    if (firstLine >= end)
      HL7RaiseError<EHL7ParserTooFewSegmentsException>(this, "Invalid Message, too few segments");
    // A batch without a file header starts with its BHS.
    const std::string_view first = text.substr(firstLine, 3);
    if (!SameText(first, "FHS") && !SameText(first, "MSH") && !SameText(first, "BHS"))
      HL7RaiseError<EHL7ParserNoMSHFHSException>(this, "No MSH/FHS at start of message");
    FStore.reserve(end - firstLine);
    FSegments.reserve((end - firstLine) / 48 + 4);
    FTruncationChar.clear();
    if (end - firstLine > UINT32_MAX / 4)
      HL7RaiseError<EHL7ParserException>(this, "Message too large");
    TCharset charset = TCharset::csASCII;
    pos = firstLine;
    while (pos < end) {
      const std::string_view line = NextLine(text, pos);
      if (!IsBlankLine(line)) ParseLine(line, charset, receivedBytes);
    }
    Notify(THL7ChangeType::hl7NewMessage);
  } catch (...) {
    Clear();
    throw;
  }
}

std::string_view THL7_Message::ReadHeaderDelimiters(std::string_view line, std::string_view id) {
  // ID, field separator, three to five encoding characters (component,
  // repetition, escape, then the sub-component separator and the truncation
  // character when given), field separator. Every delimiter must differ from
  // the others: two that coincide would move every field silently.
  if (line.size() < 8)
    HL7RaiseError<EHl7ParserInvalidSegmentTooShortException>(
        this, "Invalid " + std::string(id) + " - too short");
  const char fs = line[3];
  size_t close = 4;
  while (close < line.size() && close <= 9 && line[close] != fs) ++close;
  if (close >= line.size() && line.size() < 9)
    HL7RaiseError<EHl7ParserInvalidSegmentTooShortException>(
        this, "Invalid " + std::string(id) + " - too short");
  const std::string_view encoding = close <= 9 && close < line.size() && line[close] == fs
                                        ? line.substr(4, close - 4)
                                        : std::string_view();
  bool distinct = encoding.size() >= 3;
  for (size_t i = 0; distinct && i < encoding.size(); ++i) {
    if (encoding[i] == fs) distinct = false;
    for (size_t j = i + 1; distinct && j < encoding.size(); ++j)
      if (encoding[i] == encoding[j]) distinct = false;
  }
  if (!distinct)
    HL7RaiseError<EHl7ParserInvalidDelimitersInMSHFHSException>(
        this, "Invalid delimilters in MSH/FHS Segment");
  if (FReadDelimitors) {
    SetDelimiterText(FFieldSep, std::string(1, fs));
    SetDelimiterText(FComponentSep, std::string(1, encoding[0]));
    SetDelimiterText(FRepetitionSep, std::string(1, encoding[1]));
    SetDelimiterText(FEscapeChar, std::string(1, encoding[2]));
    SetDelimiterText(FSubComponentSep,
                     encoding.size() > 3 ? std::string(1, encoding[3]) : std::string());
    SetDelimiterText(FTruncationChar,
                     encoding.size() > 4 ? std::string(1, encoding[4]) : std::string());
    FConverter.reset();
  }
  return encoding;
}

void THL7_Message::ParseLine(std::string_view line, TCharset& charset, bool receivedBytes) {
  if (line.size() < 3)
    HL7RaiseError<EHl7ParserSegmentTooShortException>(
        this, "Segment " + std::string(line) + "  too short");
  // A header ID in another case is still a header: read any other way, its
  // encoding characters would split like a field and every field would move.
  FSegments.emplace_back();
  TSegment& segment = FSegments.back();
  segment.ID.assign(line.data(), 3);
  if (IsHeaderIDIgnoringCase(segment.ID)) {
    for (char& c : segment.ID) c = static_cast<char>(c & ~0x20);
    segment.Header = true;
  }
  FCurrentSegmentID = segment.ID;
  FCurrentIsHeader = segment.Header;
  // The encoding characters of a header line; they stay as received.
  std::string_view encoding;
  if (segment.Header) encoding = ReadHeaderDelimiters(line, segment.ID);
  const std::string_view id = segment.ID;
  ++FChangeCount;
  const char fs = FirstChar(FFieldSep);
  // Checked before the character set is sought: a line without the field
  // separator after its ID has no fields to look in.
  if (line.size() > 3 && line[3] != fs)
    HL7RaiseError<EHL7ParserFieldSeparatorNotFoundException>(
        this, "Field separator not found after segment name");
  if (id == "MSH")
    charset = CharsetOfName(CharacterEncodingOfHeader(line), FirstChar(FRepetitionSep),
                            FirstChar(FComponentSep));
  SetCharset(charset);
  segment.Charset = charset;

  const TDelims delims = CurrentDelims();
  std::string_view body = line.size() > 4 ? line.substr(4) : std::string_view();
  segment.RawDelims = delims;
  segment.RawHeader = FCurrentIsHeader;
  segment.IsRaw = true;
  if (receivedBytes) {
    if (const char* from = ConvertedCharsetName(charset)) {
      // A line that does not convert stays as received; so do lines whose
      // delimiters, or header encoding characters, are not plain ASCII:
      // converted, they would no longer be the characters that split the text.
      const bool asciiDelims = static_cast<unsigned char>(delims.Field) < 0x80 &&
                               static_cast<unsigned char>(delims.Component) < 0x80 &&
                               static_cast<unsigned char>(delims.Repetition) < 0x80 &&
                               static_cast<unsigned char>(delims.SubComponent) < 0x80 &&
                               static_cast<unsigned char>(delims.Escape) < 0x80 &&
                               !HasNonASCII(encoding);
      std::string converted;
      if (asciiDelims && TryConvertCharset(body, from, "UTF-8", converted)) {
        segment.RawOffset = static_cast<uint32_t>(FStore.size());
        segment.RawLength = static_cast<uint32_t>(converted.size());
        FStore += converted;
        return;
      }
    }
  }
  segment.RawOffset = static_cast<uint32_t>(FStore.size());
  segment.RawLength = static_cast<uint32_t>(body.size());
  FStore += body;
}

// ---------------------------------------------------------------------------
// The cursor and values

void THL7_Message::SetHL7Field(int32_t Value) {
  Assert(Value >= 0, "Negative value supplied to THL7_Message.SetHL7Field", DecoderUnit, __LINE__);
  FField = Value;
}

void THL7_Message::SetHL7RepeatNo(int32_t Value) {
  Assert(Value >= 0, "Negative value supplied to THL7_Message.SetHL7RepeatNo", DecoderUnit,
         __LINE__);
  FRepeatNo = Value;
}

void THL7_Message::SetHL7Component(int32_t Value) {
  Assert(Value >= 0, "Negative value supplied to THL7_Message.SetHL7Component", DecoderUnit,
         __LINE__);
  FComponent = Value;
}

void THL7_Message::SetHL7SubComponent(int32_t Value) {
  Assert(Value >= 0, "Negative value supplied to THL7_Message.SetHL7SubComponent", DecoderUnit,
         __LINE__);
  FSubComponent = Value;
}

void THL7_Message::ResetPosition() {
  FField = 0;
  FRepeatNo = 0;
  FComponent = 0;
  FSubComponent = 0;
}

void THL7_Message::SavePosition(THL7Position& Position) const {
  Position = THL7Position{FSegmentIndex, FField, FRepeatNo, FComponent, FSubComponent};
}

void THL7_Message::RestorePosition(const THL7Position& Position) {
  SetSegmentIndex(Position.SegmentIndex);
  SetHL7Field(Position.Field);
  SetHL7RepeatNo(Position.RepeatNo);
  SetHL7Component(Position.Component);
  SetHL7SubComponent(Position.SubComponent);
}

std::string THL7_Message::ErrorLocation() const {
  return "Segment:" + std::to_string(FSegmentIndex + 1) + ";Field" + std::to_string(FField) +
         ":Repeat:" + std::to_string(FRepeatNo) + ":Component:" + std::to_string(FComponent) +
         "SubComponent:" + std::to_string(FSubComponent);
}

std::string THL7_Message::DecodeValue(const std::string& Text) {
  return DecodeValueIn(Text, FCharset);
}

std::string THL7_Message::DecodeValueIn(const std::string& Text, TCharset charset) {
  if (!FWordWrap && std::memchr(Text.data(), FirstChar(FEscapeChar), Text.size()) == nullptr &&
      !FEscapeChar.empty())
    return Text;
  const bool fresh = !FConverter;
  TFTConverter& converter = Converter();
  // Hexadecimal escapes are bytes of the character set of the segment's line.
  if (fresh || charset != FConverterCharset) {
    const char* hexCharset = ConvertedCharsetName(charset);
    converter.SetHexCharset(hexCharset ? hexCharset : "");
    FConverterCharset = charset;
  }
  if (converter.DecodesUnchanged(Text, FWordWrap)) return Text;
  std::string result;
  converter.Decode(Text, FWordWrap, result, ErrorLocation());
  return result;
}

namespace hl7decoder_detail {

// Item index of the text split at D; false when it has fewer items.
bool NthItem(std::string_view text, char D, int32_t index, std::string_view& item) {
  size_t start = 0;
  for (int32_t i = 0; i < index; ++i) {
    const size_t next = text.find(D, start);
    if (next == std::string_view::npos) return false;
    start = next + 1;
  }
  const size_t end = text.find(D, start);
  item = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  return true;
}

int32_t CountItems(std::string_view text, char D) {
  int32_t count = 1;
  for (size_t at = text.find(D); at != std::string_view::npos; at = text.find(D, at + 1)) ++count;
  return count;
}

}  // namespace hl7decoder_detail

// Reads the value at the cursor straight from a segment's received text, with
// the result the tree would give. False when only the tree can answer (a field
// beyond the last one, which the tree grows to).
bool THL7_Message::ReadReceivedValue(TSegment& segment, std::string& result) {
  const TDelims& d = segment.RawDelims;
  if (!d.Field) return false;
  const TSplitContext& ctx = SplitContext(d.Field, d.Repetition, d.Component, d.SubComponent);
  const std::string_view body =
      std::string_view(FStore).substr(segment.RawOffset, segment.RawLength);
  std::string_view text;
  if (!NthItem(body, d.Field, FField - 1, text)) return false;
  // The item in hand, the delimiter of its list and the delimiters above that list.
  char listDelimiter = d.Field;
  char used[8];
  int usedCount = 0;
  char nested =
      ctx.NestedDelimiter(listDelimiter, text, segment.RawHeader && FField == 1, used, usedCount);
  result.clear();
  // Steps into the nested list split at `nested`, to its item number (1-based);
  // false when the list has fewer items.
  auto descend = [&](int32_t number) {
    if (CountItems(text, nested) < number) return false;
    used[usedCount++] = listDelimiter;
    listDelimiter = nested;
    NthItem(text, listDelimiter, number - 1, text);
    nested =
        usedCount < 6 ? ctx.NestedDelimiter(listDelimiter, text, false, used, usedCount) : '\0';
    return true;
  };
  if (FRepeatNo == 0) FRepeatNo = 1;
  if (nested && !FRepetitionSep.empty() && nested == FRepetitionSep[0]) {
    if (!descend(FRepeatNo)) return true;
  } else if (FRepeatNo != 1) {
    return true;
  }
  if (FComponent == 0) FComponent = 1;
  if (nested) {
    if (!FComponentSep.empty() && nested == FComponentSep[0] && !descend(FComponent)) return true;
  } else if (FComponent != 1) {
    return true;
  }
  if (FSubComponent == 0) FSubComponent = 1;
  if (nested) {
    if (!FSubComponentSep.empty() && nested == FSubComponentSep[0] && !descend(FSubComponent))
      return true;
  } else if (FSubComponent != 1) {
    return true;
  }
  if (!nested) result.assign(text);
  return true;
}

std::string THL7_Message::GetValue() {
  if (FField == 0) return {};
  TSegment& segment = SegmentAt(FSegmentIndex);
  // An untouched short segment is read from its text, a few times, without
  // building its tree. A long one, or one read more often, is split once, so
  // that reading each of its many items costs a step instead of a search from
  // its start.
  if (segment.IsRaw && !segment.RawTrimmed && segment.RawLength <= MaxRawReadLength &&
      segment.RawReads < MaxRawReads) {
    ++segment.RawReads;
    std::string result;
    if (ReadReceivedValue(segment, result)) {
      if (!result.empty() && !FRaw) result = DecodeValueIn(result, segment.Charset);
      if (FClearNullFieldValues && result == "\"\"") result.clear();
      return result;
    }
  }
  THL7List* L = Fields(segment);
  if (!L) return {};
  if (FField > L->Count()) {
    // Beyond the stored fields: empty, and the message does not grow. The
    // numbers given as 0 read as 1, as they do for a stored empty field.
    for (int32_t* number : {&FRepeatNo, &FComponent, &FSubComponent}) {
      if (*number == 0) *number = 1;
      if (*number != 1) break;
    }
    return {};
  }
  L->SetItemIndex(FField - 1);
  if (FRepeatNo == 0) FRepeatNo = 1;
  {
    THL7List::TItem& item = L->Current();
    if (item.Sub && item.Sub->FHasDelimiter && item.Sub->FDelimiter == FirstChar(FRepetitionSep) &&
        !FRepetitionSep.empty()) {
      L = item.Sub.get();
      if (L->Count() < FRepeatNo) return {};
      L->SetItemIndex(FRepeatNo - 1);
    } else if (FRepeatNo != 1) {
      return {};
    }
  }
  // Steps into the component, then the sub-component level: a nested list split
  // at that level's separator is entered; a leaf answers only position 1.
  const auto descend = [&L](int32_t& position, const std::string& separator) {
    if (position == 0) position = 1;
    THL7List::TItem& item = L->Current();
    if (!item.Sub) return position == 1;
    if (item.Sub->FHasDelimiter && !separator.empty() && item.Sub->FDelimiter == separator[0]) {
      L = item.Sub.get();
      if (L->Count() < position) return false;
      L->SetItemIndex(position - 1);
    }
    return true;
  };
  if (!descend(FComponent, FComponentSep) || !descend(FSubComponent, FSubComponentSep)) return {};
  const THL7List::TItem& item = L->Current();
  std::string result = item.Sub ? std::string() : item.Text;
  if (!result.empty() && !FRaw) result = DecodeValueIn(result, segment.Charset);
  if (FClearNullFieldValues && result == "\"\"") result.clear();
  return result;
}

void THL7_Message::SetValue(const std::string& Value) {
  if (FSegmentIndex == -1) return;
  TSegment& segment = SegmentAt(FSegmentIndex);
  THL7List* L = Fields(segment);
  if (!L) {
    segment.Fields = std::make_unique<THL7List>(this);
    segment.Fields->SetDelimiter(FFieldSep);
    L = segment.Fields.get();
  }
  L->SetItemIndex(FField - 1);
  const char rep = FirstChar(FRepetitionSep);
  if (FRepeatNo != 0) {
    THL7List::TItem& item = L->Current();
    if (!item.Sub) {
      L->GetSubList()->SetDelimiter(FRepetitionSep);
    } else if (!(item.Sub->FHasDelimiter && item.Sub->FDelimiter == rep && rep)) {
      auto detached = std::move(item.Sub);
      item.Sub = std::make_unique<THL7List>(this);
      item.Sub->SetDelimiter(FRepetitionSep);
      item.Sub->Append({});
      item.Sub->FItems[0].Sub = std::move(detached);
    }
    L = item.Sub.get();
    L->SetItemIndex(FRepeatNo - 1);
  } else {
    THL7List::TItem& item = L->Current();
    if (item.Sub && item.Sub->FHasDelimiter && item.Sub->FDelimiter == rep && rep) {
      L = item.Sub.get();
      L->SetItemIndex(0);
    }
  }
  if (FComponent != 0) {
    if (!L->Current().Sub) L->GetSubList()->SetDelimiter(FComponentSep);
    L = L->Current().Sub.get();
    L->SetItemIndex(FComponent - 1);
    if (FSubComponent != 0) {
      if (!L->Current().Sub) L->GetSubList()->SetDelimiter(FSubComponentSep);
      L = L->Current().Sub.get();
      L->SetItemIndex(FSubComponent - 1);
    }
  }
  THL7List::TItem& item = L->Current();
  if (segment.Header && FField == 1) {
    item.Text = EncodingCharacters();
    return;
  }
  if (FRaw)
    item.Text = Value;
  else
    Converter().Encode(Value, item.Text);
  if (FReplaceOnWrite && item.Sub) item.Sub.reset();
}

// ---------------------------------------------------------------------------
// Counts

int32_t THL7_Message::RepeatCount() {
  if (FField == 0) return 0;
  THL7List* L = FieldsAt(FSegmentIndex);
  if (!L || L->Count() < FField) return 0;
  const THL7List::TItem& field = L->FItems[static_cast<size_t>(FField - 1)];
  if (field.Sub) {
    const char rep = FirstChar(FRepetitionSep);
    if (rep && field.Sub->FHasDelimiter && field.Sub->FDelimiter == rep) return field.Sub->Count();
    return 1;
  }
  return field.Text.empty() ? 0 : 1;
}

int32_t THL7_Message::GetHL7ComponentCount() {
  if (FField == 0) return 0;
  THL7List* L = FieldsAt(FSegmentIndex);
  if (!L || L->Count() < FField) return 0;
  const THL7List* N = L->FItems[static_cast<size_t>(FField - 1)].Sub.get();
  if (!N || N->Count() == 0 || N->Count() < FRepeatNo) return 0;
  const char rep = FirstChar(FRepetitionSep);
  if (rep && N->FHasDelimiter && N->FDelimiter == rep) {
    const auto& repetition = N->FItems[static_cast<size_t>(FRepeatNo > 1 ? FRepeatNo - 1 : 0)];
    if (repetition.Sub) return repetition.Sub->Count();
    return repetition.Text.empty() ? 0 : 1;
  }
  return FRepeatNo <= 1 ? N->Count() : 0;
}

int32_t THL7_Message::SubComponentCount(int32_t FieldNo, int32_t RepeatNo, int32_t ComponentNo) {
  if (FieldNo == 0) return 0;
  THL7List* L = FieldsAt(FSegmentIndex);
  if (!L || FieldNo < 0 || L->Count() < FieldNo) return 0;
  const THL7List* N = L->FItems[static_cast<size_t>(FieldNo - 1)].Sub.get();
  if (!N || N->Count() == 0 || N->Count() < RepeatNo) return 0;
  const char rep = FirstChar(FRepetitionSep);
  if (rep && N->FHasDelimiter && N->FDelimiter == rep) {
    N = N->FItems[static_cast<size_t>(RepeatNo > 1 ? RepeatNo - 1 : 0)].Sub.get();
    if (!N) return 0;
  }
  if (ComponentNo <= 0 || ComponentNo > N->Count()) return 0;
  const THL7List* sub = N->FItems[static_cast<size_t>(ComponentNo - 1)].Sub.get();
  return sub && sub->HasContent() ? sub->Count() : 0;
}

int32_t THL7_Message::GetHL7SubComponentCount() {
  return SubComponentCount(FField, FRepeatNo, FComponent);
}

int32_t THL7_Message::Hl7FieldCount() {
  THL7List* L = FieldsAt(FSegmentIndex);
  return L ? L->Count() : 0;
}

// ---------------------------------------------------------------------------
// Editing

void THL7_Message::SetHL7SegmentString(int32_t Index, const std::string& Text) {
  TSegment& segment = SegmentAt(Index);
  const std::string prefix = segment.ID + FFieldSep;
  if (segment.IsRaw) {
    segment.Fields = std::make_unique<THL7List>(this);
    segment.Fields->FDelimiter = segment.RawDelims.Field;
    segment.Fields->FHasDelimiter = segment.RawDelims.Field != '\0';
    segment.IsRaw = false;
  } else if (segment.Fields) {
    segment.Fields->Clear();
  } else {
    segment.Fields = std::make_unique<THL7List>(this);
    segment.Fields->SetDelimiter(FFieldSep);
    ++FChangeCount;
  }
  FCurrentSegmentID = segment.ID;
  FCurrentIsHeader = IsHeaderID(segment.ID);
  std::string_view body(Text);
  if (body.size() >= prefix.size() && body.compare(0, prefix.size(), prefix) == 0)
    body.remove_prefix(prefix.size());
  segment.Fields->Split(body);
}

int32_t THL7_Message::AddSegmentWithText(const std::string& SegmentName, const std::string& Text) {
  const int32_t index = AddSegment(SegmentName);
  size_t first = 0;
  size_t last = Text.size();
  while (first < last && static_cast<unsigned char>(Text[first]) <= 32) ++first;
  while (last > first && static_cast<unsigned char>(Text[last - 1]) <= 32) --last;
  std::string_view trimmed(Text.data() + first, last - first);
  const std::string prefix = SegmentName + FFieldSep;
  if (trimmed.size() >= prefix.size() && trimmed.compare(0, prefix.size(), prefix) == 0)
    trimmed.remove_prefix(prefix.size());
  SetHL7SegmentString(index, std::string(trimmed));
  return index;
}

int32_t THL7_Message::AddSegmentLine(const std::string& Line) {
  if (Line.size() < 4 || FFieldSep.empty() || Line[3] != FFieldSep[0]) return -1;
  return AddSegmentWithText(Line.substr(0, 3), Line);
}

void THL7_Message::DeleteRepeat(int32_t SegmentIndex, int32_t FieldNo, int32_t RepeatNo) {
  THL7List* L = FieldsAt(SegmentIndex);
  if (!L) RaiseAssertion("Assertion failure", DecoderUnit, __LINE__);
  const char rep = FirstChar(FRepetitionSep);
  if (FieldNo >= 1 && FieldNo <= L->Count() && L->FItems[static_cast<size_t>(FieldNo - 1)].Sub) {
    THL7List::TItem& field = L->FItems[static_cast<size_t>(FieldNo - 1)];
    if (!(rep && field.Sub->FHasDelimiter && field.Sub->FDelimiter == rep)) {
      Assert(RepeatNo == 0 || RepeatNo == 1, "Assertion failure", DecoderUnit, __LINE__);
      Assert(L->Delimiter() == FFieldSep, "Assertion failure", DecoderUnit, __LINE__);
      field.Sub.reset();
      field.Text.clear();
    } else {
      Assert(RepeatNo <= field.Sub->Count(), "Assertion failure", DecoderUnit, __LINE__);
      if (RepeatNo < 1) ListIndexError(RepeatNo - 1);
      field.Sub->FItems.erase(field.Sub->FItems.begin() + (RepeatNo - 1));
    }
    return;
  }
  if (RepeatNo == 0 || RepeatNo == 1) {
    if (FieldNo < 1 || FieldNo > L->Count()) ListIndexError(FieldNo - 1);
    L->FItems[static_cast<size_t>(FieldNo - 1)].Text.clear();
  }
}

void THL7_Message::SwapRepeat(int32_t SegmentIdx, int32_t FieldNo, int32_t RepeatNo1,
                              int32_t RepeatNo2) {
  THL7List* L = FieldsAt(SegmentIdx);
  if (!L) return;
  if (FieldNo < 1 || FieldNo > L->Count()) ListIndexError(FieldNo - 1);
  THL7List* N = L->FItems[static_cast<size_t>(FieldNo - 1)].Sub.get();
  if (!N) return;
  if (RepeatNo1 < 1 || RepeatNo1 > N->Count()) ListIndexError(RepeatNo1 - 1);
  if (RepeatNo2 < 1 || RepeatNo2 > N->Count()) ListIndexError(RepeatNo2 - 1);
  std::swap(N->FItems[static_cast<size_t>(RepeatNo1 - 1)],
            N->FItems[static_cast<size_t>(RepeatNo2 - 1)]);
}

void THL7_Message::SwapField(int32_t SegmentIdx, int32_t FieldNo1, int32_t FieldNo2) {
  THL7List* L = FieldsAt(SegmentIdx);
  if (!L) return;
  if (FieldNo1 < 1 || FieldNo1 > L->Count()) ListIndexError(FieldNo1 - 1);
  if (FieldNo2 < 1 || FieldNo2 > L->Count()) ListIndexError(FieldNo2 - 1);
  std::swap(L->FItems[static_cast<size_t>(FieldNo1 - 1)],
            L->FItems[static_cast<size_t>(FieldNo2 - 1)]);
}

// ---------------------------------------------------------------------------
// Character sets, files and streams

std::string THL7_Message::GetHL7MessageRawString(const TEncodingPtr& Encoding) {
  const TCharset charset =
      Encoding ? CharsetOfEncoding(Encoding) : (FEncoding ? FCharset : TCharset::csDefault);
  std::string text = GetHL7MessageString();
  const char* to = ConvertedCharsetName(charset);
  if (!to) return text;
  // Segment by segment, so that one segment that has no form in the target
  // set keeps its bytes and the rest still converts.
  std::string result;
  result.reserve(text.size());
  size_t pos = 0;
  std::string converted;
  while (pos < text.size()) {
    size_t end = text.find('\r', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view segment(text.data() + pos, end - pos);
    if (TryConvertCharset(segment, "UTF-8", to, converted))
      result += converted;
    else
      result += segment;
    if (end < text.size()) result += '\r';
    pos = end + 1;
  }
  return result;
}

void THL7_Message::UpdateMSHEncoding(const TEncodingPtr& Encoding, int32_t MSHIndex) {
  THL7Position saved;
  SavePosition(saved);
  try {
    // The name of the character set the raw text is written in. The pass-through
    // encodings write the text's own bytes, which are UTF-8 here.
    const TCharset charset =
        Encoding ? CharsetOfEncoding(Encoding) : (FEncoding ? FCharset : TCharset::csDefault);
    std::string name;
    if (ConvertedCharsetName(charset)) {
      name = CharsetRowOf(charset)->Name;
    } else {
      // Text kept as it is: only text that is UTF-8 gets that label; lines
      // kept in the bytes of another set keep the label they came with.
      const std::string text = GetHL7MessageString();
      if (!HasNonASCII(text))
        name = "ASCII";
      else if (IsValidUtf8(text))
        name = "UNICODE UTF-8";
      else
        return;
    }
    int32_t mshCount = 0;
    for (int32_t i = 0; i < SegmentCount(); ++i) {
      if (FSegments[static_cast<size_t>(i)].ID != "MSH") continue;
      if (MSHIndex == -1 || mshCount == MSHIndex) {
        RestorePosition(THL7Position{i, 11, 1, 1, 1});
        const THL7Version version = StrToHL7Version(GetValue());
        if (version != THL7Version::v21 && version != THL7Version::v22) {
          RestorePosition(THL7Position{i, 17, 1, 1, 1});
          SetValue(name);
        }
      }
      ++mshCount;
    }
  } catch (...) {
    RestorePosition(saved);
    throw;
  }
  RestorePosition(saved);
}

std::string THL7_Message::UpdateMSHEncodingAndGetHL7MessageRawString(const TEncodingPtr& Encoding) {
  UpdateMSHEncoding(Encoding, -1);
  return GetHL7MessageRawString(Encoding);
}

void THL7_Message::LoadFromStream(TStream& Stream) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const int64_t got = Stream.Read(buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
  }
  FEncoding = TEncoding::GetDefault();
  FCharset = TCharset::csDefault;
  Parse(bytes, true);
}

void THL7_Message::LoadFromFile(const std::string& FileName) {
  TFileStream stream(FileName, fmOpenRead);
  LoadFromStream(stream);
}

void THL7_Message::SaveToStream(TStream& Stream) {
  Stream.WriteBuffer(GetHL7MessageRawString(nullptr));
}

void THL7_Message::SaveToFile(const std::string& FileName) {
  const std::string bytes = GetHL7MessageRawString(nullptr);
  const std::string partName = FileName + ".part";
  {
    TFileStream stream(partName, fmCreate);
    stream.WriteBuffer(bytes);
  }
  if (!RenameFileReplacing(partName, FileName)) {
    DeleteFile(partName);
    RaiseLastOSError();
  }
}

}  // namespace kx
