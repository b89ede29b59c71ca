// batchline-cli: inspect images and configuration pages, query and program
// bridges, on real hardware or on the simulated bench.
#include <iostream>

#include "runner.h"

int main(int argc, char** argv) {
  return cli::runCli(std::vector<std::string>(argv, argv + argc), std::cout, std::cerr);
}
