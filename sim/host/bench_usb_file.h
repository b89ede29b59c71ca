// The bench file's keys for discovery: the "usb" section (the topology)
// and a bridge's "presents" and "medium" keys (format in docs/bench.md).
#pragma once

#include <QJsonValue>

#include "json_field.h"
#include "platform/sim_usb_layout.h"

namespace platform {

[[nodiscard]] bool readUsbSection(const JsonField& f, const QJsonValue& v, SimUsbLayout* layout);
// "disk", "cdrom" or "disk+cdrom".
[[nodiscard]] bool readPresents(const JsonField& f, const QJsonValue& v, sim::BridgeConfig* config);
[[nodiscard]] bool readMedium(const JsonField& f, const QJsonValue& v, sim::MediumConfig* medium);

}  // namespace platform
