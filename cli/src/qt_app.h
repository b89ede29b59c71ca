// The Qt application object that event loops, queued signals and socket
// notifiers need; made on first use by the commands that wait for events.
#pragma once

namespace cli {

void ensureQtApplication();

}  // namespace cli
