// Which configuration files a chip model sees, and in which order.
#include <gtest/gtest.h>

#include "bridge/cfg_choice.h"

namespace {

using Names = std::vector<std::string>;

const Names kFolder = {"KM3390.cfg",        "KX5510.cfg",    "KX5515.cfg", "KX5530.cfg",
                       "KX5530B_CG.cfg",    "KX5530B_CG_PD.cfg", "KX5530_PD.cfg", "KX5570.cfg",
                       "kx5530.cfg",        "setup.cfg"};

struct ChoiceCase {
  uint16_t model;
  const char* preferred;
  Names kept;  // in the order the list shows them
};

class CfgChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(CfgChoiceTest, KeepsTheModelsFilesPreferredFirst) {
  const ChoiceCase& c = GetParam();
  const CfgChoice choice = cfg_choice(c.model);
  EXPECT_EQ(choice.preferredFile, c.preferred);
  EXPECT_EQ(orderCfgFiles(kFolder, choice), c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Models, CfgChoiceTest,
    ::testing::Values(
        // After 5530 a point or an underscore: the CG files do not fit.
        ChoiceCase{7, "KX5530.cfg", {"KX5530.cfg", "KX5530_PD.cfg", "kx5530.cfg", "setup.cfg"}},
        ChoiceCase{10, "KX5530B_CG.cfg", {"KX5530B_CG.cfg", "KX5530B_CG_PD.cfg", "kx5530.cfg", "setup.cfg"}},
        ChoiceCase{11, "KX5530B_CG_PD.cfg", {"KX5530B_CG_PD.cfg", "kx5530.cfg", "setup.cfg"}},
        ChoiceCase{12, "KM3390.cfg", {"KM3390.cfg", "kx5530.cfg", "setup.cfg"}},
        ChoiceCase{4, "KX5530_PD.cfg", {"KX5530_PD.cfg", "kx5530.cfg", "setup.cfg"}},
        ChoiceCase{25, "KX5515.cfg", {"KX5515.cfg", "kx5530.cfg", "setup.cfg"}},
        // No preferred file in the folder: the fitting ones in reverse order.
        ChoiceCase{13, "KX5535DS_CG.cfg", {"kx5530.cfg", "setup.cfg"}},
        ChoiceCase{18, "KX5570.cfg", {"KX5570.cfg", "kx5530.cfg", "setup.cfg"}},
        // No device, or an id outside the table: every model's file fits.
        ChoiceCase{0, "KX5530.cfg",
                   {"KX5530.cfg", "KX5570.cfg", "KX5530_PD.cfg", "KX5530B_CG_PD.cfg", "KX5530B_CG.cfg",
                    "KX5515.cfg", "KX5510.cfg", "KM3390.cfg", "kx5530.cfg", "setup.cfg"}},
        ChoiceCase{5, "KX5530.cfg",
                   {"KX5530.cfg", "KX5570.cfg", "KX5530_PD.cfg", "KX5530B_CG_PD.cfg", "KX5530B_CG.cfg",
                    "KX5515.cfg", "KX5510.cfg", "KM3390.cfg", "kx5530.cfg", "setup.cfg"}}));

TEST(CfgChoiceTest, ModelsSharingARow) {
  for (uint16_t id : {2, 8, 16}) EXPECT_EQ(cfg_choice(id).preferredFile, "KX5510.cfg") << id;
  for (uint16_t id : {1, 3, 7, 15}) EXPECT_EQ(cfg_choice(id).preferredFile, "KX5530.cfg") << id;
  for (uint16_t id = 19; id <= 30; ++id) EXPECT_EQ(cfg_choice(id).modelPattern, ".*5515.*") << id;
  EXPECT_EQ(cfg_choice(31).modelPattern, cfg_general_pattern());
}

}  // namespace
