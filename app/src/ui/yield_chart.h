// The statistics panel's chart: devices and first-pass yield per hour of
// the last day, from the run records (Qt Charts). A window of its own,
// opened from the panel, so that the panel keeps its size.
#pragma once

#include <QString>
#include <QWidget>
#include <string>

#include "records/report.h"

namespace QtCharts {
class QChartView;
}
class QLabel;

class YieldChart : public QWidget {
  Q_OBJECT
 public:
  explicit YieldChart(QWidget* parent = nullptr);

  // Reads the last `hours` hours of the records database `url` and draws
  // them; false (and the reason in the chart's place) when it cannot.
  bool load(const std::string& url, int hours = 24);
  // Draws the hourly groups of `report` (by "hour").
  void show_report(const records::Report& report);

  QtCharts::QChartView* view() const { return view_; }

 private:
  QtCharts::QChartView* view_ = nullptr;
  QLabel* message_ = nullptr;
  int hours_ = 24;  // the span load() read, for the title
};
