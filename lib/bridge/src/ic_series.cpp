/*
 * Wraps an IcModel held through a pointer and copies it by value, so two ICSeries objects do not
 * share a model. The accessors dereference model_ unchecked, relying on the constructors to
 * allocate it.
 */
#include "bridge/ic_series.h"

ICSeries::ICSeries() : model_(std::make_unique<IcModel>()) {}
ICSeries::ICSeries(const IcModel& model) : model_(std::make_unique<IcModel>(model)) {}
ICSeries::ICSeries(const ICSeries& other) : model_(std::make_unique<IcModel>(*other.model_)) {}

ICSeries& ICSeries::operator=(const ICSeries& other) {
  // Assigning into the existing object keeps references from model() valid.
  if (this != &other) *model_ = *other.model_;
  return *this;
}

ICSeries::~ICSeries() = default;

uint16_t ICSeries::model_id() const { return model_->model_id; }
std::string ICSeries::model_name() const { return model_->model_name; }
std::string ICSeries::interface_name() const { return model_->interface_name; }
uint8_t ICSeries::series() const { return model_->series; }
const IcModel& ICSeries::model() const { return *model_; }
void ICSeries::set_model(const IcModel& model) { *model_ = model; }
