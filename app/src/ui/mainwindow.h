// The operator's window: device selector and file rows above, the device
// table below, menus of steps and options, a tool bar with "Update Device".
// It owns the panels, the device search and the update controller (in a
// thread of its own) and wires them together.
#pragma once

#include <QMainWindow>
#include <QModelIndex>
#include <QStandardItemModel>
#include <QThread>
#include <QVector>

#include "analyse.h"
#include "device_run_result.h"
#include "dump.h"
#include "file_type.h"
#include "lock_phrases.h"
#include "qfwupdatedata.h"
#include "qtbridge/disklist.h"
#include "qtbridge/flashinf.h"
#include "qtoolsettings.h"
#include "quihelper.h"
#include "station_start.h"

namespace Ui {
class MainWindow;
}
class ENUM_DEVICE;
class QComboBox;
class QConfSettings;
class QDirFilter;
class QFwUpdate;
class QLabel;
class RowDetails;
class QStandardItem;
class QUilock;
class TreeStyleDelegate;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  // The arguments are accepted and not used. `phrases` are the UI lock's
  // installed phrases; `station` names the station and what its check found.
  MainWindow(int argc, char** argv, QWidget* parent = nullptr,
             const LockPhrases& phrases = loadLockPhrases(defaultLockPhrasesPath()),
             const StationStart& station = StationStart());
  ~MainWindow() override;

  // For tests and the screenshots: the form, the controller and the search.
  Ui::MainWindow* form() const { return ui; }
  QFwUpdate* controller() const { return fwUpdate; }
  ENUM_DEVICE* search() const { return enumDevice; }
  QConfSettings* panel() const { return confSettings; }
  analyse& statistics() { return statisticsPanel; }
  dump& dumpView() { return dumpWindow; }
  QUilock* lockWindow() const { return uiLock; }
  bool runInProgress() const { return runInProgress_; }
  RowDetails* rowDetailsWindow() const { return rowDetails; }

 signals:
  void searchDevice_triggered();
  void autoSearch_setEnabled(bool enable);
  void cfg_changed(QString cfgFile, QString binFlashFile, bool serial_barCode);
  void cfg_saved(QString cfgFile);
  void clear_serialNum(bool barcodeEnabled);
  void send_search_files();
  void start_update(Dlist::DLIST_SEL devs, QFwUpdateData fwdata);
  void search_QDir_files(Dlist::DLIST_SEL devs, QVector<FileType> types);
  void enable_qdirfilter_fileWatcher(bool enable);

 public slots:
  void receive_files_for_QComboBox(QComboBox* cbox, int selIdx);
  void search_device_prepare();
  void search_device_finished(Dlist::list* _pDiskList);
  void show_device_combo();
  void on_device_search_toolButton_clicked();
  void on_device_select_comboBox_currentIndexChanged(int index);
  void on_cfg_comboBox_currentTextChanged(QString arg1);
  void on_bin_normal_comboBox_currentTextChanged(QString);
  void on_cfg_folder_toolButton_clicked();
  void on_binNM_folder_toolButton_clicked();
  void on_binGD_folder_toolButton_clicked();
  void on_iso_folder_toolButton_clicked();
  void on_img_folder_toolButton_clicked();
  void on_preload_file_toolButton_clicked();
  void treeView_update_FlashInfo(QModelIndex CurIdx, FLASH_INF FlashInf);
  void Update_FW_status_for_statistic(bool pass);
  void Button_setLock(bool lock);
  void Button_setLock();
  void Button_Unlock();
  bool Button_isLocked();
  void qfwupdate_started();
  void qfwupdate_finished();
  void UI_lock(bool lock);
  void on_actionUpdate_triggered();
  void on_actionDevice_Inf_triggered();
  void on_actionMP_Analyse_triggered();
  void on_actionUI_Lock_triggered(bool locked);
  void on_actionEdit_UILock_Password_triggered();
  void on_actionSave_settings_toggled(bool);
  // Shows or hides the supervisor's menus; asks for a stored password first.
  void on_actionSupervisor_Mode_triggered(bool on);
  void on_actionView_cfg_toggled(bool visible);
  void on_actionView_fwflash_toggled(bool visible);
  void on_actionView_fwgolden_toggled(bool visible);
  void on_actionView_iso_toggled(bool visible);
  void on_actionView_img_toggled(bool visible);
  void on_actionView_preload_toggled(bool visible);
  // A worker's change of a device table item, applied here in order.
  void apply_table_item(QStandardItem* item, int role, QVariant value);
  // One device's outcome, kept by its row; a failure is also shown in the
  // status bar.
  void show_device_result(DeviceRunResult result);
  // The details of the row's last result.
  void on_treeView_doubleClicked(const QModelIndex& index);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  bool update_parameter_check();
  // Shows why the run cannot start, focuses `box` (if any); false.
  bool refuseStart(const QString& message, QComboBox* box);
  void logRunInputs();
  // Opens the run's records database; false (the operator told) when it is
  // named and cannot be used.
  bool prepareRecords();
  // Shows the yield-per-hour chart of the station's records.
  void showYieldChart();
  // Bar-code mode with the page step: a scanned serial, and one device
  // unless the serial advances; else a warning box and false.
  bool barcodeSerialReady();
  void setupActions();
  void setupToolBar();
  void setupDeviceTable();
  void setupFileLists();
  void setupDeviceSide();
  void applyToolSettings();
  void storeToolSettings();
  void showRow(int row, bool visible);
  void searchFiles(FileType kind);
  void reloadPanel();
  void fitTable();
  // A run over `devices` starts: their rows are cleared, the others dimmed.
  void markRowsForRun(const Dlist::DLIST_SEL& devices);
  QStandardItem* rowOf(const void* record) const;
  void showLockState(bool lock);
  void setSupervisorMode(bool on);
  void restoreWindowPlace();
  void storeWindowPlace();
  // Once, the first time the program runs in this folder (no place kept).
  void fitToDeviceRows();

  Ui::MainWindow* ui;
  QUiHelper uiHelper;
  QStandardItemModel* deviceModel = nullptr;
  TreeStyleDelegate* treeDelegate = nullptr;
  QConfSettings* confSettings = nullptr;
  QToolSettings toolSettings;
  dump dumpWindow;
  analyse statisticsPanel;
  QUilock* uiLock = nullptr;
  Dlist::list* diskList = nullptr;
  ENUM_DEVICE* enumDevice = nullptr;
  QFwUpdate* fwUpdate = nullptr;
  QThread updateThread;
  QDirFilter* dirFilter = nullptr;
  Dlist::DLIST_SEL selectedDevices;
  bool runInProgress_ = false;
  StationStart station_;  // where this station's records go, its name
  class YieldChart* yieldChart_ = nullptr;  // opened from the statistics panel
  bool fitPending_ = false;  // a fitTable is due shortly
  bool closeWhenRunEnds_ = false;
  RowDetails* rowDetails = nullptr;
  QLabel* lockLabel = nullptr;
  bool fitToRowsPending_ = false;
};
