// The ids `station set-usb-ids` accepts: each refused one named in one
// line, on the fixture machine with a hub and a USB system disk added.
#include <gtest/gtest.h>

#include "station/usb_id_choice.h"
#include "station_machine.h"

namespace station {
namespace {

using platform::linuxbackend::kScsiTypeDisk;
using platform::linuxbackend::mountLine;
using platform::linuxbackend::StationMachine;

// Adds two devices whose ids must be refused: a hub, and the bridge of a disk the running system
// depends on.
TEST(UsbIdChoice, RefusesWhatWouldHandTheWrongDeviceToTheOperators) {
  StationMachine machine;
  const std::string port = "pci0000:00/0000:00:14.0/usb1/1-1/1-1.4";
  // Device class 09 is the USB class of hubs.
  machine.tree.addUsbDevice("pci0000:00/0000:00:14.0/usb1/1-1/1-1.1",
                            {{"bDeviceClass", "09"}, {"idVendor", "05e3"}, {"idProduct", "0610"}});
  // The machine runs from a USB disk: its /home lies on sdd1.
  machine.tree.addUsbDevice(port, {{"bDeviceClass", "00"}, {"idVendor", "0bda"}, {"idProduct", "9210"}});
  // The 5 is the number of the generic node, which the expected message names as sg5.
  machine.tree.addScsiDevice(port + "/1-1.4:1.0", "8:0:0:0", kScsiTypeDisk, 5, "sdd");
  // The numbers have to agree from here to the mount line: /home is mounted from 8:49, which is
  // sdd1, a partition of sdd (8:48), which hangs on the bridge at 1-1.4. If one differed, the disk
  // would no longer count as a system disk.
  machine.tree.setBlockNumber("sdd", 8, 48);
  machine.tree.addPartition("sdd", "sdd1", 1, 8, 49);
  machine.tree.setMounts({mountLine(29, 8, 49, "/home", "ext4")});

  // A refused word does not stop the others from being examined: the second case reports three
  // problems and still yields 1d6b:5530. Repeats are found after lower-casing, so 1D6B:5530 is the
  // same id as 1d6b:5530.
  struct Case {
    std::vector<std::string> words;
    std::vector<std::string> ids;
    std::vector<std::string> problems;
  } cases[] = {
      {{"1D6B:5530", "1a2b:5531"}, {"1d6b:5530", "1a2b:5531"}, {}},
      {{"1d6b-5530", "1d6b:553", "x1d6b:5530", "1d6b:5530"},
       {"1d6b:5530"},
       {"USB id 1d6b-5530: expected four and four hexadecimal digits, such as 1a2b:5530",
        "USB id 1d6b:553: expected four and four hexadecimal digits, such as 1a2b:5530",
        "USB id x1d6b:5530: expected four and four hexadecimal digits, such as 1a2b:5530"}},
      {{"1d6b:5530", "1D6B:5530"}, {"1d6b:5530"}, {"USB id 1d6b:5530: given twice"}},
      {{"05e3:0610"}, {}, {"USB id 05e3:0610: the USB hub at 1-1.1 has it, not a bridge"}},
      {{"0bda:9210", "1d6b:5530"},
       {"1d6b:5530"},
       {"USB id 0bda:9210: the bridge of this machine's system disk (" + machine.dev +
        "/sg5) has it; the rule would hand that disk to the operators"}},
      {{}, {}, {"no USB id given"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> ids, problems;
    // The result is true only without problems; ids may hold accepted entries even when it is
    // false.
    EXPECT_EQ(chooseUsbIds(c.words, machine.tree.paths(), &ids, &problems), c.problems.empty());
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(problems, c.problems);
  }
}

}  // namespace
}  // namespace station
