// The device query on the simulated bench: every field of a healthy
// bridge, a disk without a volume, a chip the model table does not know.
#include <gtest/gtest.h>

#include "discovery_fixture.h"
#include "qtbridge/create_devlist.h"
#include "qtbridge/qquiry_device.h"

namespace {

sim::BridgeConfig bridge(const std::string& name) {
  sim::BridgeConfig config;
  config.name = name;
  config.modelId = 7;
  config.bootMode = "flash";
  config.fwVersion = "1.2.3";
  return config;
}

class Query : public DiscoveryTest {
 protected:
  // Queries bench bridge `index` through its own thread, as the controller does.
  FLASH_INF queryThread(Dlist::DEVICE_INF* dev, QModelIndex* index) {
    qtApp();
    FLASH_INF info;
    qQuiry_device query;
    query.device = dev;
    bool emitted = false;
    QObject::connect(&query, &qQuiry_device::Send_FlashInfo, &query,
                     [&](QModelIndex at, FLASH_INF got) {
                       *index = at;
                       info = got;
                       emitted = true;
                     },
                     Qt::DirectConnection);
    query.start();
    query.wait();
    EXPECT_TRUE(emitted);
    return info;
  }
  Dlist::DEVICE_INF record(size_t index) {
    Dlist::DEVICE_INF dev;
    dev.setUserData(Dlist::KEY_DEVICE_PATH, bench().devicePath(index));
    return dev;
  }
};

TEST_F(Query, AHealthyBridgeFillsEveryField) {
  platform::SimHostOptions options;
  options.bridges = {bridge("one")};
  options.bridges[0].medium.volume.label = "PRODUCT";
  install(options);
  Dlist::DEVICE_INF dev = record(0);
  QModelIndex index;
  const FLASH_INF info = queryThread(&dev, &index);
  EXPECT_FALSE(index.isValid());  // not in any model
  EXPECT_EQ(info.device_name, "KX KX5530 Bridge");
  EXPECT_EQ(info.fw_version, "1.2.3");
  EXPECT_NE(info.model_name, "n/a");
  EXPECT_NE(info.interface_name, "n/a");
  EXPECT_NE(info.link_speed, "n/a");
  EXPECT_EQ(info.force_usb2, "false");
  EXPECT_EQ(info.boot_mode, "Flash");
  EXPECT_EQ(info.uuid, "n/a");
  EXPECT_EQ(info.items.size(), 49u);
  EXPECT_EQ(info.drive_letter, bench().volumeFolder(0));
  EXPECT_EQ(info.volume_label.toStdString(), "PRODUCT");
  EXPECT_EQ(info.file_system.toStdString(), "exFAT");
  EXPECT_EQ(info.partition_style.toStdString(), "MBR");
  EXPECT_TRUE(dev.is_invalid());
}

TEST_F(Query, ADiskWithoutAVolumeReportsNotAvailable) {
  platform::SimHostOptions options;
  options.bridges = {bridge("one")};
  options.bridges[0].medium.hasVolume = false;
  install(options);
  Dlist::DEVICE_INF dev = record(0);
  FLASH_INF info;
  qQuiry_device().query_device(&dev, info);
  EXPECT_EQ(info.drive_letter, "n/a");
  EXPECT_EQ(info.volume_label.toStdString(), "n/a");
  EXPECT_EQ(info.file_system.toStdString(), "n/a");
  EXPECT_EQ(info.partition_style.toStdString(), "n/a");
  EXPECT_EQ(info.fw_version, "1.2.3");
}

TEST_F(Query, AChipOutsideTheTableStopsAfterTheModelCheck) {
  platform::SimHostOptions options;
  options.bridges = {bridge("one")};
  options.bridges[0].modelId = 0xFFFF;  // no row: a chip id no model matches
  install(options);
  // Such a bridge is never listed by the search ...
  CREATE_DEVLIST search;
  Dlist::list found;
  (void)search.EnumDevice(&found);
  EXPECT_TRUE(found.empty());
  // ... but a query on its path reads what comes before the model check.
  Dlist::DEVICE_INF dev = record(0);
  QModelIndex index;
  const FLASH_INF info = queryThread(&dev, &index);
  EXPECT_EQ(info.device_name, "KX KX5530 Bridge");
  EXPECT_EQ(info.fw_version, "1.2.3");
  EXPECT_NE(info.fw_build_date, "n/a");
  EXPECT_EQ(info.model_name, "n/a");
  EXPECT_EQ(info.interface_name, "n/a");
  EXPECT_EQ(info.link_speed, "n/a");
  EXPECT_TRUE(info.items.empty());
}

}  // namespace
