// The colours of the device table's status badges: by cell text first,
// then by column.
#pragma once

#include <QColor>
#include <QString>

struct StatusStyle {
  QColor background;
  QColor text;
};

// False when neither the text nor the column has a badge.
bool statusStyleFor(const QString& text, int column, StatusStyle* style);
