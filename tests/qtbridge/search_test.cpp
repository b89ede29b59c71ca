// The full device search on a simulated bench of our own topology: order,
// display names, tree items, what is never listed, identity faults.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QStandardItemModel>

#include "discovery_fixture.h"
#include "platform/sim_usb_layout.h"
#include "qtbridge/create_devlist.h"
#include "qtbridge/enum_usb_common.h"

namespace {

sim::BridgeConfig bridge(const std::string& name, const std::string& product) {
  sim::BridgeConfig config;
  config.name = name;
  config.modelId = 7;
  config.product = product;
  config.bootMode = "flash";
  return config;
}

// Two controllers. The first one's root hub: port 1 bridge "a", port 2 an
// outer hub, port 3 a keyboard, port 4 a plain USB stick. The outer hub:
// port 1 an inner hub (port 2: bridge "b"), port 2 bridge "c". The second
// controller (without a description): port 1 bridge "d" with a disk and a
// CD-ROM. The bench lists the bridges in another order than the topology,
// so that device numbers do not give the topology order away.
platform::SimHostOptions topologyBench() {
  platform::SimHostOptions options;
  options.bridges = {bridge("d", "Delta"), bridge("c", "Gamma"), bridge("b", "Beta"), bridge("a", "Alpha")};
  options.bridges[0].presentsCdRom = true;
  platform::SimUsbLayout& usb = options.usb;
  usb.controllers = {{"First Controller", "root1", ""}, {"", "root2", ""}};
  usb.hubs = {{"root1", "", 4, {{1, "a"}, {2, "outer"}, {3, "keyboard"}, {4, "stick"}}, ""},
              {"outer", "Outer Hub", 4, {{1, "inner"}, {2, "c"}}, ""},
              {"inner", "", 2, {{2, "b"}}, ""},
              {"root2", "Second Root", 2, {{1, "d"}}, ""}};
  usb.devices = {{"keyboard", "USB Input Device", std::nullopt},
                 {"stick", "USB Mass Storage Device", platform::plainUsbDisk("Generic", "Flash Disk")}};
  return options;
}

std::vector<std::string> names(const Dlist::list& found) {
  std::vector<std::string> result;
  for (const Dlist::DEVICE_INF& dev : found) result.push_back(dev.userDataString(Dlist::KEY_DEVICE_NAME));
  return result;
}

// Item texts, depth first, indented by two spaces per level.
void itemTexts(const QStandardItem* parent, int depth, std::vector<std::string>* out) {
  for (int row = 0; row < parent->rowCount(); ++row) {
    out->push_back(std::string(size_t(depth) * 2, ' ') + parent->child(row)->text().toStdString());
    itemTexts(parent->child(row), depth + 1, out);
  }
}

class Search : public DiscoveryTest {
 protected:
  Dlist::list search(bool treeMode, QStandardItemModel* model) {
    CREATE_DEVLIST worker(treeMode);
    worker.setModel(model);
    Dlist::list found;
    EXPECT_EQ(worker.EnumDevice(&found), 0);
    worker.createItems(&found);
    return found;
  }
};

TEST_F(Search, BridgesInTopologyOrderWithFlatNamesAndOnlyBridgeItems) {
  install(topologyBench());
  QStandardItemModel model;
  const Dlist::list found = search(false, &model);
  EXPECT_EQ(names(found), (std::vector<std::string>{"KX Alpha #0", "KX Beta #1", "KX Gamma #2", "KX Delta #3"}));
  // Without tree mode only the bridges get items, all at the top level.
  std::vector<std::string> texts;
  itemTexts(model.invisibleRootItem(), 0, &texts);
  EXPECT_EQ(texts, names(found));
  for (size_t i = 0; i < found.size(); ++i) {
    QModelIndex index;
    ASSERT_TRUE(found[i].userData(Dlist::KEY_TREE_INDEX, index));
    EXPECT_EQ(index.row(), int(i));
    EXPECT_EQ(model.itemFromIndex(index)->text().toStdString(), names(found)[i]);
  }
}

TEST_F(Search, TreeModeShowsControllersHubsAndPorts) {
  install(topologyBench());
  QStandardItemModel model;
  const Dlist::list found = search(true, &model);
  std::vector<std::string> texts;
  itemTexts(model.invisibleRootItem(), 0, &texts);
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts[0], "First Controller");
  EXPECT_EQ(texts[1], "  Root Hub");
  EXPECT_EQ(texts[2], "    [Port1] : KX Alpha #0");
  EXPECT_EQ(texts[3], "    [Port2] : Outer Hub");
  EXPECT_TRUE(texts[4].rfind("      [Port1] : ", 0) == 0) << texts[4];  // the inner hub, by its name
  EXPECT_EQ(texts[5], "        [Port2] : KX Beta #1");
  EXPECT_EQ(texts[6], "      [Port2] : KX Gamma #2");
  EXPECT_FALSE(texts[7].empty());  // the second controller, by its interface path
  EXPECT_EQ(texts[8], "  Second Root");
  EXPECT_EQ(texts[9], "    [Port1] : KX Delta #3");
  for (const Dlist::DEVICE_INF& dev : found) {
    QModelIndex index;
    ASSERT_TRUE(dev.userData(Dlist::KEY_TREE_INDEX, index));
    EXPECT_EQ(model.itemFromIndex(index)->text().toStdString(), dev.userDataString(Dlist::KEY_DEVICE_NAME));
    const QStandardItem* item = model.itemFromIndex(index);
    EXPECT_EQ(item->data(CREATE_DEVLIST::IconNameRole).toString(), ":/enum_usb/usb_icon/usb.png");
    EXPECT_FALSE(item->icon().pixmap(16, 16).isNull());
  }
  const QStandardItem* controller = model.item(0);
  EXPECT_EQ(controller->data(CREATE_DEVLIST::IconNameRole).toString(), ":/enum_usb/usb_icon/controller.png");
  EXPECT_FALSE(controller->icon().pixmap(16, 16).isNull());
  EXPECT_EQ(controller->child(0)->data(CREATE_DEVLIST::IconNameRole).toString(), ":/enum_usb/usb_icon/hub.png");
}

