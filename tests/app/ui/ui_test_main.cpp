// The window's tests run with a real QApplication on the offscreen
// platform (also while ctest lists them).
#include <gtest/gtest.h>

#include <QApplication>

#include "quihelper.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  initBatchlineResources();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
