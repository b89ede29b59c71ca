// The bench file's "timing" section: the timing model every bridge of the
// bench runs with (format in docs/bench.md).
#pragma once

#include <QJsonValue>

#include "json_field.h"
#include "sim/timing_model.h"

namespace platform {

[[nodiscard]] bool readTimingSection(const JsonField& f, const QJsonValue& v, sim::TimingModel* timing);

}  // namespace platform
