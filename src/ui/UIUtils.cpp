#include "ui/UIUtils.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/StringList.h"

namespace kx {

namespace uiutils_detail {

// The screen cursor and the stack of saved cursors. Only the main thread
// touches the stack; the cursor and its handler sit under a lock because a
// handler may be installed from any thread.
struct TCursorState {
  std::mutex Lock;
  TCursor Current = crDefault;
  std::function<void(TCursor)> Handler;
  std::vector<TCursor> Saved;  // main thread only
};

TCursorState& CursorState() {
  static TCursorState state;
  return state;
}

bool OnMainThread() {
  return ::gettid() == ::getpid();
}

}  // namespace uiutils_detail

TCursor ScreenCursor() {
  auto& state = uiutils_detail::CursorState();
  std::lock_guard<std::mutex> guard(state.Lock);
  return state.Current;
}

void SetScreenCursor(TCursor cursor) {
  std::function<void(TCursor)> handler;
  {
    auto& state = uiutils_detail::CursorState();
    std::lock_guard<std::mutex> guard(state.Lock);
    state.Current = cursor;
    handler = state.Handler;
  }
  if (handler) handler(cursor);
}

void SetScreenCursorHandler(std::function<void(TCursor)> handler) {
  auto& state = uiutils_detail::CursorState();
  std::lock_guard<std::mutex> guard(state.Lock);
  state.Handler = std::move(handler);
}

void PushCursor(TCursor Cursor) {
  if (!uiutils_detail::OnMainThread()) return;
  uiutils_detail::CursorState().Saved.push_back(ScreenCursor());
  SetScreenCursor(Cursor);
}

void PopCursor() {
  if (!uiutils_detail::OnMainThread()) return;
  auto& saved = uiutils_detail::CursorState().Saved;
  if (saved.empty()) return;
  const TCursor previous = saved.back();
  saved.pop_back();
  SetScreenCursor(previous);
}

TAutoCursor::TAutoCursor(TCursor cursor) : FPushed(uiutils_detail::OnMainThread()) {
  PushCursor(cursor);
}

TAutoCursor::~TAutoCursor() {
  // Popped on the thread that pushed: a guard released elsewhere leaves the
  // main thread's stack alone.
  if (FPushed) PopCursor();
}

std::shared_ptr<IInterface> HourGlassCursor() {
  return std::make_shared<TAutoCursor>(crHourGlass);
}

void CenterRect(const TRect& Bounds, int Width, int Height, TRect& Rect) {
  Rect.Left = (Bounds.Right + Bounds.Left - Width) / 2;
  Rect.Top = (Bounds.Bottom + Bounds.Top - Height) / 2;
  Rect.Right = Rect.Left + Width;
  Rect.Bottom = Rect.Top + Height;
}

void FitRectInto(const TRect& Bounds, const TRect& Rect, TRect& Result) {
  TRect r = Rect;
  auto offset = [&r](int dx, int dy) {
    r.Left += dx;
    r.Right += dx;
    r.Top += dy;
    r.Bottom += dy;
  };
  offset(std::max(Bounds.Left - r.Left, 0), std::max(Bounds.Top - r.Top, 0));
  offset(std::min(Bounds.Right - r.Right, 0), std::min(Bounds.Bottom - r.Bottom, 0));
  Result.Left = std::max(Bounds.Left, r.Left);
  Result.Top = std::max(Bounds.Top, r.Top);
  Result.Right = std::min(Bounds.Right, r.Right);
  Result.Bottom = std::min(Bounds.Bottom, r.Bottom);
}

void ReverseStrings(TStrings& List) {
  List.BeginUpdate();
  for (int i = 0, j = List.Count() - 1; i < j; ++i, --j) List.Exchange(i, j);
  List.EndUpdate();
}

int TDPIUtil::Scale(int Value) const {
  return static_cast<int>(std::nearbyint(Value * FScaleFactor));
}

const TDPIUtil& DPIUtil() {
  static const TDPIUtil instance;
  return instance;
}

}  // namespace kx
