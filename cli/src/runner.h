// batchline-cli from argv to exit status.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cli {

int runCli(const std::vector<std::string>& argv, std::ostream& out, std::ostream& err);

}  // namespace cli
