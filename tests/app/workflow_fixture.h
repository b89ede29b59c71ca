// A production run on the simulated bench, driven as the window drives it:
// device records in a list, a plain item model for the device table, the
// controller, and an event loop until the run announces its end.
#pragma once

#include <gtest/gtest.h>

#include <QStandardItemModel>
#include <map>
#include <memory>

#include "image_files.h"
#include "platform/sim_host.h"
#include "qfwupdate.h"
#include "qtbridge/disklist.h"
#include "temp_dir.h"

#include "qtbridge/enum_device.h"


class WorkflowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void TearDown() override;

  // Installs a bench of `bridges` (the default bench when empty), searches
  // it as the window does and gives each bridge found its table row.
  void useBench(const std::vector<sim::BridgeConfig>& bridges = {});
  platform::SimHost& bench() { return *bench_; }
  Dlist::list& devices();
  Dlist::DLIST_SEL selectAll();

  // Starts the run and waits for its end (or `limitMs`); false on time-out.
  bool runUpdate(const Dlist::DLIST_SEL& devs, const QFwUpdateData& data, int limitMs = 60000);

  QString status(size_t row) const;
  qlonglong progress(size_t row, int role = 256) const;

  // A copy of a sample configuration file in the test folder.
  QString cfgCopy(const std::string& sample = "KX5530.cfg");

  TempDir dir_;
  ImageFiles images_;
  std::map<QString, DeviceRunResult> outcomes_;
  std::vector<QString> statusTrail_;  // every status text set, in order
  std::unique_ptr<QFwUpdate> controller_;

 private:
  platform::SimHost* bench_ = nullptr;
  std::unique_ptr<ENUM_DEVICE> hotplug_;
  QStandardItemModel model_;
  std::string oldDir_;
};
