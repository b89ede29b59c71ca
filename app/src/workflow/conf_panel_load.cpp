/*
 * Parses the configuration file with the firmware image's version and copies the panel's keys into
 * the run data as text. Parsing comes before the first write to the output, and the parsed object
 * itself is stored last.
 */
#include "conf_panel_load.h"

#include "bridge/sptiupdate_p.h"

namespace {

using namespace panel_tags;

QString text(const PG_p& pg, int32_t tag) { return QString::fromStdString(pg.get_param_text(tag)); }

QString number(const PG_p& pg, int32_t tag, int base) {
  int32_t value = 0;
  // An absent key gives an empty text, distinct from a stored 0.
  if (!pg.get_param_number(tag, value)) return QString();
  if (base == 10) return QString::number(value);
  // Four digits are the minimum, padded with zeros: 2316 becomes "090c". The unsigned cast prints
  // a negative value as its bit pattern, without a minus sign.
  return QString("%1").arg(static_cast<uint32_t>(value), 4, 16, QChar('0'));
}

}  // namespace

int loadConfPanelValues(const QString& cfgFile, const QString& binFlashFile, ConfPanelValues* values) {
  FwVersionRecord version;
  if (!binFlashFile.isEmpty() &&
      SptiUpdate_p::get_fw_ver_from_bin(binFlashFile.toStdString(), &version) != 0) {
    // An image whose version cannot be read counts as no image, so nothing half filled reaches the
    // parser.
    version = FwVersionRecord();
  }
  PG_p pg;
  const int status = pg.PGParam_Read(cfgFile.toStdString(), version.major, version.minor, version.patch);
  if (status != 0) return status;
  values->manufacturer = text(pg, kTagManufacture);
  values->product = text(pg, kTagProduct);
  values->scsi_vendor = text(pg, kTagScsiVendor);
  values->scsi_product = text(pg, kTagScsiProduct);
  values->serial = text(pg, kTagSerial);
  values->pid = number(pg, kTagPid, 16);
  values->vid = number(pg, kTagVid, 16);
  values->bcd_device = number(pg, kTagBcdDevice, 16);
  values->disk_ips = number(pg, kTagDiskIps, 10);
  std::vector<uint8_t> bytes;
  values->has_cdrom_cfg = pg.get_param_bytes(kTagCdromCfg, bytes);
  if (values->has_cdrom_cfg) {
    // A value shorter than the array is padded with zeros, and a longer one is cut at the array's
    // size.
    values->cdrom_cfg.fill(0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), values->cdrom_cfg.size()), values->cdrom_cfg.begin());
  }
  values->pg = pg;
  return 0;
}
