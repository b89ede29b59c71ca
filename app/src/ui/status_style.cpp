/*
 * Looks a badge up in two constant tables, text before column: PASS in column 3 is green, while
 * text missing from the first table is light gray there.
 */
#include "status_style.h"

#include <QMap>

namespace {

const QMap<QString, StatusStyle>& byText() {
  static const QMap<QString, StatusStyle> table{
      {"PASS", {QColor("#06B025"), QColor("white")}},
      {"FAIL", {QColor("red"), QColor("white")}},
      {"UPDATING", {QColor("#FFEE00"), QColor("black")}},
      {"WAITING", {QColor("lightgray"), QColor("black")}},
  };
  return table;
}

const QMap<int, StatusStyle>& byColumn() {
  static const QMap<int, StatusStyle> table{{3, {QColor("lightgray"), QColor("black")}}};
  return table;
}

}  // namespace

bool statusStyleFor(const QString& text, int column, StatusStyle* style) {
  // The match is exact and case-sensitive, so "pass" falls through to the column table.
  if (byText().contains(text)) {
    *style = byText().value(text);
    return true;
  }
  if (byColumn().contains(column)) {
    *style = byColumn().value(column);
    return true;
  }
  return false;
}
