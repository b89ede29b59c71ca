// The two programs that send vendor commands carry CAP_SYS_RAWIO.
#include "station/file_capabilities.h"
#include "station/station_check.h"

namespace station {

// Gives one finding per program. The reason text from hasRawIoCapability also selects the fix:
// "missing" must stay the same word in both places, or an absent program would get the setcap
// advice.
std::vector<Finding> checkPrograms(const CheckInputs& in) {
  std::vector<Finding> found;
  for (const char* program : {kWindowProgram, kCliProgram}) {
    std::string why;
    if (hasRawIoCapability(in.paths.at(program), &why)) {
      found.push_back({true, std::string(program) + " carries cap_sys_rawio", {}});
    } else if (why == "missing") {
      found.push_back({false, std::string(program) + " is missing", "sudo apt install batchline"});
    } else {
      // "+ep" sets the permitted and the effective flag, the two that hasRawIoCapability tests.
      found.push_back({false, std::string(program) + " lacks cap_sys_rawio (" + why + ")",
                       std::string("sudo setcap cap_sys_rawio+ep ") + program});
    }
  }
  return found;
}

}  // namespace station
