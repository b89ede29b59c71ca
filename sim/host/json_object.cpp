/*
 * Checks the kind of a JSON value and hands each member or element to a caller-supplied reader,
 * stopping at the first failure. The reader gets a JsonField already extended by the key or index,
 * so nested readers report the full path.
 */
#include "json_object.h"

#include <QJsonArray>
#include <QJsonObject>

namespace platform {

bool readJsonObject(const JsonField& where, const QJsonValue& value, const std::map<QString, JsonReader>& fields) {
  if (!value.isObject()) return where.fail("expected an object");
  const QJsonObject object = value.toObject();
  // QJsonObject iterates in key order, not file order. A key listed in `fields` but absent from
  // the object is not reported.
  for (auto it = object.begin(); it != object.end(); ++it) {
    const JsonField field = where.child(it.key().toStdString());
    const auto reader = fields.find(it.key());
    if (reader == fields.end()) return field.fail("unknown key");
    if (!reader->second(field, it.value())) return false;
  }
  return true;
}

bool readJsonArray(const JsonField& where, const QJsonValue& value, const JsonReader& readElement) {
  if (!value.isArray()) return where.fail("expected an array");
  const QJsonArray elements = value.toArray();
  for (int i = 0; i < elements.size(); ++i)
    if (!readElement(where.element(i), elements[i])) return false;
  return true;
}

bool readJsonFlag(const JsonField& where, const QJsonValue& value, bool* out) {
  if (!value.isBool()) return where.fail("expected true or false");
  *out = value.toBool();
  return true;
}

}  // namespace platform
