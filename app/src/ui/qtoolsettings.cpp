/*
 * Moves the tool settings block between memory and an INI file. A key number ties it together: it
 * indexes kKeys, and words() and strings() turn it into a pointer to the matching field. The
 * constructor writes defaults into a file without the first key but does not read an existing one,
 * so data holds the file's values only after load(). load() and save() take one mutex shared by
 * all instances.
 */
#include "qtoolsettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <mutex>

#include "bridge/log.h"
#include "settings_path.h"

namespace {

std::mutex& settingsMutex() {
  static std::mutex mutex;
  return mutex;
}

// The position is the key's number: 0 to 3 are numbers, 5 to 13 texts. A name inserted in between
// would shift the fields that the loops pair with it.
const char* const kKeys[] = {"UpdateSettings", "PGSettings",     "ViewSettings", "CSV",
                             "DeviceSel",      "CfgSel",         "FwFlashBinSel", "FwGoldenBinSel",
                             "IsoSel",         "ImgSel",         "PreloadSel",   "DiskPartition",
                             "DiskFormat",     "DiskVolLabel"};

uint32_t* words(ToolSettingsData& d, int i) {
  uint32_t* all[] = {&d.UpdateSettings, &d.PGSettings, &d.ViewSettings, &d.CSV};
  return all[i];
}

QString* strings(ToolSettingsData& d, int key) {
  QString* all[] = {&d.CfgSel, &d.FwFlashBinSel, &d.FwGoldenBinSel, &d.IsoSel,      &d.ImgSel,
                    &d.PreloadSel, &d.DiskPartition, &d.DiskFormat, &d.DiskVolLabel};
  // Key 5 gives index 0 (CfgSel), key 13 gives index 8 (DiskVolLabel). Other keys would index
  // outside the array.
  return all[key - 5];
}

}  // namespace

QString QToolSettings::keyName(int number) { return kKeys[number]; }

ToolSettingsData QToolSettings::defaults() {
  ToolSettingsData d;
  d.UpdateSettings = 771;
  d.PGSettings = 256;
  d.ViewSettings = 2;
  d.CSV = 0;
  d.DiskPartition = "GPT";
  d.DiskFormat = "exFAT";
  d.DiskVolLabel = "My USB";
  return d;
}

QString QToolSettings::defaultFileName() {
  const QString name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
  return name.section('.', 0, 0) + ".ini";
}

QToolSettings::QToolSettings() : QToolSettings(defaultFileName()) {}

QToolSettings::QToolSettings(const QString& fileName)
    : QSettings(guardedSettingsPath(fileName), QSettings::IniFormat) {
  if (!contains(kKeys[0])) {
    data = defaults();
    save();
  }
}

void QToolSettings::load() {
  std::lock_guard<std::mutex> lock(settingsMutex());
  sync();
  ToolSettingsData fallback = defaults();
  ToolSettingsData fresh = fallback;
  QStringList unreadable;
  if (status() == QSettings::FormatError) unreadable << "the file's format";
  // An absent number becomes 0, not its default. Only a value that does not convert falls back:
  // "abc" under ViewSettings gives 2 and is reported.
  for (int i = 0; i < 4; ++i) {
    const QVariant value = this->value(kKeys[i]);
    bool ok = true;
    *words(fresh, i) = value.isValid() ? value.toUInt(&ok) : 0;
    if (!ok) {
      *words(fresh, i) = *words(fallback, i);
      unreadable << kKeys[i];
    }
  }
  // QSettings parses an unquoted comma in an INI value as a list. DiskVolLabel=A,B therefore
  // counts as unreadable and stays "My USB".
  for (int key = 5; key <= 13; ++key) {
    const QVariant value = this->value(kKeys[key]);
    if (!value.isValid()) {
      *strings(fresh, key) = QString();
    } else if (value.canConvert<QString>() && value.type() != QVariant::StringList) {
      *strings(fresh, key) = value.toString();
    } else {
      unreadable << kKeys[key];
    }
  }
  data = fresh;
  const QString report = unreadable.join(", ");
  if (!report.isEmpty() && report != reported_)  // once, not at every load of the same file
    BL_WLOG(LOG_WARNING, L"Settings file %ls: %ls unreadable, defaults used.",
            fileName().toStdWString().c_str(), report.toStdWString().c_str());
  // A load without problems empties this, so the same problem is logged again if it comes back.
  reported_ = report;
}

void QToolSettings::save() {
  std::lock_guard<std::mutex> lock(settingsMutex());
  for (int i = 0; i < 4; ++i) setValue(kKeys[i], *words(data, i));
  for (int key = 5; key <= 13; ++key) setValue(kKeys[key], *strings(data, key));
  sync();
  if (status() == QSettings::AccessError)
    BL_WLOG(LOG_CRITICAL, L"Settings file %ls could not be written.", fileName().toStdWString().c_str());
}
