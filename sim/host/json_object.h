// Reading a JSON object key by key and an array element by element, with
// errors that name the key (json_field.h). Unknown keys are errors, so a
// misspelt key never goes unnoticed.
#pragma once

#include <QJsonValue>
#include <QString>
#include <functional>
#include <map>

#include "json_field.h"

namespace platform {

using JsonReader = std::function<bool(const JsonField&, const QJsonValue&)>;

[[nodiscard]] bool readJsonObject(const JsonField& where, const QJsonValue& value,
                                  const std::map<QString, JsonReader>& fields);
[[nodiscard]] bool readJsonArray(const JsonField& where, const QJsonValue& value, const JsonReader& readElement);
[[nodiscard]] bool readJsonFlag(const JsonField& where, const QJsonValue& value, bool* out);

}  // namespace platform
