// The udev rule made from the station's ids, and the difference shown
// for a rule file edited by hand.
#include <gtest/gtest.h>

#include "station/udev_rule.h"

namespace station {
namespace {

// Each id needs two lines because a bridge shows up both as a generic node (sg2) and as block
// nodes (sdb, sdb1), and both kinds must get the group and mode 0660.
TEST(UdevRule, OneGenericAndOneBlockLinePerIdForTheGroupOnly) {
  const std::string text = udevRuleText({"1a2b:5530", "1d6b:0104"}, "batchline");
  const std::string expected =
      "SUBSYSTEM==\"scsi_generic\", SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"1a2b\", ATTRS{idProduct}==\"5530\", "
      "GROUP=\"batchline\", MODE=\"0660\"\n"
      "SUBSYSTEM==\"block\", SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"1a2b\", ATTRS{idProduct}==\"5530\", "
      "GROUP=\"batchline\", MODE=\"0660\"\n"
      "SUBSYSTEM==\"scsi_generic\", SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"1d6b\", ATTRS{idProduct}==\"0104\", "
      "GROUP=\"batchline\", MODE=\"0660\"\n"
      "SUBSYSTEM==\"block\", SUBSYSTEMS==\"usb\", ATTRS{idVendor}==\"1d6b\", ATTRS{idProduct}==\"0104\", "
      "GROUP=\"batchline\", MODE=\"0660\"\n";
  // Guards the subtraction below: with a shorter text the unsigned difference would wrap round and
  // substr would throw.
  ASSERT_GE(text.size(), expected.size());
  EXPECT_EQ(text.substr(text.size() - expected.size()), expected);
  // Everything before the rule lines is comments.
  for (size_t at = 0; at < text.size() - expected.size(); at = text.find('\n', at) + 1) EXPECT_EQ(text[at], '#');
}

TEST(UdevRule, DifferenceOfAHandEditedFile) {
  const std::string expected = "# head\nA\nB\nC\n";
  EXPECT_TRUE(ruleDifference(expected, expected).empty());
  // "-" marks a line found only in the file, "+" one that the rule has and the file lacks. The
  // edited B therefore appears twice, and the equal lines A and C not at all.
  EXPECT_EQ(ruleDifference(expected, "# head\nA\nB MODE=0666\nC\nD\n"),
            (std::vector<std::string>{"- B MODE=0666", "+ B", "- D"}));
  EXPECT_EQ(ruleDifference(expected, ""), (std::vector<std::string>{"+ # head", "+ A", "+ B", "+ C"}));
}

}  // namespace
}  // namespace station
