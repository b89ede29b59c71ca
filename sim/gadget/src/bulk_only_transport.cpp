#include "bulk_only_transport.h"

#include <algorithm>

namespace gadget {

BulkOnlyTransport::BulkOnlyTransport(LogicalUnits& units) : units_(units) {}

BulkOnlyTransport::Next BulkOnlyTransport::next() const {
  switch (state_) {
    case State::Cbw:
    case State::Stalled:
      // A CBW is one short packet; a whole packet's worth is asked for so
      // that an over-long one shows as such.
      return {Step::Receive, 512, nullptr};
    case State::DataOut:
      return {Step::Receive, std::min(kReceiveChunk, cbw_.dataLength - received_), nullptr};
    case State::DataIn:
      return {Step::Send, sendLength_, buffer_.data()};
    case State::HaltInBeforeStatus:
      return {Step::HaltIn, 0, nullptr};
    case State::HaltOutBeforeStatus:
      return {Step::HaltOut, 0, nullptr};
    case State::Status:
      return {Step::Send, uint32_t(csw_.size()), csw_.data()};
    case State::InvalidCbw:
      return {Step::HaltBoth, 0, nullptr};
  }
  return {};
}

void BulkOnlyTransport::received(const uint8_t* data, size_t length) {
  if (state_ == State::Stalled) {
    // Still waiting for the reset: whatever the host sends is refused again.
    state_ = State::InvalidCbw;
    return;
  }
  if (state_ == State::Cbw) {
    const auto cbw = parseCbw(data, length);
    if (!cbw) {
      state_ = State::InvalidCbw;
      return;
    }
    startCommand(*cbw);
    return;
  }
  if (state_ != State::DataOut) return;  // nothing was asked for
  const uint32_t asked = std::min(kReceiveChunk, cbw_.dataLength - received_);
  const uint32_t n = uint32_t(std::min<size_t>(length, asked));
  std::copy_n(data, n, buffer_.begin() + received_);
  received_ += n;
  if (length < asked) shortOut_ = true;
  if (shortOut_ || received_ == cbw_.dataLength) finishDataOut();
}

void BulkOnlyTransport::done() {
  switch (state_) {
    case State::DataIn:
      if (sendLength_ < cbw_.dataLength) {
        state_ = State::HaltInBeforeStatus;
      } else {
        state_ = State::Status;
      }
      return;
    case State::HaltInBeforeStatus:
    case State::HaltOutBeforeStatus:
      state_ = State::Status;
      return;
    case State::Status:
      ++completed_;
      state_ = State::Cbw;
      return;
    case State::InvalidCbw:
      state_ = State::Stalled;
      return;
    default:
      return;
  }
}

void BulkOnlyTransport::reset() {
  state_ = State::Cbw;
  buffer_.clear();
  buffer_.shrink_to_fit();
  received_ = 0;
  sendLength_ = 0;
  shortOut_ = false;
}

bool BulkOnlyTransport::needsReset() const {
  return state_ == State::InvalidCbw || state_ == State::Stalled;
}

void BulkOnlyTransport::startCommand(const Cbw& cbw) {
  cbw_ = cbw;
  received_ = 0;
  sendLength_ = 0;
  shortOut_ = false;
  device_ = units_.expected(cbw.lun, cbw.cdb.data(), cbw.cdbLength);
  const sim::Direction host = cbw.dataLength == 0 ? sim::Direction::None
                              : cbw.dataIn        ? sim::Direction::In
                                                  : sim::Direction::Out;
  if (device_.length == 0) device_.direction = sim::Direction::None;
  const bool deviceMoves = device_.direction != sim::Direction::None;
  if (cbw.dataLength > kMaxTransfer || device_.length > kMaxTransfer) return phaseError(host);
  // Directions that contradict each other, or the host expecting less
  // than the device means to move.
  if (deviceMoves && (host != device_.direction || cbw.dataLength < device_.length)) {
    return phaseError(host);
  }
  if (host == sim::Direction::Out) {
    buffer_.assign(cbw.dataLength, 0);
    state_ = State::DataOut;
    return;
  }
  buffer_.assign(device_.length, 0);
  const CswStatus status = units_.execute(cbw.lun, cbw.cdb.data(), cbw.cdbLength, buffer_.data(),
                                          device_.length);
  if (status == kCswPhaseError) return phaseError(host);
  if (host == sim::Direction::None) return toStatus(status, 0);
  // A failed command moves no data: the host sees a stalled bulk-in.
  sendLength_ = status == kCswPassed ? device_.length : 0;
  toStatus(status, cbw.dataLength - sendLength_);
  state_ = sendLength_ > 0 ? State::DataIn : State::HaltInBeforeStatus;
}

void BulkOnlyTransport::finishDataOut() {
  // The host ended its data early: it broke its own CBW.
  if (shortOut_) return phaseError(sim::Direction::None);
  const CswStatus status = units_.execute(cbw_.lun, cbw_.cdb.data(), cbw_.cdbLength,
                                          buffer_.data(), device_.length);
  if (status == kCswPhaseError) return phaseError(sim::Direction::None);
  toStatus(status, cbw_.dataLength - device_.length);
}

void BulkOnlyTransport::toStatus(CswStatus status, uint32_t residue) {
  csw_ = makeCsw(cbw_.tag, residue, status);
  state_ = State::Status;
}

// The data phase is given up: the pipe the host is waiting on is stalled
// first so that it turns to the status wrapper.
void BulkOnlyTransport::phaseError(sim::Direction hostDirection) {
  toStatus(kCswPhaseError, 0);
  if (hostDirection == sim::Direction::In) state_ = State::HaltInBeforeStatus;
  if (hostDirection == sim::Direction::Out) state_ = State::HaltOutBeforeStatus;
}

}  // namespace gadget
