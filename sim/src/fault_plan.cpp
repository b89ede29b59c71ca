/*
 * Decides for each command whether a configured fault hits it. before() can answer in the
 * command's place, and after() alters the reply of a command that ran; actsAfter() gives each
 * fault kind to exactly one of the two. Both test matches() first and takes() later, because
 * takes() advances the fault's counters. Random positions come from one seeded generator, so the
 * same faults and commands repeat the same damage.
 */
#include "fault_plan.h"

namespace sim {
namespace {

constexpr uint8_t kSenseHardwareError = 0x04;
constexpr uint8_t kAscInternalTargetFailure = 0x44;

Reply statusReply(uint8_t status) {
  Reply reply;
  reply.status = status;
  if (status == kStatusCheckCondition)
    reply.sense = makeSense(kSenseHardwareError, kAscInternalTargetFailure, 0);
  return reply;
}

}  // namespace

FaultPlan::FaultPlan(uint64_t seed) : seed_(seed), random_(seed) {}

void FaultPlan::add(const FaultSpec& fault) { faults_.push_back({fault}); }

void FaultPlan::clear() {
  faults_.clear();
  random_.seed(seed_);
}

std::vector<int> FaultPlan::hits() const {
  std::vector<int> result;
  for (const Active& f : faults_) result.push_back(f.hits);
  return result;
}

bool FaultPlan::matches(const FaultSpec& spec, const Command& c) {
  // A negative opcode or command matches anything; a command code of 0 or more rules out
  // non-vendor commands.
  if (spec.opcode >= 0 && spec.opcode != c.opcode) return false;
  if (spec.command >= 0 && (!c.isVendor() || spec.command != c.code)) return false;
  return true;
}

bool FaultPlan::takes(Active& fault) {
  // With skip 2 and count 1, requests 0 and 1 pass, request 2 is hit, and later ones pass because
  // hits has reached count.
  const int index = fault.seen++;
  if (index < fault.spec.skip) return false;
  if (fault.spec.count >= 0 && fault.hits >= fault.spec.count) return false;
  ++fault.hits;
  return true;
}

bool FaultPlan::actsAfter(FaultSpec::Kind kind) {
  return kind == FaultSpec::Kind::CorruptRead || kind == FaultSpec::Kind::LostCompletion ||
         kind == FaultSpec::Kind::ShortRead;
}

std::optional<Reply> FaultPlan::before(const Command& c, bool* restart) {
  *restart = false;
  for (Active& fault : faults_) {
    if (actsAfter(fault.spec.kind) || !matches(fault.spec, c)) continue;
    if (!takes(fault)) continue;
    if (fault.spec.kind == FaultSpec::Kind::Status) return statusReply(fault.spec.status);
    *restart = fault.spec.kind == FaultSpec::Kind::Restart;
    Reply reply;
    reply.transportError = fault.spec.code;
    return reply;
  }
  return std::nullopt;
}

void FaultPlan::after(const Command& c, Reply& reply) {
  for (Active& fault : faults_) {
    if (!actsAfter(fault.spec.kind) || !matches(fault.spec, c)) continue;
    if (fault.spec.kind == FaultSpec::Kind::LostCompletion) {
      if (!takes(fault)) continue;
      reply = Reply{};
      reply.transportError = fault.spec.code;
      return;  // nothing of the reply reaches the host
    }
    const bool dataBack = c.direction == Direction::In && c.length > 0 && c.data != nullptr &&
                          reply.transportError == 0 && reply.status == kStatusGood;
    // takes() is tested last, so a request without returned data uses up neither skip nor count.
    if (!dataBack || !takes(fault)) continue;
    const uint64_t r = random_();
    if (fault.spec.kind == FaultSpec::Kind::ShortRead) {
      // For length 4 and r = 6, 2 bytes arrive, the other 2 are zeroed and the residue is 2.
      const uint32_t arrived = uint32_t(r % c.length);  // at least one byte short
      std::fill(c.data + arrived, c.data + c.length, uint8_t(0));
      reply.residue = c.length - arrived;
      continue;
    }
    const uint32_t position = uint32_t(r % c.length);
    const uint8_t mask = uint8_t(1u << ((r >> 32) % 8));  // one bit, never a no-op
    c.data[position] ^= mask;
  }
}

}  // namespace sim
