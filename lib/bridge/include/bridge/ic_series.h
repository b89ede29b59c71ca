// The identified chip model of a bridge, kept in device records and update
// jobs. An ICSeries created empty holds series 0, model 0 and empty texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "bridge/ic_model.h"

class ICSeries {
 public:
  ICSeries();
  explicit ICSeries(const IcModel& model);
  ICSeries(const ICSeries& other);
  ICSeries& operator=(const ICSeries& other);
  virtual ~ICSeries();

  uint16_t model_id() const;
  std::string model_name() const;
  std::string interface_name() const;
  uint8_t series() const;

  const IcModel& model() const;
  void set_model(const IcModel& model);

 private:
  std::unique_ptr<IcModel> model_;
};
