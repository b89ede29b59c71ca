// Connecting the gadget to its USB device controller through configfs:
// writing the controller's name to the gadget's UDC attribute connects it
// to the host, writing an empty line disconnects it (the host sees the
// device unplugged).
#pragma once

#include <string>

namespace gadget {

class UdcBinding {
 public:
  // No `udcFile`: binding is left to whoever set the gadget up.
  UdcBinding(std::string udcFile, std::string udcName);

  [[nodiscard]] bool bind(std::string* error);
  [[nodiscard]] bool unbind(std::string* error);
  bool managed() const { return !udcFile_.empty(); }

 private:
  bool writeLine(const std::string& line, std::string* error);

  std::string udcFile_;
  std::string udcName_;
};

}  // namespace gadget
