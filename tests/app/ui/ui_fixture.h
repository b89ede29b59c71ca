// A working folder of its own for each window test (the window keeps its
// INI files in the current folder), and a catcher for the modal message
// boxes a step shows.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTimer>
#include <string>

#include "scratch_folder.h"

class WorkingFolder : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  QString path(const QString& name) const;
  std::string oldFolder_;
  ScratchFolder folder_;
};

// While it lives, every modal box that opens is read and closed with OK.
class BoxCatcher {
 public:
  BoxCatcher();
  ~BoxCatcher();
  QStringList texts;  // each box's text, leading line break removed

 private:
  QTimer timer_;
};
