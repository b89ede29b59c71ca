// The widgets of the parameter panel.
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>

#include "qconfsettings.h"

namespace {

QLabel* label(QWidget* parent, const char* name, const char* text) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  return l;
}

// The text is both the initial content and, unless switched off, the placeholder. A maxLength of 0
// leaves Qt's own default limit in force.
QLineEdit* edit(QWidget* parent, const char* name, const char* text, int maxLength, bool placeholder = true) {
  auto* e = new QLineEdit(text, parent);
  e->setObjectName(name);
  if (placeholder) e->setPlaceholderText(text);
  if (maxLength > 0) e->setMaxLength(maxLength);
  return e;
}

}  // namespace

// Runs from the constructor, because the other methods use the widget pointers without a null
// check.
void QConfSettings::buildForm() {
  setObjectName("QConfSettings");
  setWindowTitle("QConfSettings");
  resize(557, 155);
  setStyleSheet(
      "QLineEdit { border: 1px solid gray; padding: 0px 2px 0px 2px; min-height: 18px; min-width: 80px; }\n"
      "QLabel { qproperty-alignment: 'AlignVCenter | AlignRight'; }");
  auto* grid = new QGridLayout(this);

  PG_groupBox = new QGroupBox("PG", this);
  PG_groupBox->setObjectName("PG_groupBox");
  auto* pg = new QGridLayout(PG_groupBox);
  Manufacture_lineEdit = edit(PG_groupBox, "Manufacture_lineEdit", "Norvant", 15);
  Product_lineEdit = edit(PG_groupBox, "Product_lineEdit", "KX5530", 31);
  // Four characters hold a 16-bit hexadecimal value; on saving, "1a2b" is parsed in base 16 as
  // 6699.
  VID_lineEdit = edit(PG_groupBox, "VID_lineEdit", "1a2b", 4);
  PID_lineEdit = edit(PG_groupBox, "PID_lineEdit", "5530", 4);
  SCSI_Vendor_lineEdit = edit(PG_groupBox, "SCSI_Vendor_lineEdit", "Norvant", 8);
  SCSI_Product_lineEdit = edit(PG_groupBox, "SCSI_Product_lineEdit", "KX5530", 16);
  // This label and the Disk IPS one are members, since showValues greys them out together with
  // their fields when the file has no such value.
  bcdDevice_label = label(PG_groupBox, "bcdDevice_label", "bcdDevice(Hex)");
  bcdDevice_lineEdit = edit(PG_groupBox, "bcdDevice_lineEdit", "0100", 4);
  Disk_IPS_label = label(PG_groupBox, "Disk_IPS_label", "Disk IPS (Min)");
  // Parsed as decimal on saving, unlike the hexadecimal fields. Without a placeholder it looks
  // truly blank when no value is loaded.
  Disk_IPS_lineEdit = edit(PG_groupBox, "Disk_IPS_lineEdit", "10", 0, false);
  Serial_lineEdit = edit(PG_groupBox, "Serial_lineEdit", "012345678901", 31);
  // The order of the rows decides where each pair stands in the grid.
  struct Row {
    QWidget* label;
    QLineEdit* edit;
  } rows[] = {
      {label(PG_groupBox, "Manufacture_label", "Manufacturer"), Manufacture_lineEdit},
      {label(PG_groupBox, "Product_label", "Product"), Product_lineEdit},
      {label(PG_groupBox, "VID_label", "VID (Hex)"), VID_lineEdit},
      {label(PG_groupBox, "PID_label", "PID (Hex)"), PID_lineEdit},
      {label(PG_groupBox, "SCSI_Vendor_label", "SCSI Vendor"), SCSI_Vendor_lineEdit},
      {label(PG_groupBox, "SCSI_Product_label", "SCSI Product"), SCSI_Product_lineEdit},
      {bcdDevice_label, bcdDevice_lineEdit},
      {Disk_IPS_label, Disk_IPS_lineEdit},
      {label(PG_groupBox, "Serial_label", "Serial Num"), Serial_lineEdit},
  };
  int i = 0;
  for (const Row& row : rows) {
    // The bcdDevice field is left with the style sheet's minimum size.
    if (row.edit != bcdDevice_lineEdit) row.edit->setMinimumSize(86, 20);
    // Two label and field pairs share a grid row: PID, at index 3, lands in row 1, columns 2 and
    // 3, and Serial Num, at index 8, in row 4, columns 0 and 1.
    pg->addWidget(row.label, i / 2, (i % 2) * 2);
    pg->addWidget(row.edit, i / 2, (i % 2) * 2 + 1);
    ++i;
  }

  auto* diskBox = new QGroupBox("Disk", this);
  diskBox->setObjectName("Disk_groupBox");
  auto* disk = new QGridLayout(diskBox);
  partition_comboBox = new QComboBox(diskBox);
  partition_comboBox->setObjectName("partition_comboBox");
  // The entry texts themselves are stored in the tool settings and looked up again by text, so
  // after renaming one an older stored choice finds no match. The same holds for the formats
  // below.
  partition_comboBox->addItems({"GPT", "MBR"});
  format_comboBox = new QComboBox(diskBox);
  format_comboBox->setObjectName("format_comboBox");
  format_comboBox->addItems({"NTFS", "exFAT"});
  // The styled delegate draws the popup entries through the style, so style sheets can reach them.
  // As a child of its box it is destroyed with it.
  for (QComboBox* box : {partition_comboBox, format_comboBox}) box->setItemDelegate(new QStyledItemDelegate(box));
  volume_name_lineEdit = edit(diskBox, "volume_name_lineEdit", "My USB", 32);
  volume_name_lineEdit->setMinimumSize(86, 20);
  disk->addWidget(label(diskBox, "label_2", "Partition"), 0, 0);
  disk->addWidget(partition_comboBox, 0, 1);
  disk->addWidget(label(diskBox, "label_3", "Format"), 1, 0);
  disk->addWidget(format_comboBox, 1, 1);
  disk->addWidget(label(diskBox, "volume_name_label", "Label"), 2, 0);
  disk->addWidget(volume_name_lineEdit, 2, 1);

  grid->addWidget(PG_groupBox, 0, 0);
  grid->addWidget(diskBox, 0, 1);
  // Spare width is shared two to one in favour of the PG box.
  grid->setColumnStretch(0, 2);
  grid->setColumnStretch(1, 1);
}
