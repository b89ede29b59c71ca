// A working folder of its own for each window test (the window keeps its
// INI files in the current folder), and a catcher for the modal message
// boxes a step shows.
#pragma once

#include <gtest/gtest.h>

#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "lock_phrases.h"
#include "scratch_folder.h"
#include "sim/bridge_config.h"

class MainWindow;

// A KX5530B bridge (model 7) running its normal firmware.
sim::BridgeConfig kx5530b(const std::string& name, uint32_t track);
namespace Ui {
class MainWindow;

// A KX5530B bridge (model 7) running its normal firmware.
sim::BridgeConfig kx5530b(const std::string& name, uint32_t track);
}

class WorkingFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  QString path(const QString& name) const;
  std::string oldFolder_;
  ScratchFolder folder_;
};

// The real window in a working folder of its own, on a simulated bench.
class WindowTest : public WorkingFolder {
 protected:
  static const LockPhrases kPhrases;
  void SetUp() override;  // the default bench of four bridges
  void TearDown() override;
  // Replaces the bench by exactly these bridges (before start()).
  void useBridges(const std::vector<sim::BridgeConfig>& bridges);
  // A start of the program; waits for the first search and query to end.
  MainWindow& start();
  Ui::MainWindow& ui();
  // The titles of the menus the menu bar shows.
  QStringList visibleMenus();
  std::unique_ptr<MainWindow> window_;
};

// While it lives, every modal box that opens is read and closed with
// `answer` (OK by default).
class BoxCatcher {
 public:
  explicit BoxCatcher(QMessageBox::StandardButton answer = QMessageBox::Ok);
  ~BoxCatcher();
  QStringList texts;  // each box's text, leading line break removed

 private:
  QTimer timer_;
};
