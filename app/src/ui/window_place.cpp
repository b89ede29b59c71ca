/*
 * Stores the window's geometry and maximised flag in the settings, and fits a stored geometry to
 * the screens present. loadWindowPlace writes to its output only after the geometry has passed its
 * checks.
 */
#include "window_place.h"

#include <QSettings>
#include <algorithm>

namespace {
const char* const kGeometry = "Window/Geometry";
const char* const kMaximized = "Window/Maximized";
// Smaller than this is not a window the operator meant to keep.
constexpr int kMinimumSide = 100;

int overlap(const QRect& a, const QRect& b) {
  const QRect both = a.intersected(b);
  return both.isValid() ? both.width() * both.height() : 0;
}
}  // namespace

bool loadWindowPlace(QSettings& settings, WindowPlace* place) {
  const QVariant geometry = settings.value(kGeometry);
  // A missing key yields an invalid variant, which cannot convert, so a first start ends here.
  if (!geometry.canConvert<QRect>()) return false;
  const QRect rect = geometry.toRect();
  if (rect.width() < kMinimumSide || rect.height() < kMinimumSide) return false;
  place->geometry = rect;
  place->maximized = settings.value(kMaximized, false).toBool();
  return true;
}

void saveWindowPlace(QSettings& settings, const WindowPlace& place) {
  settings.setValue(kGeometry, place.geometry);
  settings.setValue(kMaximized, place.maximized);
  settings.sync();
}

QRect placedOnScreens(const QRect& wanted, const QList<QRect>& screens, const QMargins& frame) {
  if (screens.isEmpty()) return wanted;
  QRect screen = screens.first().marginsRemoved(frame);
  int best = 0;
  for (const QRect& s : screens) {
    // The strict comparison keeps the earlier screen on a tie, and the first screen when nothing
    // overlaps.
    if (overlap(wanted, s) > best) {
      best = overlap(wanted, s);
      screen = s.marginsRemoved(frame);
    }
  }
  QRect placed(wanted.topLeft(), wanted.size().boundedTo(screen.size()));
  // QRect::right() is left + width - 1, hence the + 1: on a screen from 0 to 1919, a window 800
  // wide may start at 1120 at most. Shrinking first keeps the upper limit from falling below the
  // lower one, which std::clamp requires.
  placed.moveLeft(std::clamp(placed.left(), screen.left(), screen.right() - placed.width() + 1));
  placed.moveTop(std::clamp(placed.top(), screen.top(), screen.bottom() - placed.height() + 1));
  return placed;
}
