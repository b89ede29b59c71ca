// ThreadSanitizer builds only (compiled into every program that uses this
// library when BATCHLINE_SANITIZE is "thread").
//
// Qt hands a queued signal's arguments and a posted event from one thread
// to another under its own futex locks. Qt is not built for the tool, so it
// cannot see that ordering and would report every hand-over as a race; a
// suppression by library would hide every race of a QThread as well (its
// creation stack passes through Qt). Instead this tells the tool about the
// hand-over: emitting a signal releases (as it starts, and again once its
// queued copies are posted), and delivering an event acquires.
// That orders a little more than Qt does (all emits before any later
// delivery, not only the emit of that event), which may hide a race between
// an emitting thread and a receiving one; it hides nothing else.
#include <sanitizer/tsan_interface.h>

#include <QCoreApplication>
#include <QObject>

// Qt Core's signal spy hooks, exported since Qt 5.14 (their declaration is
// in Qt's private headers, which the distribution does not install).
struct QSignalSpyCallbackSet {
  using BeginCallback = void (*)(QObject* caller, int signal_or_method_index, void** argv);
  using EndCallback = void (*)(QObject* caller, int signal_or_method_index);
  BeginCallback signal_begin_callback, slot_begin_callback;
  EndCallback signal_end_callback, slot_end_callback;
};
Q_DECL_IMPORT void qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callback_set);

// One sync address and one registration per process, even where a program
// links this file more than once (through an object library and its own).
namespace tsan_qt {
inline char handover;
inline bool hooked = false;
}  // namespace tsan_qt

namespace {

using tsan_qt::handover;

void signalBegins(QObject*, int, void**) { __tsan_release(&handover); }
void signalEnds(QObject*, int) { __tsan_release(&handover); }

bool eventDelivered(void**) {
  __tsan_acquire(&handover);
  return false;  // not handled here: Qt delivers it as usual
}

QSignalSpyCallbackSet callbacks{signalBegins, nullptr, signalEnds, nullptr};

// Before any thread but the first exists: Qt reads the hooks unlocked.
void registerHandover() {
  if (tsan_qt::hooked) return;
  tsan_qt::hooked = true;
  qt_register_signal_spy_callbacks(&callbacks);
  QInternal::registerCallback(QInternal::EventNotifyCallback, eventDelivered);
}

[[maybe_unused]] const bool registered = (registerHandover(), true);

}  // namespace
