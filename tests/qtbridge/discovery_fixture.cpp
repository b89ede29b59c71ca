/*
 * Keeps one Qt application object for the process, runs its event loop up to a deadline, and puts
 * a simulated host in place for a test and takes it out afterwards.
 */
#include "discovery_fixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>

QCoreApplication& qtApp() {
  static int argc = 1;
  static char name[] = "tests_qtbridge";
  static char* argv[] = {name, nullptr};
  // A GUI application (offscreen in the tests), so that items get icons.
  static QCoreApplication* app = QCoreApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
  return app ? *app : *QCoreApplication::instance();
}

bool processEventsUntil(const std::function<bool()>& done, int timeoutMs) {
  qtApp();
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < timeoutMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(1);
  }
  // Asks once more, so a condition met by the last round of events counts even when the time is
  // up.
  return done();
}

void DiscoveryTest::install(const platform::SimHostOptions& options) {
  qtApp();
  std::string error;
  std::unique_ptr<platform::SimHost> host = platform::createSimHost(options, &error);
  ASSERT_TRUE(host) << error;
  // The pointer is taken before the move, which leaves `host` empty.
  bench_ = host.get();
  platform::installHost(std::move(host));
}

void DiscoveryTest::TearDown() {
  if (bench_) platform::uninstallHost();
  bench_ = nullptr;
}
