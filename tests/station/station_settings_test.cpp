// The station's settings file: what it accepts, what it refuses (one line
// naming the file and the line), and rewriting one key in place.
#include <gtest/gtest.h>

#include <fstream>

#include "station/station_settings.h"
#include "temp_dir.h"

namespace station {
namespace {

// A missing file counts as success, not as an error: the name and the ids stay empty and the group
// is "batchline".
TEST(StationSettings, AMissingFileGivesTheDefaults) {
  TempDir dir;
  StationSettings settings;
  std::string error;
  ASSERT_TRUE(readStationSettings(dir.file("none.conf"), &settings, &error));
  EXPECT_EQ(settings.name, "");
  EXPECT_TRUE(settings.usbIds.empty());
  EXPECT_EQ(settings.group, "batchline");
}

// Blank and comment lines are skipped, and spaces around keys and values are dropped while those
// inside the name stay. Ids may be separated by several spaces and come out in lower case, so
// 1A2B:5530 is stored as 1a2b:5530.
TEST(StationSettings, ReadsEveryKeyAndNormalisesTheIds) {
  TempDir dir;
  std::ofstream(dir.file("s.conf")) << "# comment\n\n  name = Line 3, station A \n"
                                       "usb-ids = 1A2B:5530   1a2b:5531\ngroup = line3_ops\n"
                                       "records-database = /var/lib/batchline/records.db\nserial-source = records\n";
  StationSettings settings;
  std::string error;
  ASSERT_TRUE(readStationSettings(dir.file("s.conf"), &settings, &error)) << error;
  EXPECT_EQ(settings.name, "Line 3, station A");
  EXPECT_EQ(settings.usbIds, (std::vector<std::string>{"1a2b:5530", "1a2b:5531"}));
  EXPECT_EQ(settings.group, "line3_ops");
  EXPECT_EQ(settings.recordsDatabase, "/var/lib/batchline/records.db");
  EXPECT_TRUE(settings.sockets.empty());
  EXPECT_EQ(settings.serialSource, "records");
}

// The labels keep the order of the line, not that of the ports, and socketLabelsText() writes them
// back with single spaces between them.
TEST(StationSettings, ReadsTheSocketLabelsInTheirOrder) {
  TempDir dir;
  std::ofstream(dir.file("s.conf")) << "sockets = 1-3.2=A2  2-1.4.1=L3-07 1-3.1=A1\n";
  StationSettings settings;
  std::string error;
  ASSERT_TRUE(readStationSettings(dir.file("s.conf"), &settings, &error)) << error;
  ASSERT_EQ(settings.sockets.size(), 3u);
  EXPECT_EQ(labelOfPort(settings.sockets, "2-1.4.1"), "L3-07");
  EXPECT_EQ(portOfLabel(settings.sockets, "A1"), "1-3.1");
  // Ports are matched whole: 1-3 has no label of its own although 1-3.2 and 1-3.1 begin with it.
  EXPECT_EQ(labelOfPort(settings.sockets, "1-3"), "");
  EXPECT_EQ(socketLabelsText(settings.sockets), "1-3.2=A2 2-1.4.1=L3-07 1-3.1=A1");
}

TEST(StationSettings, RefusesABadLineNamingTheFileAndTheLine) {
  // Each text has a single fault. A label must not look like a port path, so 1-2 is refused while
  // L3-07 passes in the test above. A port may have one label and a label one port; the message
  // for a repeated label names the port that had it first. The group name ends up between quotes
  // in the udev rule, so one with quotes of its own is refused.
  struct Case {
    const char* text;
    const char* error;  // after "<file> line "
  } cases[] = {
      {"name = a\nusb-ids = 1a2b:5530 1a2b-5531\n",
       "2: USB id 1a2b-5531 is not four and four hexadecimal digits (such as 1a2b:5530)"},
      {"usb-id = 1a2b:5530\n", "1: unknown key 'usb-id' (known: name, usb-ids, group, records-database, sockets, serial-source)"},
      {"sockets = 1-3.1=1 1-3.2\n", "1: socket 1-3.2: '' is no socket label (1 to 16 letters, digits, '-', '_' "
                                    "and '.', not a port path)"},
      {"sockets = 1-3.1=A/1\n", "1: socket 1-3.1=A/1: 'A/1' is no socket label (1 to 16 letters, digits, '-', "
                                "'_' and '.', not a port path)"},
      {"sockets = 1-3.1=1-2\n", "1: socket 1-3.1=1-2: '1-2' is no socket label (1 to 16 letters, digits, '-', "
                                "'_' and '.', not a port path)"},
      {"sockets = 1-3.=1\n", "1: socket 1-3.=1: '1-3.' is no USB port path (such as 1-3.2=1)"},
      {"sockets = usb1=1\n", "1: socket usb1=1: 'usb1' is no USB port path (such as 1-3.2=1)"},
      {"sockets = 1-3.1=1 1-3.1=2\n", "1: socket 1-3.1=2: port 1-3.1 is labelled twice"},
      {"sockets = 1-3.1=A 2-1=A\n", "1: socket 2-1=A: label A is also port 1-3.1's"},
      {"group = \"ops\" MODE=\"0666\"\n", "1: group '\"ops\" MODE=\"0666\"' is not a valid group name"},
      {"group = 9ops\n", "1: group '9ops' is not a valid group name"},
      {"serial-source = file\n", "1: serial-source 'file': expected cfg or records"},
      {"# fine\nname\n", "2: expected key = value"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::ofstream(dir.file("s.conf")) << c.text;
    StationSettings settings;
    std::string error;
    EXPECT_FALSE(readStationSettings(dir.file("s.conf"), &settings, &error)) << c.text;
    // The whole message is compared, so a change of wording in the reader has to be made in the
    // table too.
    EXPECT_EQ(error, dir.file("s.conf") + " line " + c.error);
  }
}

// The value is replaced where the key stands, so comments and the order of lines survive.
TEST(StationSettings, RewritingOneKeyKeepsEveryOtherLine) {
  const std::string text = "# ids below\nname = A\nusb-ids = 1a2b:5530\n# end\n";
  EXPECT_EQ(withSetting(text, "usb-ids", "1d6b:0104 1a2b:5531"),
            "# ids below\nname = A\nusb-ids = 1d6b:0104 1a2b:5531\n# end\n");
  // A key that is not there yet is added as a new last line; with an empty text it becomes the
  // only line.
  EXPECT_EQ(withSetting("name = A\n", "usb-ids", "1d6b:0104"), "name = A\nusb-ids = 1d6b:0104\n");
  EXPECT_EQ(withSetting("", "usb-ids", "1d6b:0104"), "usb-ids = 1d6b:0104\n");
}

}  // namespace
}  // namespace station
