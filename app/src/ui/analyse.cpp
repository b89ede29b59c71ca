/*
 * Keeps production counts in memory and writes them to an INI group whenever display runs. The
 * group's presence is itself the on/off switch: removing it turns statistics off, and a call of
 * display writes it and so turns them on. Construction builds the cells first and then loads;
 * results and resets go through display, which updates cells and file together.
 */
#include "analyse.h"

#include <QDebug>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidgetItem>

#include "bridge/log.h"
#include "qini.h"

namespace {
constexpr const char* kGroup = "MP_STATISTIC";
}

analyse::analyse(QWidget* parent, const QString& fileName) : QWidget(parent), fileName_(fileName) {
  buildForm();
  load();
}

bool analyse::statisticsOn() const {
  QIni ini(fileName_);
  return ini.childGroups().contains(kGroup);
}

// Only the stored group goes; the counts in memory and the texts in the cells stay until a reset
// or the next result.
void analyse::switchOff() {
  QIni ini(fileName_);
  ini.remove(kGroup);
}

// An absent key counts as 0 without complaint; a value that is no unsigned number, such as "abc",
// also gives 0 but adds the key to `unreadable` for load's warning.
uint32_t analyse::readCount(QIni& ini, const char* key, QStringList& unreadable) const {
  const QVariant value = ini.value(QString("/%1/%2").arg(kGroup, key));
  if (!value.isValid()) return 0;
  bool ok = false;
  const uint32_t count = value.toUInt(&ok);
  if (!ok) unreadable << key;
  return ok ? count : 0;
}

// Counts that cannot be read start from 0; PassRate follows from them, so
// a damaged stored rate is recomputed rather than shown.
void analyse::load() {
  if (!statisticsOn()) return;
  QStringList unreadable;
  {
    QIni ini(fileName_);
    Total = readCount(ini, "Total", unreadable);
    Pass = readCount(ini, "Pass", unreadable);
    Fail = readCount(ini, "Fail", unreadable);
    if (ini.status() != QSettings::NoError) unreadable << "the file";
  }
  // A stored Total of 5 with Pass 7 is impossible, so all three counts go back to 0 together.
  if (Pass > Total || Fail > Total) {
    unreadable << "counts that do not add up";
    Total = Pass = Fail = 0;
  }
  if (!unreadable.isEmpty())
    BL_WLOG(LOG_WARNING, L"Statistics file %ls: %ls unreadable, counted from 0.",
            fileName_.toStdWString().c_str(), unreadable.join(", ").toStdWString().c_str());
  PassRate = Total ? float(Pass) / float(Total) : 0;
  display(false);
}

void analyse::display(bool reset) {
  if (reset) {
    Total = Pass = Fail = 0;
    PassRate = 0;
    cells_[3]->setText("N\\A");
  } else {
    // Four significant digits: 2 passes of 3 show as 66.67%, 3 of 3 as 100%.
    cells_[3]->setText(QString("%1%").arg(double(PassRate) * 100, 0, 'g', 4));
  }
  cells_[0]->setText(QString::number(Total));
  cells_[1]->setText(QString::number(Pass));
  cells_[2]->setText(QString::number(Fail));
  QIni ini(fileName_);
  ini.setValue(QString("/%1/Total").arg(kGroup), Total);
  ini.setValue(QString("/%1/Pass").arg(kGroup), Pass);
  ini.setValue(QString("/%1/Fail").arg(kGroup), Fail);
  ini.setValue(QString("/%1/PassRate").arg(kGroup), QVariant::fromValue(PassRate));
}

void analyse::update_MPtable_result(bool bPass) {
  Total += 1;
  if (bPass)
    Pass += 1;
  else
    Fail += 1;
  // Total is 0 here only when the unsigned addition wrapped past 4294967295; the test keeps the
  // division below from dividing by zero.
  if (Total == 0) {
    cells_[3]->setText("N\\A");
  } else {
    PassRate = float(Pass) / float(Total);
    display(false);
  }
  qDebug() << "Total=" << Total << " Pass=" << Pass << " Fail=" << Fail << " Rate=" << PassRate;
}

void analyse::on_statistic_reset_pushButton_clicked() { display(true); }

void analyse::setResetLocked(bool locked) { reset_->setEnabled(!locked); }

void analyse::askReset() {
  // askReset is a public slot, so callers other than the button are held to the lock as well.
  if (!reset_->isEnabled()) return;
  QMessageBox box(QMessageBox::Question, "MP Statistic",
                  QString("\nReset the production statistics?\nTotal %1, Pass %2 and Fail %3 go back to 0.")
                      .arg(Total)
                      .arg(Pass)
                      .arg(Fail),
                  QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::No);
  if (box.exec() == QMessageBox::Yes) on_statistic_reset_pushButton_clicked();
}
