// Runs with the firmware step: restarts, waits for the bridge to come back,
// golden mode, and the restart faults of the simulated bench.
#include "bridge/fw_image_builder.h"
#include "conf_panel_load.h"
#include "protocol/chip_models.h"
#include "workflow_fixture.h"

namespace {

sim::BridgeConfig benchBridge(const std::string& name, uint32_t track, const char* boot = "flash") {
  sim::BridgeConfig c;
  c.name = name;
  c.modelId = 2;
  c.productRevision = "1.00";
  c.jedecId = 0x00EF4015;
  c.flashSize = 2u << 20;
  c.maxBufSize = 0x10000;
  c.trackId = track;
  c.bootMode = boot;
  return c;
}

class FwRunTest : public WorkflowTest {
 protected:
  // Normal image 2.1.0 at flash 0; golden image in the upper megabyte.
  void makeImages() {
    FwImageRecipe normal;
    normal.chipCode = protocol::kSeriesChipCode[protocol::findChipModel(2)->series];
    normal.major = 2;
    normal.minor = 1;
    normal_ = QString::fromStdString(images_.image("normal.bin", normal, 0x30000));
    FwImageRecipe golden = normal;
    golden.magic = protocol::fwimage::kMagicGolden;
    golden.regionA = protocol::fwimage::Region{0, 0x100000, 0x2000 + 2048};
    golden_ = QString::fromStdString(images_.image("golden.bin", golden, 0x2000));
  }

  QFwUpdateData fwRun(uint32_t steps, bool parallel) {
    QFwUpdateData data;
    data.settings.setSteps(steps);
    if (parallel) data.settings.UpdateSettings |= kRunParallel;
    data.settings.FwFlashBinSel = normal_;
    data.settings.CfgSel = cfgCopy();
    data.settings.CSV = kCsvGenerate;
    data.settings.PGSettings |= kPgIncrementSerial;
    EXPECT_EQ(loadConfPanelValues(data.settings.CfgSel, normal_, &data.panel), 0);
    return data;
  }

  DeviceRunResult outcome(size_t row) { return outcomes_[QString::fromStdString(devices()[row].userDataString(Dlist::KEY_DEVICE_PATH))]; }

  QString normal_;
  QString golden_;
};

TEST_F(FwRunTest, SerialAndParallelRunsProgramEveryBridge) {
  for (bool parallel : {false, true}) {
    SCOPED_TRACE(parallel ? "parallel" : "serial");
    useBench({benchBridge("a", 11), benchBridge("b", 12), benchBridge("c", 13)});
    makeImages();
    ASSERT_TRUE(runUpdate(selectAll(), fwRun(kStepFw | kStepPg, parallel)));
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(outcome(i).pass) << outcome(i).reason.toStdString();
      EXPECT_EQ(outcome(i).fwVersion, "2.1.0");
      EXPECT_EQ(status(i), "PASS");
      EXPECT_EQ(progress(i), progress(i, 257));
    }
    TearDown();
    outcomes_.clear();
  }
}

}  // namespace
