// The parts of the user-interface helpers that code without windows uses: the
// program-wide stack of mouse cursors with its hour-glass guard, rectangle
// placement, reversing a list and the program-wide DPI scaling.
//
// The screen cursor here is the program's notion of it; a user-interface
// library shows it by installing a handler. The cursor stack belongs to the
// main thread (the thread whose id is the process id): pushes and pops from
// other threads do nothing, so a guard made on a worker thread has no effect.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Interface.h"

namespace kx {

class TStrings;

using TCursor = int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHourGlass = -11;

// The screen's current cursor.
TCursor ScreenCursor();
// Sets it and tells the installed handler, if any.
void SetScreenCursor(TCursor cursor);
// The user-interface library's handler that shows a new cursor (none by default).
void SetScreenCursorHandler(std::function<void(TCursor)> handler);

// On the main thread: saves the current cursor on the stack and sets Cursor.
void PushCursor(TCursor Cursor);
// On the main thread: restores the last saved cursor and removes it.
void PopCursor();

// Pushes a cursor when made and pops it when the last reference goes.
class TAutoCursor : public TObject, public virtual IInterface {
 public:
  explicit TAutoCursor(TCursor cursor);
  ~TAutoCursor() override;
  TAutoCursor(const TAutoCursor&) = delete;
  TAutoCursor& operator=(const TAutoCursor&) = delete;

 private:
  bool FPushed;
};

// The hour-glass shows until the returned guard is released.
std::shared_ptr<IInterface> HourGlassCursor();

struct TRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// A rectangle of the given size centred in Bounds.
void CenterRect(const TRect& Bounds, int Width, int Height, TRect& Rect);
// Rect moved into Bounds (right and down first, then left and up) and clipped
// to it; a rectangle larger than Bounds ends up as Bounds.
void FitRectInto(const TRect& Bounds, const TRect& Rect, TRect& Result);

// Reverses the order of the entries in place.
void ReverseStrings(TStrings& List);

// The program-wide scaling: 96 pixels per inch and the factor 1.0; nothing
// changes them, so the object may be read from any thread.
class TDPIUtil {
 public:
  int PixelsPerInch() const { return FPixelsPerInch; }
  double ScaleFactor() const { return FScaleFactor; }
  // Value times ScaleFactor, rounded to the nearest integer (halves to even).
  int Scale(int Value) const;

 private:
  int FPixelsPerInch = 96;
  double FScaleFactor = 1.0;
};

const TDPIUtil& DPIUtil();

}  // namespace kx
