// The widgets of the statistics panel.
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableWidget>
#include <QVBoxLayout>

#include "analyse.h"

// Has to run before load, whose display call writes through the cells_ pointers set here.
void analyse::buildForm() {
  setObjectName("analyse");
  setWindowTitle("analyse");
  resize(417, 53);
  setFixedHeight(53);
  auto* grid = new QGridLayout(this);
  grid->setObjectName("gridLayout");
  grid->setContentsMargins(0, 0, 0, 0);

  auto* left = new QVBoxLayout;
  auto* label = new QLabel("MP Statistic: ", this);
  label->setObjectName("label");
  label->setMinimumWidth(80);
  label->setMaximumHeight(20);
  reset_ = new QPushButton("Reset", this);
  // The name matches the slot on_statistic_reset_pushButton_clicked, so calling connectSlotsByName
  // on this panel would make a click reset the counts without the question.
  reset_->setObjectName("statistic_reset_pushButton");
  left->addWidget(label);
  left->addWidget(reset_);
  grid->addLayout(left, 0, 1);

  table_ = new QTableWidget(1, 4, this);
  table_->setObjectName("statistic_tableWidget");
  table_->setMinimumSize(302, 51);
  table_->setHorizontalHeaderLabels({"Total", "Pass", "Fail", "Pass Rate"});
  table_->horizontalHeaderItem(3)->setBackground(QColor(225, 225, 225));
  table_->horizontalHeader()->setMinimumSectionSize(40);
  table_->horizontalHeader()->setDefaultSectionSize(75);
  // Four sections of 75 make 300 of the table's minimum 302 pixels; Pass Rate takes whatever width
  // is left.
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->setVerticalHeaderLabels({"#"});
  table_->verticalHeader()->setVisible(false);
  table_->verticalHeader()->setDefaultSectionSize(20);
  table_->verticalHeader()->setMinimumSectionSize(15);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // These texts stay on view when statistics are off at start-up, because load then returns before
  // it fills the cells.
  const char* texts[4] = {"0", "0", "0", "N\\A"};
  for (int i = 0; i < 4; ++i) {
    // setItem hands the item to the table, which deletes it; cells_ only borrows it. The index
    // order Total, Pass, Fail, Pass Rate is the one display relies on.
    cells_[i] = new QTableWidgetItem(texts[i]);
    cells_[i]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    table_->setItem(0, i, cells_[i]);
  }
  cells_[1]->setBackground(QBrush(QColor(60, 232, 48), Qt::Dense4Pattern));
  cells_[2]->setBackground(QBrush(QColor(255, 52, 52), Qt::Dense4Pattern));
  cells_[3]->setBackground(QColor(240, 240, 240));
  grid->addWidget(table_, 0, 2);
  auto* chart = new QPushButton("Yield/h", this);
  chart->setObjectName("statistic_chart_pushButton");
  chart->setToolTip("Devices and first-pass yield per hour of the last day, from the run records");
  // Signal joined to signal: the panel opens no chart itself and leaves that to whoever handles
  // chartRequested.
  connect(chart, &QPushButton::clicked, this, &analyse::chartRequested);
  grid->addWidget(chart, 0, 3);
  grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 4);
  // Not connected by name: the button asks before the counts are lost.
  connect(reset_, &QPushButton::clicked, this, &analyse::askReset);
}
