/*
 * Shows one row result as a form of captions and selectable values. The constructor builds the
 * lines once, and showResult() only refills them, so one dialog can serve many rows.
 */
#include "row_details.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
const char* const kNone = "-";
}

RowDetails::RowDetails(QWidget* parent) : QDialog(parent) {
  setObjectName("rowDetails_dialog");
  setMinimumWidth(420);
  auto* layout = new QVBoxLayout(this);
  // The form must be the first item of the layout: addLine() fetches it by position 0 and casts it
  // without a check.
  layout->addLayout(new QFormLayout);
  device_ = addLine("Device", "rowDetails_device_label");
  result_ = addLine("Result", "rowDetails_result_label");
  step_ = addLine("Step", "rowDetails_step_label");
  reason_ = addLine("Reason", "rowDetails_reason_label");
  file_ = addLine("File", "rowDetails_file_label");
  time_ = addLine("Time", "rowDetails_time_label");
  socket_ = addLine("Socket", "rowDetails_socket_label");
  linuxNames_ = addLine("Linux names", "rowDetails_linuxNames_label");
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // Close has the reject role, so the button box emits rejected() for it, not accepted().
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QLabel* RowDetails::addLine(const QString& caption, const char* name) {
  auto* value = new QLabel(this);
  value->setObjectName(name);
  value->setTextFormat(Qt::PlainText);  // file names and reasons are shown as they are
  value->setWordWrap(true);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // The window's style sheet right-aligns every label; values read from the left.
  value->setStyleSheet("qproperty-alignment: 'AlignVCenter | AlignLeft';");
  auto* form = static_cast<QFormLayout*>(layout()->itemAt(0)->layout());
  form->addRow(caption, value);
  return value;
}

void RowDetails::showResult(const RowResult& result) {
  setWindowTitle(result.device);
  const auto orNone = [](const QString& text) { return text.isEmpty() ? QString(kNone) : text; };
  // Device "KX" at "/dev/sdc" reads "KX  (/dev/sdc)"; without a path the name stands alone.
  device_->setText(result.devicePath.isEmpty() ? result.device : result.device + "  (" + result.devicePath + ")");
  result_->setText(result.pass ? "PASS" : "FAIL");
  step_->setText(orNone(result.step));
  reason_->setText(orNone(result.reason));
  file_->setText(orNone(result.file));
  time_->setText(result.time.toString("yyyy-MM-dd HH:mm:ss"));
  socket_->setText(orNone(result.socket));
  // The names arrive separated by spaces, and each gets its own line: "/dev/sg2 /dev/sdc" fills
  // two.
  linuxNames_->setText(result.linuxNames.isEmpty() ? QString(kNone) : result.linuxNames.split(' ').join('\n'));
  show();
  // A dialog that is already open behind other windows is brought to the front.
  raise();
  activateWindow();
}
