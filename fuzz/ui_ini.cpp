// The window's INI files on arbitrary bytes, each read by its own reader:
// the tool settings, the production statistics, the UI lock file (with the
// stored password checked against an entry) and the lock phrase file. The
// readers must never crash and must keep what they take within bounds:
// counts that add up, a serial option the lock window knows.
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "analyse.h"
#include "lock_password.h"
#include "lock_phrases.h"
#include "qini.h"
#include "qtoolsettings.h"
#include "quihelper.h"
#include "quilock.h"
#include "scratch.h"

namespace {

QApplication* app = nullptr;
LockPhrases phrases{"station key phrase", "station iv phrase"};

// A new name every time: QSettings keeps files it has read and would not
// notice a rewrite of the same size within the same millisecond.
QString freshFile(const char* stem, const uint8_t* data, size_t size) {
  static unsigned serial = 0;
  const QString name = QString("%1-%2.ini").arg(stem).arg(++serial);
  writeFuzzFile(name.toStdString(), data, size);
  return name;
}

void settings(const uint8_t* data, size_t size) {
  const QString name = freshFile("settings", data, size);
  {
    QToolSettings tool(name);
    tool.load();
  }
  QFile::remove(name);
}

void statistics(const uint8_t* data, size_t size) {
  const QString name = freshFile("statistics", data, size);
  {
    analyse panel(nullptr, name);
    if (panel.Pass > panel.Total || panel.Fail > panel.Total) std::abort();
    if (!(panel.PassRate >= 0 && panel.PassRate <= 1)) std::abort();
  }
  QFile::remove(name);
}

void lock(const uint8_t* data, size_t size) {
  const QString name = freshFile("lock", data, size);
  {
    QAction lockAction(nullptr), passwordAction(nullptr);
    QUiHelper helper;
    QUilock window(&lockAction, &passwordAction, name, phrases, &helper);
    window.refreshTexts();
    if (window.passwordStored()) {
      const QString stored = QIni(name).value(QUilock::kKey).toString();
      (void)checkLockPassword(stored, "entered", phrases);
    }
  }
  QFile::remove(name);
}

void lockPhrases(const uint8_t* data, size_t size) {
  const QString name = freshFile("phrases", data, size);
  const LockPhrases read = loadLockPhrases(name);
  if (read.key.contains('\n') || read.iv.contains('\n')) std::abort();
  QFile::remove(name);
}

std::string contentOf(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  return file.readAll().toStdString();
}

// Seeds: the files as the window writes them.
[[noreturn]] void writeSeeds() {
  {
    QToolSettings tool("seed-settings.ini");
    tool.data.CfgSel = "KX5530.cfg";
    tool.data.FwFlashBinSel = "gdfw/KX5530_normal.bin";
    tool.save();
  }
  writeSeed("settings", contentOf("seed-settings.ini"));
  {
    analyse panel(nullptr, "seed-statistics.ini");
    panel.update_MPtable_result(true);
    panel.update_MPtable_result(false);
  }
  writeSeed("statistics", contentOf("seed-statistics.ini"));
  {
    QIni lockFile("seed-lock.ini");
    lockFile.setValue(QUilock::kKey, encryptLockPassword("supervisor", phrases));
    lockFile.setValue(QUilock::kSerial, 2);
  }
  writeSeed("lock", contentOf("seed-lock.ini"));
  writeSeed("phrases", "# this station's phrases\nkey=station key phrase\niv=station iv phrase\n");
  std::exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (chdir(fuzzScratch().c_str()) != 0) std::abort();
  app = new QApplication(*argc, *argv);
  std::freopen("/dev/null", "w", stdout);  // the readers' log lines
  if (seeding()) writeSeeds();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  settings(data, size);
  statistics(data, size);
  lock(data, size);
  lockPhrases(data, size);
  return 0;
}
