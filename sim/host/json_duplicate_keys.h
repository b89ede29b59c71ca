// Finding a key given twice in one JSON object, which the JSON parser
// accepts silently by keeping the last value.
#pragma once

#include <QByteArray>
#include <string>

namespace platform {

// The place of the first repeated key in a well-formed JSON text, such as
// "bridges[1].name"; empty when every object's keys are distinct.
std::string firstDuplicateKey(const QByteArray& json);

}  // namespace platform
