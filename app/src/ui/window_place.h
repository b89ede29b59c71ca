// Where the window opens: where the operator left it (size, position,
// maximised), kept in the tool settings file and put back on a screen that
// is there now.
#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

class QSettings;

struct WindowPlace {
  QRect geometry;  // the window's normal (not maximised) geometry
  bool maximized = false;
};

// False when the file holds no usable place (first start).
bool loadWindowPlace(QSettings& settings, WindowPlace* place);
void saveWindowPlace(QSettings& settings, const WindowPlace& place);

// `wanted` (the window's inside) shrunk to fit and moved so that with its
// `frame` around it, it lies inside the screen area it overlaps most
// (`screens`: the available areas), or inside the first one when it
// overlaps none (a screen unplugged since). Unchanged without screens.
QRect placedOnScreens(const QRect& wanted, const QList<QRect>& screens, const QMargins& frame = QMargins());