TEST_F(Search, WithoutAModelEveryBridgeIsStillListed) {
  install(topologyBench());
  const Dlist::list found = search(true, nullptr);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].userDataString(Dlist::KEY_DEVICE_NAME), "[Port1] : KX Alpha #0");
  EXPECT_FALSE(found[0].hasUserData(Dlist::KEY_TREE_INDEX));
}

TEST_F(Search, RecordsCarryPathIdsAndIdentity) {
  install(topologyBench());
  const Dlist::list found = search(false, nullptr);
  ASSERT_EQ(found.size(), 4u);
  const Dlist::DEVICE_INF& alpha = found[0];
  EXPECT_EQ(alpha.userDataString(Dlist::KEY_DEVICE_PATH), bench().devicePath(3));
  ICSeries series;
  ASSERT_TRUE(alpha.userData(Dlist::KEY_IC_SERIES, series));
  EXPECT_EQ(series.model_id(), 7);
  EXPECT_NE(alpha.userDataNumber(Dlist::KEY_TRACK_ID), 0u);
  EXPECT_NE(alpha.userDataNumber(Dlist::KEY_IC_UUID), Dlist::kNoIcUuid);
  EXPECT_FALSE(alpha.userDataString(Dlist::KEY_INTERFACE_PATH).empty());
  EXPECT_FALSE(alpha.userDataString(Dlist::KEY_INSTANCE_ID).empty());
  EXPECT_FALSE(alpha.userDataString(Dlist::KEY_PARENT_INSTANCE_ID).empty());
  EXPECT_EQ(alpha.userDataNumber(Dlist::KEY_USB_DISK), 1u);
  uint32_t type = 0;
  int32_t number = -2;
  ASSERT_TRUE(alpha.userData(Dlist::KEY_DEVICE_NUMBER, number));
  EXPECT_EQ(number, parseDeviceNumber(bench().devicePath(3), &type));
  // Track ids were made where there were none, and differ.
  EXPECT_NE(found[0].userDataNumber(Dlist::KEY_TRACK_ID), found[1].userDataNumber(Dlist::KEY_TRACK_ID));
}

TEST_F(Search, ABridgeWithDiskAndCdRomKeepsThePathExaminedLast) {
  install(topologyBench());
  const Dlist::list found = search(false, nullptr);
  ASSERT_EQ(found.size(), 4u);
  const std::string path = found[3].userDataString(Dlist::KEY_DEVICE_PATH);
  EXPECT_TRUE(path == bench().devicePath(0) || path == bench().cdromPath(0)) << path;
  EXPECT_EQ(found[3].userDataString(Dlist::KEY_DEVICE_NAME), "KX Delta #3");
}

TEST_F(Search, AnUnreadableTrackIdIsListedAsZeroWithoutUuid) {
  platform::SimHostOptions options = topologyBench();
  // Every register read after the three identification reads (hardware id,
  // internal id, package strap) fails.
  sim::FaultSpec fault;
  fault.kind = sim::FaultSpec::Kind::DriverError;
  fault.code = 1117;
  fault.command = 0xA2;
  fault.skip = 3;
  fault.count = -1;
  options.bridges[3].faults = {fault};
  install(options);
  const Dlist::list found = search(false, nullptr);
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].userDataString(Dlist::KEY_DEVICE_NAME), "KX Alpha #0");
  EXPECT_EQ(found[0].userDataNumber(Dlist::KEY_TRACK_ID, 99), 0u);
  EXPECT_EQ(found[0].userDataNumber(Dlist::KEY_IC_UUID), Dlist::kNoIcUuid);
  EXPECT_NE(found[1].userDataNumber(Dlist::KEY_TRACK_ID), 0u);
}

TEST_F(Search, ABridgeThatVanishesDuringTheSearchIsLeftOut) {
  platform::SimHostOptions options = topologyBench();
  // Gone after its first answer: every later request fails as for a
  // device that is no longer connected.
  sim::FaultSpec gone;
  gone.kind = sim::FaultSpec::Kind::DriverError;
  gone.code = 1167;
  gone.skip = 1;
  gone.count = -1;
  options.bridges[2].faults = {gone};  // "b", behind the inner hub
  install(options);
  const Dlist::list found = search(false, nullptr);
  EXPECT_EQ(names(found), (std::vector<std::string>{"KX Alpha #0", "KX Gamma #1", "KX Delta #2"}));
}

TEST_F(Search, PathNumbersParse) {
  uint32_t type = 99;
  struct Case {
    const char* path;
    int32_t number;
    uint32_t type;
  } cases[] = {{"\\\\.\\PHYSICALDRIVE12", 12, 7}, {"\\\\.\\CDROM0", 0, 2}, {"/dev/sda", -1, 0},
               {"\\\\.\\PHYSICALDRIVE", -1, 0}, {"\\\\.\\PHYSICALDRIVE99999999999", -1, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(parseDeviceNumber(c.path, &type), c.number) << c.path;
    EXPECT_EQ(type, c.type) << c.path;
  }
  EXPECT_EQ(devicePathOf(7, 3), "\\\\.\\PHYSICALDRIVE3");
  EXPECT_EQ(devicePathOf(2, 1), "\\\\.\\CDROM1");
}

}  // namespace
