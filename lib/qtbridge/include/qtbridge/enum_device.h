// The program's device list and its searches: a full search runs in the
// search thread on request; every disk, CD-ROM (and, when asked, volume)
// that comes or goes is announced as a device record, after the listed
// record of the same bridge has taken its new path and ids. With auto
// search on, every announcement starts a new search.
//
// Requests that come while a search runs wait for it and are then served
// together by one new search; each request gets one send_search_prepare
// and one diskList_isReady with a complete list. Announcements that come
// while a search writes the list are held until it is done, then handled
// in order.
#pragma once

#include <QThread>
#include <cstdint>
#include <vector>

#include "qtbridge/disklist.h"
#include "qtbridge/usbdetect_backstage.h"

class CREATE_DEVLIST;
class QStandardItemModel;

class ENUM_DEVICE : public UsbDetect_Backstage {
  Q_OBJECT

 public:
  // The model gets the bridges' items (controllers and hubs too in tree
  // mode); it must live on this object's thread. May be null.
  ENUM_DEVICE(QObject* parent = nullptr, bool treeMode = false, QStandardItemModel* model = nullptr);
  ~ENUM_DEVICE() override;

  Dlist::list& deviceList() { return list_; }
  uint32_t notifyMask() const { return type_mask; }
  bool autoSearch() const { return auto_search; }
  // True from a search request until its diskList_isReady.
  bool searching() const { return busy_; }

 signals:
  void send_search_prepare();
  void diskList_isReady(Dlist::list* pDiskList);
  void send_Device_Arrival(Dlist::DEVICE_INF dev);
  void send_Device_Removal(Dlist::DEVICE_INF dev);

 private:
 signals:
  void Start_EnumDevice(Dlist::list* pDiskList);

 public slots:
  void on_autoSearch_setEnabled(bool enable);
  void on_searchDevice_triggered();
  void start_device_notify(uint32_t type) override;
  void stop_device_notify(uint32_t type) override;

 private slots:
  void receive_Device_Arrival(Dlist::DEVICE_INF dev) override;
  void receive_Device_Removal(Dlist::DEVICE_INF dev) override;
  void receive_Disklist_ready();

 private:
  struct Held {
    Dlist::DEVICE_INF dev;
    bool arrival;
  };
  void startSearch(int requests);
  void handleArrival(Dlist::DEVICE_INF dev);
  void handleRemoval(Dlist::DEVICE_INF dev);

  Dlist::list list_;
  QThread search_thread;
  CREATE_DEVLIST* worker_ = nullptr;
  QStandardItemModel* model_;
  uint32_t type_mask = 3;
  bool auto_search = false;

  bool busy_ = false;     // a search runs or its results are being handed out
  int serving_ = 0;       // requests the running search answers
  int waiting_ = 0;       // requests that came while it ran
  std::vector<Held> held_;
};
