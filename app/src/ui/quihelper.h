// Small helpers of the window: the application style sheet and the three
// kinds of modal message box (failure, success, warning).
#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class QWidget;
class QMessageBox;

// Registers the window's pictures and style sheets; safe to call again.
void initBatchlineResources();

class QUiHelper : public QObject {
 public:
  QUiHelper();

  // Sets the sheet under key 0 of `sheets` on `window`; an unreadable
  // resource changes nothing.
  void loadStyleSheet(QWidget* window, const QMap<int, QString>& sheets) const;

  void failureBox(const QString& text) const;
  void successBox(const QString& text) const;
  void warningBox(const QString& text) const;

  // The box as shown, for callers (and tests) that show it themselves.
  static QMessageBox* makeBox(const QString& picture, const QString& text);

 private:
  void show(const QString& picture, const QString& text) const;
};
