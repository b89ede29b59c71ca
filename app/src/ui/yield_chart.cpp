/*
 * Reads hourly figures from the run records and draws them as bars for the counts and a line for
 * the yield. load queries the store and, on success, passes the report to show_report, which
 * builds a complete new chart and swaps it into the view. A failed open or query shows its error
 * text in the label instead.
 */
#include "yield_chart.h"

#include <QDateTime>
#include <algorithm>
#include <QLabel>
#include <QVBoxLayout>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include "records/record_store.h"

using namespace QtCharts;

YieldChart::YieldChart(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("yieldChart");
  setWindowTitle("Yield per hour");
  resize(640, 360);
  auto* layout = new QVBoxLayout(this);
  message_ = new QLabel(this);
  message_->setObjectName("yieldChartMessage");
  message_->setWordWrap(true);
  message_->hide();
  view_ = new QChartView(new QChart, this);
  view_->setObjectName("yieldChartView");
  view_->setRenderHint(QPainter::Antialiasing);
  layout->addWidget(message_);
  layout->addWidget(view_);
}

bool YieldChart::load(const std::string& url, int hours) {
  std::string error;
  auto store = records::RecordStore::open(url, &error);
  records::Report report;
  records::ReportQuery query;
  // Widened before multiplying: 600 hours are 2160000000 ms, more than a 32-bit int holds.
  query.sinceMs = QDateTime::currentMSecsSinceEpoch() - int64_t(hours) * 3600000;
  query.by = "hour";
  // A store that did not open is caught before report() is called; both calls put their reason in
  // the same error string.
  if (!store || !store->report(query, &report, &error)) {
    message_->setText(QString::fromStdString(error));
    message_->show();
    return false;
  }
  message_->hide();
  // Must be set before show_report, which puts it in the title.
  hours_ = hours;
  show_report(report);
  return true;
}

void YieldChart::show_report(const records::Report& report) {
  auto* devices = new QBarSet("Devices");
  auto* passed = new QBarSet("Passed");
  auto* yield = new QLineSeries;
  yield->setName("First-pass yield %");
  QStringList hours;
  // Starts at 1 so that the count axis still has a height when there are no groups or no devices.
  int64_t most = 1;
  for (int i = 0; i < int(report.groups.size()); ++i) {
    const records::YieldFigures& g = report.groups[size_t(i)];
    // "2026-12-17T08:00Z" -> the hour in local time.
    const QDateTime hour = QDateTime::fromString(QString::fromStdString(g.group), Qt::ISODate).toLocalTime();
    hours << hour.toString("dd HH:00");
    *devices << double(g.devices);
    *passed << double(g.passed);
    // The line uses the group's index as x because a bar category axis places its categories at 0,
    // 1, 2 and so on; that puts each point over its hour's bars.
    yield->append(i, 100.0 * g.firstPassYield());
    most = std::max(most, g.devices);
  }
  auto* bars = new QBarSeries;
  bars->append(devices);
  bars->append(passed);
  auto* chart = new QChart;
  // The span read, not the number of hours that had records.
  chart->setTitle(QString("Last %1 hours: %2 devices, first-pass yield %3 %")
                      .arg(hours_)
                      .arg(report.total.devices)
                      .arg(100.0 * report.total.firstPassYield(), 0, 'f', 1));
  chart->addSeries(bars);
  chart->addSeries(yield);
  auto* axisX = new QBarCategoryAxis;
  axisX->append(hours);
  auto* count = new QValueAxis;
  count->setRange(0, double(most));
  count->setLabelFormat("%d");
  auto* percent = new QValueAxis;
  percent->setRange(0, 100);
  chart->addAxis(axisX, Qt::AlignBottom);
  chart->addAxis(count, Qt::AlignLeft);
  chart->addAxis(percent, Qt::AlignRight);
  // An axis can be attached only once it and the series belong to the chart, so these calls follow
  // addSeries and addAxis. Bars and line share the hours but have their own vertical scales,
  // counts on the left and percent on the right.
  bars->attachAxis(axisX);
  bars->attachAxis(count);
  yield->attachAxis(axisX);
  yield->attachAxis(percent);
  QChart* old = view_->chart();
  view_->setChart(chart);
  // setChart releases the previous chart to the caller, so it is deleted here, after the view has
  // stopped using it.
  delete old;
}
