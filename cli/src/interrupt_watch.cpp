#include "interrupt_watch.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace cli {
namespace {

// One watch at a time: the handler can only reach globals.
int wakeFds[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM};
struct sigaction oldActions[2];
bool installed[2] = {false, false};

void onSignal(int signo) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signo);
  (void)!write(wakeFds[1], &byte, 1);
  errno = saved;
}

void restoreHandling() {
  for (int i = 0; i < 2; ++i) {
    if (installed[i]) sigaction(kSignals[i], &oldActions[i], nullptr);
    installed[i] = false;
  }
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void(int)> onFirst) : onFirst_(std::move(onFirst)) {
  if (pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    wakeFds[0] = wakeFds[1] = -1;
    return;  // Ctrl-C then ends the process as it always did
  }
  notifier_ = std::make_unique<QSocketNotifier>(wakeFds[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    unsigned char byte = 0;
    while (read(wakeFds[0], &byte, 1) == 1) {
      if (fired_) continue;
      fired_ = true;
      restoreHandling();  // the next SIGINT or SIGTERM, of either kind, acts as usual
      onFirst_(byte);
    }
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  // The handler is used once: the next signal of the kind acts as usual.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int i = 0; i < 2; ++i) {
    struct sigaction current {};
    sigaction(kSignals[i], nullptr, &current);
    if (current.sa_handler == SIG_IGN) continue;  // started ignoring it (nohup, a background job): it stays so
    installed[i] = sigaction(kSignals[i], &action, &oldActions[i]) == 0;
  }
}

InterruptWatch::~InterruptWatch() {
  if (!notifier_) return;
  restoreHandling();
  notifier_.reset();
  close(wakeFds[0]);
  close(wakeFds[1]);
  wakeFds[0] = wakeFds[1] = -1;
}

}  // namespace cli
